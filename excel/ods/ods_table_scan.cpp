// The plain cells of a table row read from the bytes by scanOdsCell: the same runs, and
// the same values, as TableReader::row and parseCell make of them through the tokeniser.
#include <algorithm>

#include "excel/limits.h"
#include "excel/ods/ods_formula.h"
#include "excel/ods/ods_table.h"
#include "excel/ods/ods_values.h"
#include "excel/xml/markup_bounds.h"

namespace soronea::excel::ods {
namespace {

// As the row reader counts columns: far past the grid, and no further.
constexpr std::uint64_t kFar = 1ull << 41;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void TableReader::readPlainCells(PullParser& p, std::optional<std::uint32_t> rowDefault, std::uint64_t& col) {
    // a cell and its paragraph nested deeper than elements may be: the tokeniser refuses them
    if (xml::refuseElementAt(p.depth() + 1)) return;
    for (;;) {
        const std::string_view ahead = p.ahead();
        std::size_t at = 0;
        while (at < ahead.size() && isSpace(ahead[at])) ++at;
        if (!scanOdsCell(ahead.substr(at), scanned_)) return;
        const ScannedOdsCell& sc = scanned_;
        // a cell longer than a piece of markup may be: the tokeniser refuses it
        if (sc.end > limits::kMaxMarkupBytes) return;
        // Past the cell before its value is made, as the tokeniser is when parseCell
        // fails: the offset a failure names is the same on both roads.
        p.skipAhead(at + sc.end);
        Run run;
        run.col = col;
        run.count = parseRepeat(sc.repeated);
        run.styled = sc.styled;
        run.own = sc.styled ? std::optional<std::uint32_t>(cellFormatNamed(sc.styleName)) : rowDefault;
        run.parsed = parseScanned(p, sc, run.own ? *run.own : colFormat(col));
        col = std::min(col + run.count, kFar);
        runs_.push_back(std::move(run));
    }
}

// parseCell's reading of the attributes and text a scanned cell has: one plain
// paragraph, read as the cell's text reads it, under no font of its own.
TableReader::Parsed TableReader::parseScanned(PullParser& p, const ScannedOdsCell& sc, std::uint32_t format) {
    Parsed out;
    CellEntry& c = out.cell;
    const std::string_view vt = sc.valueType, calc = sc.calcType;
    const bool formula = sc.hasFormula;
    if (formula) out.formula = odsFormulaToA1(sc.formula);

    setTypedValue({vt, sc.value, sc.dateValue, sc.timeValue, sc.booleanValue}, c);

    const bool calcError = calc == "error", typeString = vt == "string", typeless = vt.empty();
    const bool errorByText = calcError || (formula && calc.empty());
    const bool wantText = errorByText || (c.kind == ValueKind::Empty && !(typeString && sc.hasStringValue));
    const std::string_view text = wantText ? sc.text : std::string_view();

    if (errorByText) {
        std::int32_t code = errorCodeFromText(text);
        if (!code && (calcError || typeString)) code = errorCodeFromText(sc.stringValue);
        if (!code && calcError) code = kErrValue;
        if (code) {
            c.kind = ValueKind::Error;
            c.error = code;
            out.present = true;
            return out;
        }
    }
    if (c.kind != ValueKind::Empty) {
        if (c.kind == ValueKind::Number && styles_.table().format(format).isDate) c.kind = ValueKind::Date;
        out.present = true;
        return out;
    }
    if (typeString && sc.hasStringValue) {
        if (!textFits(sc.stringValue.size())) p.fail(OpenFailure::TooLarge, "text longer than a cell holds");
        c.kind = ValueKind::Text;
        c.string = wb_.strings.add(sc.stringValue);
        out.present = true;
        return out;
    }
    if (typeless && text.empty()) return out;
    c.kind = ValueKind::Text;
    c.string = wb_.strings.add(text);
    out.present = true;
    return out;
}

}  // namespace soronea::excel::ods
