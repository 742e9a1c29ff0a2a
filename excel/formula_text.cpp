/*
 * Rewrites the references in a formula's text between A1 style and a form relative to the
 * formula's cell. One scanner, transform, walks the text once from left to right, copying strings,
 * brackets, errors, numbers and operators, and offers each possible start of a reference to a
 * callback. That callback sets the direction: it reads A1 and appends R1C1, reads R1C1 and appends
 * A1, or declines so that only function names change. Beside it stand a shortcut that recognises a
 * filled formula by comparing text, and the quoting of sheet names. Nothing is kept between calls;
 * callers pass in the buffers they want reused.
 */
#include "excel/formula_text.h"

#include <array>
#include <charconv>
#include <cstdlib>

#include "excel/cell_reference.h"
#include "excel/formula_functions.h"
#include "excel/gcc_false_positive.h"
#include "excel/sheet.h"

namespace soronea::excel {
namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Characters that continue a name, a function or a reference: what the scanner keeps as
// one piece, so that "LOG10" or "Sales2020" is never read as a reference.
constexpr auto kNameChars = [] {
    // Bytes from 0x80 up all count as name characters, so a UTF-8 letter of several bytes stays in
    // one piece. "$" is left out because it marks an absolute part; the scanner tests for it
    // separately.
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        t[static_cast<std::size_t>(c)] =
            isLetter(ch) || isDigit(ch) || ch == '_' || ch == '.' || ch == '\\' || ch == '?' || c >= 0x80;
    }
    return t;
}();
bool nameChar(char c) { return kNameChars[static_cast<unsigned char>(c)]; }
// Whether a reference may stop at `at`. "LOG10(" has the shape of column LOG, row 10, and its "("
// refuses it; "[" refuses a table name such as "Tab1[", and another name character refuses "A1b".
// The end of the text is a valid end.
bool endsReference(std::string_view s, std::size_t at) {
    return at >= s.size() || (!nameChar(s[at]) && s[at] != '(' && s[at] != '[' && s[at] != '$');
}

// Base 26 without a zero digit, hence col - 1 in both steps: 28 gives 27 % 26 = 1, "B", then 27 /
// 26 = 1, "A", so "AB". Column 0 gives an empty string.
std::string columnLetters(std::uint64_t col) {
    std::string letters;
    while (col > 0) {
        letters.insert(letters.begin(), static_cast<char>('A' + (col - 1) % 26));
        col = (col - 1) / 26;
    }
    return letters;
}

// Copies a quoted piece ("text" or 'sheet name', the quote doubled inside) or a
// bracketed one ([1], Table1[[#This Row],[Col]]) whole; returns where it ends.
std::size_t copyQuoted(std::string_view s, std::size_t i, std::string& out) {
    const std::size_t j = quotedEnd(s, i);
    out.append(s.substr(i, j - i));
    return j;
}
// Counts nesting, so the piece ends at the "]" that closes its first "[". Table1[[#This
// Row],[Col]] reaches depth 2 twice before the last bracket brings it to 0. An unclosed piece runs
// to the end of the text.
std::size_t copyBracketed(std::string_view s, std::size_t i, std::string& out) {
    int depth = 0;
    std::size_t j = i;
    for (; j < s.size(); ++j) {
        if (s[j] == '[') ++depth;
        else if (s[j] == ']' && --depth == 0) {
            ++j;
            break;
        } else if (s[j] == '\'' && j + 1 < s.size() && (s[j + 1] == '[' || s[j + 1] == ']' || s[j + 1] == '#' || s[j + 1] == '\'')) {
            ++j;  // an escaped bracket in a structured reference's column name
        }
    }
    out.append(s.substr(i, j - i));
    return j;
}
// Takes "#DIV/0!", "#N/A" or "#NAME?" as one piece, so the letters inside are not offered as a
// name or reference. A lone "#" still advances by one character, which keeps the scan moving.
std::size_t copyError(std::string_view s, std::size_t i, std::string& out) {
    std::size_t j = i + 1;
    while (j < s.size() && (isLetter(s[j]) || isDigit(s[j]) || s[j] == '/')) ++j;
    if (j < s.size() && (s[j] == '!' || s[j] == '?')) ++j;
    out.append(s.substr(i, j - i));
    return j;
}
std::size_t copyNumber(std::string_view s, std::size_t i, std::string& out) {
    std::size_t j = i;
    while (j < s.size() && (isDigit(s[j]) || s[j] == '.')) ++j;
    // The exponent belongs to the number only when a digit follows: "1E+5" is taken whole, while
    // in "1E" the number stops at "1" and the letter is left to the scanner.
    if (j < s.size() && (s[j] == 'E' || s[j] == 'e')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && isDigit(s[k])) {
            j = k;
            while (j < s.size() && isDigit(s[j])) ++j;
        }
    }
    out.append(s.substr(i, j - i));
    return j;
}

// ---- A1 to relative

struct A1Part {
    bool absolute = false;
    std::uint64_t value = 0;
    // Only readRowNumber fills in `start`, past any "$"; readColumn leaves it 0, as just the
    // positions of rows are handed on.
    std::size_t start = 0, end = 0;  // of the number or letters
};
// [$]letters, 1 to 3 of them, within the grid's columns.
bool readColumn(std::string_view s, std::size_t i, A1Part& p) {
    p.absolute = i < s.size() && s[i] == '$';
    if (p.absolute) ++i;
    std::size_t j = i;
    std::uint64_t col = 0;
    // Reads one letter more than allowed, so that a fourth is seen and refuses the piece. The low
    // five bits of an ASCII letter are its place in the alphabet in either case: "ab" gives 1,
    // then 1 * 26 + 2 = 28.
    while (j < s.size() && isLetter(s[j]) && j - i < 4) {
        col = col * 26 + static_cast<std::uint64_t>((s[j] & 0x1f));
        ++j;
    }
    if (j == i || j - i > 3 || col > kMaxCols) return false;
    p.value = col;
    p.end = j;
    return true;
}
bool readRowNumber(std::string_view s, std::size_t i, A1Part& p) {
    p.absolute = i < s.size() && s[i] == '$';
    if (p.absolute) ++i;
    std::size_t j = i;
    std::uint64_t row = 0;
    // Stopping at eight digits bounds the sum; a ninth one still waiting fails the test below, so
    // an overlong number is refused rather than cut short.
    while (j < s.size() && isDigit(s[j]) && j - i < 8) {
        row = row * 10 + static_cast<std::uint64_t>(s[j] - '0');
        ++j;
    }
    if (j == i || row < 1 || row > kMaxRows || (j < s.size() && isDigit(s[j]))) return false;
    p.value = row;
    p.start = i;
    p.end = j;
    return true;
}

// Positions count within the scanned text, that is, without the formula's "=". An absolute row
// does not change when a formula is filled down, so it is not noted and movedDown compares it as
// plain text.
void noteRow(std::vector<RelativeRow>* rows, const A1Part& p) {
    if (rows && !p.absolute)
        rows->push_back({static_cast<std::uint32_t>(p.start), static_cast<std::uint32_t>(p.end - p.start),
                         static_cast<std::uint32_t>(p.value)});
}

// A million filled formulas pass through here: the digits go straight into `out`.
void appendAxis(std::string& out, char axis, const A1Part& p, std::uint32_t base) {
    // Seen from row 5, a relative row 4 becomes "R[-1]", row 5 a bare "R", and an absolute row 4
    // "R4". The bracketed number is given one byte less of the buffer, to leave room for its "]".
    char buf[24];
    char* at = buf;
    *at++ = axis;
    if (p.absolute) {
        at = std::to_chars(at, buf + sizeof buf, p.value).ptr;
    } else if (const std::int64_t d = static_cast<std::int64_t>(p.value) - base; d != 0) {
        *at++ = '[';
        at = std::to_chars(at, buf + sizeof buf - 1, d).ptr;
        *at++ = ']';
    }
    for (const char* c = buf; c != at; ++c) out.push_back(*c);  // a few characters: no call to copy them
}

// A reference starting at i: a cell (A1), a run of columns (A:C) or of rows (1:3).
// Appends its relative form and returns where it ends, or 0 when none starts there.
std::size_t readA1Reference(std::string_view s, std::size_t i, std::uint32_t row, std::uint32_t col, std::string& out,
                            std::vector<RelativeRow>* rows) {
    // Nothing is appended or noted before the whole reference is accepted: on 0 the scanner copies
    // the same characters as a name or number, and a half-written reference would stand in front
    // of them.
    A1Part c, r;
    if (readColumn(s, i, c)) {
        if (readRowNumber(s, c.end, r) && endsReference(s, r.end)) {
            noteRow(rows, r);
            appendAxis(out, 'R', r, row);
            appendAxis(out, 'C', c, col);
            return r.end;
        }
        A1Part c2;
        if (c.end < s.size() && s[c.end] == ':' && readColumn(s, c.end + 1, c2) && endsReference(s, c2.end) &&
            endsReference(s, c.end)) {
            appendAxis(out, 'C', c, col);
            out += ':';
            appendAxis(out, 'C', c2, col);
            return c2.end;
        }
        return 0;
    }
    // A lone number is no row: without ":" and a second row, "5" is left to be copied as a
    // constant. "$1:$3" gets here because readColumn finds no letter after its "$".
    A1Part r2;
    if (readRowNumber(s, i, r) && r.end < s.size() && s[r.end] == ':' && readRowNumber(s, r.end + 1, r2) &&
        endsReference(s, r2.end)) {
        noteRow(rows, r);
        noteRow(rows, r2);
        appendAxis(out, 'R', r, row);
        out += ':';
        appendAxis(out, 'R', r2, row);
        return r2.end;
    }
    return 0;
}

// ---- R1C1 to A1

struct R1C1Part {
    bool present = false, absolute = false;
    std::int64_t value = 0;  // the number, or the offset
};
// Reads one axis, in either letter case: "R[-1]" is offset -1, "R5" the absolute row 5, a bare "R"
// offset 0. When the axis is not there it returns `i` unchanged, so the caller can go on to the
// column from the same place. `p` has to come in with its defaults.
std::size_t readR1C1Axis(std::string_view s, std::size_t i, char axis, R1C1Part& p) {
    if (i >= s.size() || (s[i] != axis && s[i] != axis + ('a' - 'A'))) return i;
    std::size_t j = i + 1;
    p.present = true;
    if (j < s.size() && s[j] == '[') {
        std::size_t k = j + 1;
        bool negative = false;
        if (k < s.size() && (s[k] == '-' || s[k] == '+')) negative = s[k++] == '-';
        const std::size_t digits = k;
        std::int64_t v = 0;
        while (k < s.size() && isDigit(s[k]) && k - digits < 8) v = v * 10 + (s[k++] - '0');
        // A bracket without a plain number and its "]" is no offset, as after a table called R, so
        // the axis is taken back as if its letter had not been seen.
        if (k == digits || k >= s.size() || s[k] != ']') {
            p.present = false;
            return i;
        }
        p.value = negative ? -v : v;
        return k + 1;
    }
    // Digits past the eighth stay unread; endsReference then refuses the piece, since a digit
    // continues a name.
    const std::size_t digits = j;
    std::int64_t v = 0;
    while (j < s.size() && isDigit(s[j]) && j - digits < 8) v = v * 10 + (s[j++] - '0');
    if (j > digits) {
        p.absolute = true;
        p.value = v;
    }
    return j;
}

// Offsets do not wrap around the grid: offset -1 from row 1 gives 0, which is refused and becomes
// #REF! in the caller.
bool resolve(const R1C1Part& p, std::uint32_t base, std::uint32_t max, std::uint64_t& out) {
    const std::int64_t v = p.absolute ? p.value : static_cast<std::int64_t>(base) + p.value;
    if (v < 1 || v > static_cast<std::int64_t>(max)) return false;
    out = static_cast<std::uint64_t>(v);
    return true;
}

// A reference starting at i; appends its A1 form and returns where it ends, 0 for none.
std::size_t readR1C1Reference(std::string_view s, std::size_t i, std::uint32_t row, std::uint32_t col, bool inRange,
                              std::string& out) {
    R1C1Part r, c;
    std::size_t j = readR1C1Axis(s, i, 'R', r);
    j = readR1C1Axis(s, j, 'C', c);
    if ((!r.present && !c.present) || !endsReference(s, j)) return 0;
    // A lone "C" means a whole column and A1 has to write it as a pair, "A:A". As one end of a
    // range it must give a single name: at column 1, "C:C[2]" becomes "A:C". The first end sees
    // the ":" after it, the second learns of the one before it through `inRange`.
    const bool range = inRange || (j < s.size() && s[j] == ':');
    std::uint64_t rv = 0, cv = 0;
    if ((r.present && !resolve(r, row, kMaxRows, rv)) || (c.present && !resolve(c, col, kMaxCols, cv))) {
        out += "#REF!";
        return j;
    }
    // appended piece by piece: a literal before a temporary sets off GCC 12's false -Wrestrict
    const auto rowText = [&] {
        std::string t = r.absolute ? "$" : "";
        t += std::to_string(rv);
        return t;
    };
    const auto colText = [&] {
        std::string t = c.absolute ? "$" : "";
        t += columnLetters(cv);
        return t;
    };
    if (r.present && c.present) out += colText() + rowText();
    else if (r.present) out += range ? rowText() : rowText() + ':' + rowText();
    else out += range ? colText() : colText() + ':' + colText();
    return j;
}

// Functions newer than the file format carry a prefix the office suite does not show
// ("_xlfn.STDEV.S", "_xlws.SORT", "_xlpm." for the parameters of LAMBDA).
std::string_view shownName(std::string_view name) {
    // The name must be longer than the prefix, so a bare "_xlfn." is shown as it is and not as
    // nothing.
    for (const std::string_view prefix : {"_xlfn.", "_xlws.", "_xlpm."})
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
            name.remove_prefix(prefix.size());
            return shownName(name);  // "_xlfn._xlws.SORT"
        }
    return name;
}

// Each pass of the loop consumes at least one character. `reference` is called with the text, the
// position and whether a reference and ":" came just before; it returns the end of what it
// converted, or 0, and on 0 it must have left `out` alone.
template <typename Reference>
void transform(std::string_view s, Reference&& reference, std::string& out,
               FunctionNames names = FunctionNames::Shown) {
    std::size_t i = 0;
    bool afterColon = false;
    while (i < s.size()) {
        const char ch = s[i];
        // The flag lives for one piece only: it is read and cleared here, and set again just below
        // when a converted reference is followed by ":".
        const bool colon = afterColon;
        afterColon = false;
        if (ch == '"' || ch == '\'') {
            i = copyQuoted(s, i, out);
        } else if (ch == '[') {
            i = copyBracketed(s, i, out);
        } else if (ch == '#') {
            i = copyError(s, i, out);
        } else if (nameChar(ch) || ch == '$') {
            // References go first, as they can begin like a number ("1:3") or like a name ("A1").
            // What is declined is then copied to its end, so no reference is found in the middle
            // of a name.
            if (const std::size_t end = reference(s, i, colon, out)) {
                i = end;
                afterColon = i < s.size() && s[i] == ':';
                if (afterColon) {
                    out += ':';
                    ++i;
                }
                continue;
            }
            if (isDigit(ch) || (ch == '.' && i + 1 < s.size() && isDigit(s[i + 1]))) {
                i = copyNumber(s, i, out);
            } else {
                std::size_t j = i + 1;
                while (j < s.size() && (nameChar(s[j]) || s[j] == '$')) ++j;
                const std::string_view name = s.substr(i, j - i);
                // a name after "!" is another book's or sheet's, never a built-in function
                if (names == FunctionNames::Prefixed && j < s.size() && s[j] == '(' && (i == 0 || s[i - 1] != '!'))
                    out.append(futureFunctionPrefix(name));
                out.append(names == FunctionNames::Shown ? shownName(name) : name);
                i = j;
            }
        } else {
            // operators, parentheses and spaces, copied in one run
            std::size_t j = i + 1;
            // The run stops at whatever one of the branches above handles, so a string or
            // reference right after an operator is still seen.
            while (j < s.size() && !nameChar(s[j]) && s[j] != '$' && s[j] != '"' && s[j] != '\'' && s[j] != '[' &&
                   s[j] != '#')
                ++j;
            out.append(s, i, j - i);
            i = j;
        }
    }
}

}  // namespace

namespace {
// The scanner lets "?" and "\" continue a name, but a sheet name with one of them needs quotes, as
// does one that is empty, begins with a digit or contains a space.
bool plainSheetName(std::string_view name) {
    if (name.empty() || isDigit(name[0])) return false;
    for (const char c : name)
        if (!nameChar(c) || c == '?' || c == '\\') return false;
    std::uint32_t r, c;
    return !parseCellRef(name, r, c);  // "A1" would read as a reference
}
}  // namespace

// s[i] must be the opening quote, so i has to lie inside s. In 'It''s' the doubled quote is
// stepped over as a pair, and the search ends at the single one after the "s".
std::size_t quotedEnd(std::string_view s, std::size_t i) {
    const char q = s[i];
    std::size_t j = i + 1;
    while (j < s.size()) {
        if (s[j] == q) {
            if (j + 1 < s.size() && s[j + 1] == q) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return j;
}

std::string sheetsInFormula(std::optional<std::uint32_t> otherBook, std::string_view first, std::string_view last) {
    std::string book;  // "[1]"; appended, as a literal before a temporary sets off GCC 12's false -Wrestrict
    if (otherBook) {
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        book = "[";
        SORONEA_GCC_FALSE_POSITIVE_END
        book += std::to_string(*otherBook);
        book += ']';
    }
    return sheetsInFormula(std::string_view(book), first, last);
}

std::string sheetsInFormula(std::string_view book, std::string_view first, std::string_view last) {
    std::string text(book);
    text += first;
    if (!last.empty()) {
        text += ':';
        text += last;
    }
    // One name that needs quotes has the whole text quoted, book and range included: book "[1]",
    // first "My Sheet" gives '[1]My Sheet'. The book itself is not tested.
    if (plainSheetName(first) && (last.empty() || plainSheetName(last))) return text;
    std::string out = "'";
    for (const char ch : text) {
        if (ch == '\'') out += '\'';
        out += ch;
    }
    return out + "'";
}

void relativeFormula(std::string_view a1, std::uint32_t row, std::uint32_t col, std::string& out,
                     std::vector<RelativeRow>* rows, FunctionNames names) {
    // Clearing before reading means `a1` must not be a view into `out`. The "=" goes before the
    // scan, so the noted positions start after it; movedDown strips it from both texts to match.
    out.clear();
    if (rows) rows->clear();
    if (!a1.empty() && a1.front() == '=') a1.remove_prefix(1);
    transform(
        a1,
        [&](std::string_view s, std::size_t i, bool, std::string& to) { return readA1Reference(s, i, row, col, to, rows); },
        out, names);
}

bool movedDown(std::string_view before, std::span<RelativeRow> rows, std::uint32_t rowBefore, std::string_view a1,
               std::uint32_t row) {
    if (!before.empty() && before.front() == '=') before.remove_prefix(1);
    if (!a1.empty() && a1.front() == '=') a1.remove_prefix(1);
    // From "A9+B$1" at row 9 to "A10+B$1" at row 10, `moved` is 1 and `rows` holds the 9 at offset
    // 1. "A" matches, the digits read 10 = 9 + 1, and the rest, "+B$1", must be equal. The two
    // positions advance apart because a row may gain or lose a digit.
    const std::int64_t moved = std::int64_t(row) - rowBefore;
    std::size_t from = 0, i = 0;  // in before, in a1
    for (RelativeRow& r : rows) {
        // what lies before the row as written before, then the row moved as the cell moved
        const std::size_t same = r.at - from;
        if (a1.size() - i < same || a1.compare(i, same, before, from, same) != 0) return false;
        i += same;
        from = r.at + r.length;
        std::size_t j = i;
        std::int64_t v = 0;
        while (j < a1.size() && isDigit(a1[j]) && j - i < 8) v = v * 10 + (a1[j++] - '0');
        if (j == i || (j < a1.size() && isDigit(a1[j])) || v != std::int64_t(r.row) + moved || v < 1 || v > kMaxRows)
            return false;
        // Rewritten in place, so the next cell down can be compared with this one. A mismatch
        // further on leaves the list partly updated.
        r = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j - i), static_cast<std::uint32_t>(v)};
        i = j;
    }
    return a1.substr(i) == before.substr(from);
}

std::string prefixedFormula(std::string_view formula) {
    std::string out;
    out.reserve(formula.size() + 16);
    // no reference changes, so none is read: a reference's letters are never followed by "("
    transform(
        formula, [](std::string_view, std::size_t, bool, std::string&) { return std::size_t{0}; }, out,
        FunctionNames::Prefixed);
    return out;
}

std::string relativeFormula(std::string_view a1, std::uint32_t row, std::uint32_t col, FunctionNames names) {
    std::string out;
    out.reserve(a1.size() + 8);
    relativeFormula(a1, row, col, out, nullptr, names);
    return out;
}

std::string a1Formula(std::string_view relative, std::uint32_t row, std::uint32_t col, FunctionNames names) {
    if (!relative.empty() && relative.front() == '=') relative.remove_prefix(1);
    // The scan appends after this "=". At row 5, column 2, "R[-1]C*2" comes out as "=B4*2".
    std::string shown = "=";
    shown.reserve(relative.size() + 8);
    transform(
        relative,
        [&](std::string_view s, std::size_t i, bool inRange, std::string& out) {
            return readR1C1Reference(s, i, row, col, inRange, out);
        },
        shown, names);
    return shown;
}

}  // namespace soronea::excel
