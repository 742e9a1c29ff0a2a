/*
 * Reads one cell of the commonest shape in a single forward pass, without copying or decoding. The
 * start tag's attributes are gathered into slots, then an optional Data child and the closing tag
 * must follow with nothing between them. Whatever departs from that shape returns false, and the
 * caller falls back to the tokeniser from the same position. On success the caller moves on by
 * cell.end.
 */
#include "excel/xml2003/xml2003_cell_scan.h"

#include <atomic>

namespace soronea::excel::xml2003 {
namespace {

// Relaxed order is enough for this flag, as no other data is published through it.
std::atomic<bool> scanOn{true};

constexpr std::string_view kCell = "<Cell";
constexpr std::string_view kCellEnd = "</Cell>";
constexpr std::string_view kData = "<Data ss:Type=\"";
constexpr std::string_view kDataEnd = "</Data>";

bool startsAt(std::string_view b, std::size_t at, std::string_view s) {
    // The first test keeps the subtraction from wrapping when at lies past the end.
    return at <= b.size() && b.size() - at >= s.size() && b.substr(at, s.size()) == s;
}

// Characters a value keeps as written, as the tokeniser's own plain-text roads take
// them; "]" keeps a "]]>" that the tokeniser would refuse off this road.
bool plainChar(char c) { return c != '<' && c != '&' && c != '\r' && c != ']' && c != '"'; }

// The first three index the arrays in scanXmlCell, kSlots is their size, and kNone lies outside
// them, so it must be ruled out before indexing.
enum Slot : int { kStyle, kIndex, kFormula, kSlots, kNone };

Slot slotOf(std::string_view name) {
    if (name == "ss:StyleID") return kStyle;
    if (name == "ss:Index") return kIndex;
    if (name == "ss:Formula") return kFormula;
    return kNone;
}

}  // namespace

// On false the cell may be partly filled, as its fields are set before the Data child is checked.
bool scanXmlCell(std::string_view b, ScannedXmlCell& cell) {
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
        // Also turns away longer names that begin alike, such as "<Cells", which pass the prefix
        // test above.
        if (b[p] != ' ') return false;
        ++p;
        const std::size_t nameStart = p;
        while (p < b.size() && b[p] != '=' && b[p] != ' ' && b[p] != '>' && b[p] != '/') ++p;
        if (p + 1 >= b.size() || b[p] != '=' || b[p + 1] != '"') return false;
        const Slot slot = slotOf(b.substr(nameStart, p - nameStart));
        if (slot == kNone || flags[slot]) return false;
        flags[slot] = true;
        const std::size_t valueStart = p + 2;
        std::size_t valueEnd = valueStart;
        while (valueEnd < b.size() && b[valueEnd] != '"') {
            // Tab and line feed would have to become spaces in an attribute, and a view cannot
            // show that.
            if (!plainChar(b[valueEnd]) || b[valueEnd] == '\t' || b[valueEnd] == '\n') return false;
            ++valueEnd;
        }
        if (valueEnd >= b.size()) return false;
        values[slot] = b.substr(valueStart, valueEnd - valueStart);
        p = valueEnd + 1;
    }
    cell.styled = flags[kStyle];
    cell.styleId = values[kStyle];
    cell.hasIndex = flags[kIndex];
    cell.index = values[kIndex];
    cell.hasFormula = flags[kFormula];
    cell.formula = values[kFormula];
    // The caller reuses one struct for many cells, so the previous cell's data must not show
    // through.
    cell.hasData = false;
    cell.type = cell.text = {};
    if (selfClosing) {
        cell.end = p;
        return true;
    }
    if (startsAt(b, p, kData)) {
        p += kData.size();
        const std::size_t typeStart = p;
        while (p < b.size() && ((b[p] >= 'A' && b[p] <= 'Z') || (b[p] >= 'a' && b[p] <= 'z'))) ++p;
        if (p + 1 >= b.size() || b[p] != '"' || b[p + 1] != '>' || p == typeStart) return false;
        cell.type = b.substr(typeStart, p - typeStart);
        p += 2;
        const std::size_t textStart = p;
        while (p < b.size() && b[p] != '<') {
            // A quote ends an attribute value but is ordinary in element text.
            if (!plainChar(b[p]) && b[p] != '"') return false;
            ++p;
        }
        if (!startsAt(b, p, kDataEnd)) return false;
        cell.hasData = true;
        cell.text = b.substr(textStart, p - textStart);
        p += kDataEnd.size();
    }
    // Without a Data child p still stands just after the start tag, so "<Cell></Cell>" is accepted
    // and any other child fails here.
    if (!startsAt(b, p, kCellEnd)) return false;
    cell.end = p + kCellEnd.size();
    return true;
}

bool xmlCellScanOn() { return scanOn.load(std::memory_order_relaxed); }
void setXmlCellScan(bool on) { scanOn.store(on, std::memory_order_relaxed); }

}  // namespace soronea::excel::xml2003
