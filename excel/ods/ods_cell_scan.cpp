/*
 * Matches one cell's bytes against a fixed shape in a single forward pass and hands back views
 * into them. slotOf sorts each attribute name into a slot, scanOdsCell gathers the values by slot,
 * and the cell is filled only once its start tag has been read whole. Any departure from the shape
 * gives false. The on/off switch stands apart: scanOdsCell does not consult it, so testing it is
 * left to the caller.
 */
#include "excel/ods/ods_cell_scan.h"

#include <atomic>

namespace soronea::excel::ods {
namespace {

std::atomic<bool> scanOn{true};

constexpr std::string_view kCell = "<table:table-cell";
constexpr std::string_view kCellEnd = "</table:table-cell>";
constexpr std::string_view kParagraph = "<text:p>";
constexpr std::string_view kParagraphEnd = "</text:p>";

// at must not lie past the end of b: the unsigned difference would wrap and substr would throw.
bool startsAt(std::string_view b, std::size_t at, std::string_view s) { return b.size() - at >= s.size() && b.substr(at, s.size()) == s; }

// The slots before kSlots index the arrays in scanOdsCell; kIgnored and kNone lie beyond them and
// must never be used as an index.
enum Slot : int { kStyle, kRepeated, kValueType, kCalcType, kValue, kDate, kTime, kBoolean, kString, kFormula, kSlots, kIgnored, kNone };

// Which attribute of the plain shape a name is, told by its length and at most one
// letter before the one comparison: a cell has several, and there are millions of cells.
Slot slotOf(std::string_view name) {
    std::string_view expected;
    Slot slot = kNone;
    switch (name.size()) {
    case 12: expected = "office:value", slot = kValue; break;
    case 13: expected = "table:formula", slot = kFormula; break;
    case 15: expected = "office:currency", slot = kIgnored; break;  // its code changes nothing kept
    case 16: expected = "table:style-name", slot = kStyle; break;
    case 17:
        // name[7] is the first letter after "office:", which tells the three names of 17
        // characters apart.
        if (name[7] == 'v') expected = "office:value-type", slot = kValueType;
        else if (name[7] == 'd') expected = "office:date-value", slot = kDate;
        else expected = "office:time-value", slot = kTime;
        break;
    case 18: expected = "calcext:value-type", slot = kCalcType; break;
    case 19: expected = "office:string-value", slot = kString; break;
    case 20: expected = "office:boolean-value", slot = kBoolean; break;
    case 29: expected = "table:number-columns-repeated", slot = kRepeated; break;
    default: return kNone;
    }
    // The length only picked a candidate, so another name of the same length is turned away here.
    return name == expected ? slot : kNone;
}

// Character data the cell's text keeps as written: no leading, trailing or doubled
// space, no other white space, nothing to decode.
bool plainText(char c) { return c != '<' && c != '&' && c != '\t' && c != '\n' && c != '\r'; }

}  // namespace

bool scanOdsCell(std::string_view b, ScannedOdsCell& cell) {
    if (!startsAt(b, 0, kCell)) return false;
    bool flags[kSlots] = {};
    std::string_view values[kSlots];
    std::size_t p = kCell.size();
    bool selfClosing = false;
    for (;;) {
        if (p >= b.size()) return false;
        if (b[p] == '>') {
            ++p;
            break;
        }
        if (b[p] == '/') {
            if (p + 1 >= b.size() || b[p + 1] != '>') return false;
            p += 2;
            selfClosing = true;
            break;
        }
        // Exactly one space goes before an attribute. A second one, or one before "/>", leaves the
        // name empty and fails at the check for '='. This also turns away longer element names
        // that merely begin like kCell.
        if (b[p] != ' ') return false;
        ++p;
        const std::size_t nameStart = p;
        while (p < b.size() && b[p] != '=' && b[p] != ' ' && b[p] != '>' && b[p] != '/') ++p;
        if (p + 1 >= b.size() || b[p] != '=' || b[p + 1] != '"') return false;
        const Slot slot = slotOf(b.substr(nameStart, p - nameStart));
        if (slot == kNone) return false;
        if (slot != kIgnored) {
            if (flags[slot]) return false;
            flags[slot] = true;
        }
        const std::size_t valueStart = p + 2;
        std::size_t valueEnd = valueStart;
        while (valueEnd < b.size() && b[valueEnd] != '"') {
            if (!plainText(b[valueEnd])) return false;
            ++valueEnd;
        }
        if (valueEnd >= b.size()) return false;
        if (slot != kIgnored) values[slot] = b.substr(valueStart, valueEnd - valueStart);
        p = valueEnd + 1;
    }
    // From here on the cell is written, so a later false leaves it partly filled. Each field but
    // end is set even when its attribute is absent, which lets one object be reused from cell to
    // cell.
    cell.styled = flags[kStyle];
    cell.styleName = values[kStyle];
    cell.hasRepeated = flags[kRepeated];
    cell.repeated = values[kRepeated];
    cell.valueType = values[kValueType];
    cell.calcType = values[kCalcType];
    cell.value = values[kValue];
    cell.dateValue = values[kDate];
    cell.timeValue = values[kTime];
    cell.booleanValue = values[kBoolean];
    cell.hasStringValue = flags[kString];
    cell.stringValue = values[kString];
    cell.hasFormula = flags[kFormula];
    cell.formula = values[kFormula];
    cell.hasParagraph = false;
    cell.text = {};
    if (selfClosing) {
        cell.end = p;
        return true;
    }
    if (startsAt(b, p, kParagraph)) {
        p += kParagraph.size();
        const std::size_t textStart = p;
        // Starting as a space makes a leading space count as a doubled one: "a b" passes, " a" and
        // "a  b" fail in the loop, and "a " fails after it.
        char last = ' ';
        for (; p < b.size() && b[p] != '<'; ++p) {
            const char c = b[p];
            if (!plainText(c) || (c == ' ' && last == ' ')) return false;
            last = c;
        }
        if (p == textStart || last == ' ' || !startsAt(b, p, kParagraphEnd)) return false;
        cell.hasParagraph = true;
        cell.text = b.substr(textStart, p - textStart);
        p += kParagraphEnd.size();
    }
    if (!startsAt(b, p, kCellEnd)) return false;
    cell.end = p + kCellEnd.size();
    return true;
}

// Relaxed order is enough, as the flag announces no other data.
bool odsCellScanOn() { return scanOn.load(std::memory_order_relaxed); }
void setOdsCellScan(bool on) { scanOn.store(on, std::memory_order_relaxed); }

}  // namespace soronea::excel::ods
