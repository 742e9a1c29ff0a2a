#include "excel/ods/ods_cell_scan.h"

#include <atomic>

namespace soronea::excel::ods {
namespace {

std::atomic<bool> scanOn{true};

constexpr std::string_view kCell = "<table:table-cell";
constexpr std::string_view kCellEnd = "</table:table-cell>";
constexpr std::string_view kParagraph = "<text:p>";
constexpr std::string_view kParagraphEnd = "</text:p>";

bool startsAt(std::string_view b, std::size_t at, std::string_view s) { return b.size() - at >= s.size() && b.substr(at, s.size()) == s; }

// Where an attribute the plain shape may have goes; null for any other.
std::string_view* slotOf(std::string_view name, ScannedOdsCell& c, bool*& seen, bool (&flags)[10]) {
    static constexpr std::string_view kNames[] = {
        "table:style-name",    "table:number-columns-repeated", "office:value-type",  "calcext:value-type",
        "office:value",        "office:date-value",             "office:time-value",  "office:boolean-value",
        "office:string-value", "table:formula",
    };
    std::string_view* const slots[] = {&c.styleName, &c.repeated,    &c.valueType,    &c.calcType,    &c.value,
                                       &c.dateValue, &c.timeValue,   &c.booleanValue, &c.stringValue, &c.formula};
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        if (name == kNames[i]) {
            seen = &flags[i];
            return slots[i];
        }
    // The currency's code changes nothing the reader keeps.
    static std::string_view ignored;
    if (name == "office:currency") {
        seen = nullptr;
        return &ignored;
    }
    return nullptr;
}

// Character data the cell's text keeps as written: no leading, trailing or doubled
// space, no other white space, nothing to decode.
bool plainText(char c) { return c != '<' && c != '&' && c != '\t' && c != '\n' && c != '\r'; }

}  // namespace

bool scanOdsCell(std::string_view b, ScannedOdsCell& cell) {
    if (!startsAt(b, 0, kCell)) return false;
    cell = ScannedOdsCell{};
    bool flags[10] = {};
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
        if (b[p] != ' ') return false;
        ++p;
        const std::size_t nameStart = p;
        while (p < b.size() && b[p] != '=' && b[p] != ' ' && b[p] != '>' && b[p] != '/') ++p;
        if (p + 1 >= b.size() || b[p] != '=' || b[p + 1] != '"') return false;
        bool* seen = nullptr;
        std::string_view* slot = slotOf(b.substr(nameStart, p - nameStart), cell, seen, flags);
        if (!slot) return false;
        if (seen) {
            if (*seen) return false;
            *seen = true;
        }
        const std::size_t valueStart = p + 2;
        std::size_t valueEnd = valueStart;
        while (valueEnd < b.size() && b[valueEnd] != '"') {
            if (!plainText(b[valueEnd])) return false;
            ++valueEnd;
        }
        if (valueEnd >= b.size()) return false;
        *slot = b.substr(valueStart, valueEnd - valueStart);
        p = valueEnd + 1;
    }
    cell.styled = flags[0];
    cell.hasRepeated = flags[1];
    cell.hasStringValue = flags[8];
    cell.hasFormula = flags[9];
    if (selfClosing) {
        cell.end = p;
        return true;
    }
    if (startsAt(b, p, kParagraph)) {
        p += kParagraph.size();
        const std::size_t textStart = p;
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

bool odsCellScanOn() { return scanOn.load(std::memory_order_relaxed); }
void setOdsCellScan(bool on) { scanOn.store(on, std::memory_order_relaxed); }

}  // namespace soronea::excel::ods
