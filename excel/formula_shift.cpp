/*
 * Rewrites the cell references in the text of a formula after rows or columns of a sheet were
 * inserted or deleted. A scan from left to right copies strings, names and references to other
 * sheets unchanged, and parses what has the shape of a cell, a row range or a column range. The
 * line numbers found go through the shift arithmetic, where 0 means that the line is gone, and the
 * reference is written back with its new numbers or as #REF!. Rows and columns share one path, and
 * the axis selects which number moves.
 */
#include "excel/formula_shift.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "excel/cell_reference.h"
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
// Tells a cell from a longer word that begins like one: "LOG10(" is a function and "Tab1[" a
// table, though both start with letters and digits.
bool endsReference(std::string_view s, std::size_t at) {
    return at >= s.size() || (!nameChar(s[at]) && s[at] != '(' && s[at] != '[' && s[at] != '$');
}

struct Ref {
    bool colAbs = false, rowAbs = false;
    std::string col;  // letters as written; empty for a row reference ("3" of "3:5")
    // Counted from 1; 0 when the reference has no column, just as a row of 0 means that it has no
    // row.
    std::uint32_t colNumber = 0;
    std::uint32_t row = 0;
    std::size_t end = 0;
};

// [$]letters[$]digits, or with `rowOnly` [$]digits, starting at i.
bool readRef(std::string_view s, std::size_t i, bool rowOnly, Ref& r) {
    // When the result is false, r may be partly filled and must not be used.
    std::size_t j = i;
    if (!rowOnly) {
        r.colAbs = j < s.size() && s[j] == '$';
        if (r.colAbs) ++j;
        const std::size_t letters = j;
        while (j < s.size() && isLetter(s[j]) && j - letters < 4) ++j;
        // The loop above takes up to four letters so that a fourth is noticed here; stopping at
        // three would read "ABCD1" as a column ABC with something after it.
        if (j == letters || j - letters > 3) return false;
        r.col = std::string(s.substr(letters, j - letters));
        std::uint64_t col = 0;
        // The low five bits number a letter from 1 in either case, so "bc" gives 2 * 26 + 3 = 55.
        for (char c : r.col) col = col * 26 + static_cast<std::uint64_t>(c & 0x1f);
        if (col > kMaxCols) return false;
        r.colNumber = static_cast<std::uint32_t>(col);
    }
    r.rowAbs = j < s.size() && s[j] == '$';
    if (r.rowAbs) ++j;
    const std::size_t digits = j;
    std::uint64_t row = 0;
    while (j < s.size() && isDigit(s[j]) && j - digits < 8) row = row * 10 + static_cast<std::uint64_t>(s[j++] - '0');
    // The loop stops after eight digits, which keeps the sum small; a ninth digit fails here
    // instead of being cut off.
    if (j == digits || row < 1 || row > kMaxRows || (j < s.size() && isDigit(s[j]))) return false;
    r.row = static_cast<std::uint32_t>(row);
    r.end = j;
    return true;
}

// [$]letters of a column range ("$B" of "$B:D"), starting at i.
bool readColumn(std::string_view s, std::size_t i, Ref& r) {
    std::size_t j = i;
    r.colAbs = j < s.size() && s[j] == '$';
    if (r.colAbs) ++j;
    const std::size_t letters = j;
    while (j < s.size() && isLetter(s[j]) && j - letters < 4) ++j;
    if (j == letters || j - letters > 3 || !endsReference(s, j)) return false;
    r.col = std::string(s.substr(letters, j - letters));
    std::uint64_t col = 0;
    for (char c : r.col) col = col * 26 + static_cast<std::uint64_t>(c & 0x1f);
    if (col > kMaxCols) return false;
    r.colNumber = static_cast<std::uint32_t>(col);
    r.end = j;
    return true;
}

// The reference with its row (rows moving) or its column (columns moving) put at `to`;
// a column range's reference has no row, a row range's no column.
std::string refText(const Ref& r, LineAxis axis, std::uint32_t to) {
    // The $ marks are kept but do not hold a line in place: $B3 with its column moved to 4 becomes
    // $D3, and A$5 with its row moved to 7 becomes A$7.
    std::string out;
    const bool columns = axis == LineAxis::Columns;
    if (!r.col.empty()) {
        if (r.colAbs) out += '$';
        out += columns ? columnLetters(to) : r.col;
    }
    if (r.row == 0) return out;
    if (r.rowAbs) out += '$';
    out += std::to_string(columns ? r.row : to);
    return out;
}

bool sameName(std::string_view a, std::string_view b) {
    // The casts are needed because tolower is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// 'it''s' -> it's
std::string unquote(std::string_view quoted) {
    std::string out;
    // The bounds leave out the opening and closing quote, and a text of fewer than three
    // characters gives an empty name.
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        out += quoted[i];
        if (quoted[i] == '\'' && quoted[i + 1] == '\'') ++i;
    }
    return out;
}

}  // namespace

std::uint32_t shiftedRow(std::uint32_t row, std::uint32_t at, std::int64_t count) {
    return shiftedLine(LineAxis::Rows, row, at, count);
}

std::uint32_t shiftedColumn(std::uint32_t col, std::uint32_t at, std::int64_t count) {
    return shiftedLine(LineAxis::Columns, col, at, count);
}

std::uint32_t shiftedLine(LineAxis axis, std::uint32_t row, std::uint32_t at, std::int64_t count) {
    if (row < at) return row;
    if (count >= 0) {
        // Added in 64 bits, so a large count cannot wrap round to a small line that looks valid.
        const std::uint64_t moved = std::uint64_t(row) + static_cast<std::uint64_t>(count);
        return moved > (axis == LineAxis::Rows ? kMaxRows : kMaxCols) ? 0 : static_cast<std::uint32_t>(moved);
    }
    const std::uint64_t gone = static_cast<std::uint64_t>(-count);
    if (row < at + gone) return 0;
    return static_cast<std::uint32_t>(row - gone);
}

std::string shiftFormulaRows(std::string_view a1, std::string_view sheetName, std::uint32_t at, std::int64_t count) {
    return shiftFormulaLines(a1, sheetName, LineAxis::Rows, at, count);
}

std::string shiftFormulaColumns(std::string_view a1, std::string_view sheetName, std::uint32_t at, std::int64_t count) {
    return shiftFormulaLines(a1, sheetName, LineAxis::Columns, at, count);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> shiftedSpan(LineAxis axis, std::uint32_t first, std::uint32_t last,
                                                                   std::uint32_t at, std::int64_t count) {
    std::uint32_t f = shiftedLine(axis, first, at, count), l = shiftedLine(axis, last, at, count);
    if (count < 0) {
        if (f == 0 && first >= at) f = at;     // its first lines deleted: starts after them
        if (l == 0 && last >= at) l = at - 1;  // its last lines deleted: ends before them
    } else if (l == 0) {
        l = axis == LineAxis::Rows ? kMaxRows : kMaxCols;  // pushed past the grid: ends at its edge
    }
    // Deleting 5 to 7 leaves 3 to 4 of the span 3 to 6. Of the span 5 to 6 it leaves a start of 5
    // and an end of 4, which is how a span deleted completely shows itself.
    if (f == 0 || l == 0 || f > l) return std::nullopt;
    return std::pair{f, l};
}

// Each branch copies or rewrites one piece and moves i past it. With two rows inserted at 3,
// "SUM(A1:A5)" keeps SUM and the brackets, and A1:A5 becomes A1:A7. A reference without a sheet
// name is taken to be on sheetName.
std::string shiftFormulaLines(std::string_view s, std::string_view sheetName, LineAxis axis, std::uint32_t at,
                              std::int64_t count) {
    const bool columns = axis == LineAxis::Columns;
    const auto lineOf = [&](const Ref& r) { return columns ? r.colNumber : r.row; };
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
            // Brackets nest in table references, so the copy runs to the matching one, and to the
            // end of the text if there is none.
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
            // A bare number is a row only when ":" follows, so the 3 in "A1+3" is left alone.
            if (readRef(s, i, rowRange, a) && (rowRange ? (a.end < s.size() && s[a.end] == ':') : endsReference(s, a.end))) {
                std::size_t end = a.end;
                bool range = false;
                // If no cell follows the colon, as in "A1:INDEX(B2,1)", the first cell shifts
                // alone and the scan goes on from the colon.
                if (end < s.size() && s[end] == ':' && readRef(s, end + 1, rowRange, b) && endsReference(s, b.end)) {
                    range = true;
                    end = b.end;
                }
                if (rowRange && !range) {  // a number followed by ':' and no row: copy as it is
                    out.append(s.substr(i, a.end - i));
                    i = a.end;
                    continue;
                }
                if (foreign || (rowRange && columns)) {  // a row range spans every column
                    out.append(s.substr(i, end - i));
                } else if (!range) {
                    const std::uint32_t r = shiftedLine(axis, lineOf(a), at, count);
                    // A sheet name has already been copied by now, so a deleted cell reads
                    // "Sheet1!#REF!".
                    out += r == 0 ? std::string("#REF!") : refText(a, axis, r);
                } else if (const auto span = shiftedSpan(axis, lineOf(a), lineOf(b), at, count)) {
                    out += refText(a, axis, span->first) + ":" + refText(b, axis, span->second);
                } else {
                    out += "#REF!";
                }
                // Both ends of a range are consumed together; otherwise the B5 of "Sheet2!A1:B5"
                // would be read as a cell of this sheet.
                i = end;
                foreign = false;
                continue;
            }
            // a column range moves with the columns, and spans every row
            if (Ref first, last; columns && !foreign && readColumn(s, i, first) && first.end < s.size() && s[first.end] == ':' &&
                                 readColumn(s, first.end + 1, last) && (last.end >= s.size() || s[last.end] != '!')) {
                if (const auto span = shiftedSpan(axis, first.colNumber, last.colNumber, at, count))
                    out += refText(first, axis, span->first) + ":" + refText(last, axis, span->second);
                else
                    out += "#REF!";
                i = last.end;
                foreign = false;
                continue;
            }
            // a name, a function, a column range or a sheet name before "!"
            std::size_t j = i;
            while (j < s.size() && (nameChar(s[j]) || s[j] == '$')) ++j;
            if (j == i) j = i + 1;
            const std::string_view word = s.substr(i, j - i);
            // Copied whole, so that the E5 inside the number 1E5 is never taken for a cell.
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
        // In "#REF!+A1" the word REF passes for a sheet name, and the "+" ends its effect so that
        // A1 still shifts.
        if (c != ':') foreign = false;
    }
    return out;
}

}  // namespace soronea::excel
