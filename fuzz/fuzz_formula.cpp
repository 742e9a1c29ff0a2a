// Fuzzes the formula decoders: parsed tokens of .xls and .xlsb (the first byte picks the
// form, the next two where the tokens end and their extra data begins), and the text
// forms the A1, R1C1 and OpenFormula readers turn into one another, and the A1 text an
// edit's row shift rewrites. None may crash,
// hang or grow without bound on any input; tokens that do not decode say why.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "excel/formula_shift.h"
#include "excel/formula_text.h"
#include "excel/formula_tokens.h"
#include "excel/ods/ods_formula.h"

using namespace soronea::excel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const TokenForm form = data[0] % 3 == 0 ? TokenForm::Biff5 : data[0] % 3 == 1 ? TokenForm::Biff8 : TokenForm::Biff12;
    const std::size_t split = std::min<std::size_t>(size - 3, data[1] | (data[2] << 8));
    const std::span<const std::uint8_t> rest(data + 3, size - 3);
    TokenNames names;
    names.sheets = [](std::uint32_t ixti) { return ixti % 3 == 0 ? std::string() : ixti % 3 == 1 ? "S1" : "'A b':C"; };
    names.name = [](std::uint32_t i) { return i % 2 ? std::string("Name") : std::string(); };
    names.externalName = [](std::uint32_t, std::uint32_t i) { return i % 2 ? std::string("_xlfn.F") : std::string(); };
    const std::uint32_t row = 1 + data[1] % 200, col = 1 + data[2] % 200;
    const DecodedFormula d = decodeFormula(rest.first(split), rest.subspan(split), row, col, form, names);
    if (d.kind == DecodedFormula::Kind::Text) {
        const std::string relative = relativeFormula(d.text, row, col);
        (void)a1Formula(relative, row + 1, col + 1);
    }
    // the same bytes as formula text
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    (void)a1Formula(relativeFormula(text, row, col), row, col);
    (void)a1Formula(text, row, col);
    (void)ods::odsFormulaToA1(text);
    // rows inserted or deleted under the formula, as an edit moves them
    (void)shiftFormulaRows(text, "S1", row, data[0] & 1 ? data[1] % 5 + 1 : -(data[2] % 5 + 1));
    return 0;
}
