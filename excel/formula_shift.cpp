#include "excel/formula_shift.h"

#include <algorithm>
#include <cctype>

#include "excel/formula_text.h"
#include "excel/sheet.h"

namespace soronea::excel {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// What continues a name, a function or a reference, as the formula texts read them.
bool nameChar(char c) {
    return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '\\' || c == '?' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool endsReference(std::string_view s, std::size_t at) {
    return at >= s.size() || (!nameChar(s[at]) && s[at] != '(' && s[at] != '[' && s[at] != '$');
}

struct Ref {
    bool colAbs = false, rowAbs = false;
    std::string col;  // letters as written; empty for a row reference ("3" of "3:5")
    std::uint32_t row = 0;
    std::size_t end = 0;
};

// [$]letters[$]digits, or with `rowOnly` [$]digits, starting at i.
bool readRef(std::string_view s, std::size_t i, bool rowOnly, Ref& r) {
    std::size_t j = i;
    if (!rowOnly) {
        r.colAbs = j < s.size() && s[j] == '$';
        if (r.colAbs) ++j;
        const std::size_t letters = j;
        while (j < s.size() && isLetter(s[j]) && j - letters < 4) ++j;
        if (j == letters || j - letters > 3) return false;
        r.col = std::string(s.substr(letters, j - letters));
        std::uint64_t col = 0;
        for (char c : r.col) col = col * 26 + static_cast<std::uint64_t>(c & 0x1f);
        if (col > kMaxCols) return false;
    }
    r.rowAbs = j < s.size() && s[j] == '$';
    if (r.rowAbs) ++j;
    const std::size_t digits = j;
    std::uint64_t row = 0;
    while (j < s.size() && isDigit(s[j]) && j - digits < 8) row = row * 10 + static_cast<std::uint64_t>(s[j++] - '0');
    if (j == digits || row < 1 || row > kMaxRows || (j < s.size() && isDigit(s[j]))) return false;
    r.row = static_cast<std::uint32_t>(row);
    r.end = j;
    return true;
}

std::string refText(const Ref& r, std::uint32_t row) {
    std::string out;
    if (!r.col.empty()) {
        if (r.colAbs) out += '$';
        out += r.col;
    }
    if (r.rowAbs) out += '$';
    out += std::to_string(row);
    return out;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// 'it''s' -> it's
std::string unquote(std::string_view quoted) {
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        out += quoted[i];
        if (quoted[i] == '\'' && quoted[i + 1] == '\'') ++i;
    }
    return out;
}

}  // namespace

std::uint32_t shiftedRow(std::uint32_t row, std::uint32_t at, std::int64_t count) {
    if (row < at) return row;
    if (count >= 0) {
        const std::uint64_t moved = std::uint64_t(row) + static_cast<std::uint64_t>(count);
        return moved > kMaxRows ? 0 : static_cast<std::uint32_t>(moved);
    }
    const std::uint64_t gone = static_cast<std::uint64_t>(-count);
    if (row < at + gone) return 0;
    return static_cast<std::uint32_t>(row - gone);
}

std::string shiftFormulaRows(std::string_view s, std::string_view sheetName, std::uint32_t at, std::int64_t count) {
    std::string out;
    out.reserve(s.size() + 8);
    bool foreign = false;  // the reference being read names another sheet or book
    bool book = false;     // a book's number came just before
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            const std::size_t j = quotedEnd(s, i);
            out.append(s.substr(i, j - i));
            i = j;
            continue;
        }
        if (c == '\'') {
            const std::size_t j = quotedEnd(s, i);
            const std::string name = unquote(s.substr(i, j - i));
            out.append(s.substr(i, j - i));
            i = j;
            if (i < s.size() && s[i] == '!') {
                foreign = name.find(':') != std::string::npos || name.find('[') != std::string::npos ||
                          !sameName(name, sheetName);
                out += '!';
                ++i;
            }
            continue;
        }
        if (c == '[') {
            int depth = 0;
            std::size_t j = i;
            for (; j < s.size(); ++j) {
                if (s[j] == '[') ++depth;
                else if (s[j] == ']' && --depth == 0) {
                    ++j;
                    break;
                }
            }
            out.append(s.substr(i, j - i));
            i = j;
            foreign = book = true;  // a book's number: whatever follows is in another book
            continue;
        }
        const bool startsHere = i == 0 || !nameChar(s[i - 1]);
        if (startsHere && (nameChar(c) || c == '$')) {
            Ref a, b;
            const bool rowRange = isDigit(c) || (c == '$' && i + 1 < s.size() && isDigit(s[i + 1]));
            if (readRef(s, i, rowRange, a) && (rowRange ? (a.end < s.size() && s[a.end] == ':') : endsReference(s, a.end))) {
                std::size_t end = a.end;
                bool range = false;
                if (end < s.size() && s[end] == ':' && readRef(s, end + 1, rowRange, b) && endsReference(s, b.end)) {
                    range = true;
                    end = b.end;
                }
                if (rowRange && !range) {  // a number followed by ':' and no row: copy as it is
                    out.append(s.substr(i, a.end - i));
                    i = a.end;
                    continue;
                }
                if (foreign) {
                    out.append(s.substr(i, end - i));
                } else if (!range) {
                    const std::uint32_t r = shiftedRow(a.row, at, count);
                    out += r == 0 ? std::string("#REF!") : refText(a, r);
                } else {
                    std::uint32_t r1 = shiftedRow(a.row, at, count), r2 = shiftedRow(b.row, at, count);
                    if (count < 0) {
                        if (r1 == 0 && a.row >= at) r1 = at;       // its first rows deleted: starts below them
                        if (r2 == 0 && b.row >= at) r2 = at - 1;  // its last rows deleted: ends above them
                    } else if (r2 == 0) {
                        r2 = kMaxRows;  // pushed past the grid: ends at its bottom
                    }
                    if (r1 == 0 || r2 == 0 || r1 > r2) out += "#REF!";
                    else out += refText(a, r1) + ":" + refText(b, r2);
                }
                i = end;
                foreign = false;
                continue;
            }
            // a name, a function, a column range or a sheet name before "!"
            std::size_t j = i;
            while (j < s.size() && (nameChar(s[j]) || s[j] == '$')) ++j;
            if (j == i) j = i + 1;
            const std::string_view word = s.substr(i, j - i);
            out.append(word);
            i = j;
            if (i < s.size() && s[i] == ':' && !foreign) {
                // Sheet1:Sheet3! names sheets, A:C columns: neither shifts
                std::size_t k = i + 1;
                while (k < s.size() && (nameChar(s[k]) || s[k] == '$')) ++k;
                if (k < s.size() && s[k] == '!') {
                    out.append(s.substr(i, k + 1 - i));
                    i = k + 1;
                    foreign = true;
                    continue;
                }
            }
            if (i < s.size() && s[i] == '!') {
                foreign = book || !sameName(word, sheetName);
                out += '!';
                ++i;
            } else {
                foreign = false;
            }
            book = false;
            continue;
        }
        out += c;
        ++i;
        if (c != ':') foreign = false;
    }
    return out;
}

}  // namespace soronea::excel
