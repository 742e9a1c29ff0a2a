// Fuzzes the formula decoders: parsed tokens of .xls and .xlsb (the first byte picks the
// form, the next two where the tokens end and their extra data begins), and the text
// forms the A1, R1C1 and OpenFormula readers turn into one another. The same bytes are
// then read as a book's name records (SUPBOOK, EXTERNSHEET in the BIFF8 and BIFF5 forms,
// EXTERNNAME, NAME: a kind byte and a length byte before each body), whose tables the
// tokens are decoded against again, and as a sheet's cell, shared, array (legacy or
// dynamic) and data-table definitions, and the A1 text an edit's row shift rewrites. None
// may crash, hang or grow without bound on any input; tokens that do not decode say why.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "excel/formula_shift.h"
#include "excel/formula_text.h"
#include "excel/formula_tokens.h"
#include "excel/ods/ods_formula.h"
#include "excel/sheet.h"
#include "excel/sheet_builder.h"
#include "excel/xls/biff_formulas.h"

using namespace soronea::excel;

namespace {

void readNameRecords(std::span<const std::uint8_t> bytes, xls::BiffFormulaNames& names) {
    const auto decode = [](std::string_view raw) { return std::string(raw); };
    for (std::size_t i = 0; i + 2 <= bytes.size();) {
        const std::uint8_t kind = bytes[i] % 6;
        const std::size_t n = std::min<std::size_t>(bytes[i + 1], bytes.size() - i - 2);
        xls::Record r;
        r.data = bytes.subspan(i + 2, n);
        switch (kind) {
        case 0: names.readSupBook(r); break;
        case 1: names.readExternName(r, true); break;
        case 2: names.readExternName(r, false); break;
        case 3: names.readExternSheet(r); break;
        case 4: names.readLegacyExternSheet(r, decode); break;
        default: names.readName(r, bytes[i] & 0x80); break;
        }
        i += 2 + n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const TokenForm form = data[0] % 3 == 0 ? TokenForm::Biff5 : data[0] % 3 == 1 ? TokenForm::Biff8 : TokenForm::Biff12;
    const std::size_t split = std::min<std::size_t>(size - 3, data[1] | (data[2] << 8));
    const std::span<const std::uint8_t> rest(data + 3, size - 3);
    const auto rgce = rest.first(split), rgcb = rest.subspan(split);
    TokenNames names;
    names.sheets = [](std::uint32_t ixti) { return ixti % 3 == 0 ? std::string() : ixti % 3 == 1 ? "S1" : "'A b':C"; };
    names.name = [](std::uint32_t i) { return i % 2 ? std::string("Name") : std::string(); };
    names.externalName = [](std::uint32_t, std::uint32_t i) { return i % 2 ? std::string("_xlfn.F") : std::string(); };
    names.legacySheets = [](std::int32_t e, std::uint32_t first, std::uint32_t last) {
        return e < 0 ? (first == last ? std::string("S1") : std::string("'S1:S 2'")) : e % 2 ? "[1]X" : "";
    };
    const std::uint32_t row = 1 + data[1] % 200, col = 1 + data[2] % 200;
    const DecodedFormula d = decodeFormula(rgce, rgcb, row, col, form, names);
    if (d.kind == DecodedFormula::Kind::Text) {
        const std::string relative = relativeFormula(d.text, row, col);
        (void)a1Formula(relative, row + 1, col + 1);
    }

    // the book's own name tables, read from the extra data, against the tokens
    xls::BiffFormulaNames book;
    readNameRecords(rgcb, book);
    const TokenNames bookNames = book.tokenNames({"S1", "Other sheet", "A1"});
    (void)decodeFormula(rgce, rgcb, row, col, form, bookNames);

    // a sheet's formulas: the tokens in a cell, then as the shared or array formula and
    // the data table over the cells around it that name it
    {
        Sheet sheet;
        SheetBuilder builder(sheet, "fuzz", "sheet");
        xls::BiffSheetFormulas formulas(builder, form, bookNames);
        formulas.cellTokens(row, col, rgce, rgcb);
        formulas.cellTokens(row + 1, col, rgce, rgcb);
        formulas.define(row, col, row + 1, col + 1, rgce, rgcb, data[1] & 1, data[2] & 4);
        using Inputs = xls::BiffSheetFormulas::TableInputs;
        formulas.defineTable(row, col, static_cast<Inputs>(data[2] % 3), "A1", "B2");
        formulas.finish();
        sheet.finish();
        const SheetFormulas& f = sheet.formulas();
        f.forEach([&](std::uint32_t r, std::uint32_t c, std::uint32_t i) { (void)f.a1(i, r, c); });
    }

    // the same bytes as formula text, and a column of them read from the top
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    (void)a1Formula(relativeFormula(text, row, col), row, col);
    (void)a1Formula(text, row, col);
    (void)ods::odsFormulaToA1(text);
    // rows inserted or deleted under the formula, as an edit moves them
    (void)shiftFormulaRows(text, "S1", row, data[0] & 1 ? data[1] % 5 + 1 : -(data[2] % 5 + 1));
    (void)shiftFormulaColumns(text, "S1", col, data[0] & 2 ? data[2] % 5 + 1 : -(data[1] % 5 + 1));
    {
        SheetFormulas column;
        const std::size_t half = text.size() / 2;
        (void)column.internA1(text.substr(0, half), row, col);
        (void)column.internA1(text.substr(half), row + 1 + data[0] % 3, col);
    }
    return 0;
}
