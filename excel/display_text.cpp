/*
 * Turns a cell's value and its number format code into the text shown in the grid. displayText
 * splits the code at its semicolons, has parseSection turn each section into tokens, picks a
 * section by the value's sign or a written condition, and hands it to formatDate, formatNumber or
 * formatText, with generalText as the form without a pattern. The number path first works out what
 * each placeholder stands for, then the digits, then joins them in token order. The sign travels
 * apart from the digits there: digitsOf and fixedText expect a value that is not negative.
 */
#include "excel/display_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <vector>

#include "excel/gcc_false_positive.h"
#include "excel/serial_date.h"

namespace soronea::excel {
namespace {

// std::tolower needs the value of an unsigned char. A byte of a UTF-8 character may be negative as
// a plain char, and passing that is undefined.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view word) {
    if (s.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(s[at + i]) != lower(word[i])) return false;
    return true;
}

// ---- sections ---------------------------------------------------------------

std::vector<std::string_view> splitSections(std::string_view code) {
    // The views point into `code`, which has to outlive them. There is at least one section, an
    // empty one for an empty code.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    bool quote = false, bracket = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quote) {
            quote = c != '"';
        } else if (bracket) {
            bracket = c != ']';
        } else if (c == '"') {
            quote = true;
        } else if (c == '[') {
            bracket = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            // The character after any of these three is passed over unread, so "\;" does not end a
            // section.
            ++i;
        } else if (c == ';') {
            out.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(code.substr(start));
    return out;
}

struct Condition {
    std::string op;
    double value = 0;
    bool holds(double v) const {
        if (op == "<") return v < value;
        if (op == ">") return v > value;
        if (op == "=") return v == value;
        if (op == "<=") return v <= value;
        if (op == ">=") return v >= value;
        if (op == "<>") return v != value;
        return false;
    }
};

// ---- tokens -----------------------------------------------------------------

enum class Tok {
    Literal, Digit, Point, Comma, Percent, Exp, Text, General,
    // isDateTok counts Year and everything after it as date codes, apart from AmPm. A kind that
    // belongs to numbers has to go before Year.
    Year, Month, Day, Hour, Minute, Second, SubSecond, ElapsedH, ElapsedM, ElapsedS, AmPm, Era, EraYear, JWeekday,
};

struct Token {
    Tok kind;
    std::string text;  // Literal: the text; Digit: '0', '#' or '?'; AmPm: as written; Exp: "E+" / "E-"
    int count = 0;     // letters of a date code
};

struct ParsedSection {
    std::vector<Token> tokens;
    std::optional<Condition> condition;
    bool isDate = false;
    bool hasDigits = false;
    bool fraction = false;  // "# ?/?": not rendered, General stands in
};

// AmPm is left out so that the search for minutes looks past it: in "h AM/PM mm" the nearest date
// code before mm is still the hour.
bool isDateTok(Tok t) { return t >= Tok::Year && t != Tok::AmPm; }

// Scans the section once from left to right. A branch that takes several characters leaves i on
// the last of them, since the loop itself steps on. The order of the tests matters: "General",
// "AM/PM" and "E+" have to come before the single date letters, which would otherwise take their
// g, a and e. A character no branch knows becomes a literal, so no code fails to parse.
ParsedSection parseSection(std::string_view s) {
    ParsedSection p;
    auto& t = p.tokens;
    // Neighbouring literals are joined into one token. Characters outside ASCII arrive here byte
    // by byte and become whole again this way.
    auto literal = [&](std::string text) {
        if (!t.empty() && t.back().kind == Tok::Literal) t.back().text += text;
        else t.push_back({Tok::Literal, std::move(text)});
    };
    auto run = [&](std::size_t i, char letter) {
        std::size_t n = 0;
        while (i + n < s.size() && lower(s[i + n]) == letter) ++n;
        return n;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const char l = lower(c);
        if (c == '"') {
            const auto end = s.find('"', i + 1);
            literal(std::string(s.substr(i + 1, (end == std::string_view::npos ? s.size() : end) - i - 1)));
            i = end == std::string_view::npos ? s.size() : end;
        } else if (c == '\\') {
            if (i + 1 < s.size()) {
                // an escaped multi-byte character stays whole
                std::size_t n = 1;
                while (i + 1 + n < s.size() && (static_cast<unsigned char>(s[i + 1 + n]) & 0xC0) == 0x80) ++n;
                literal(std::string(s.substr(i + 1, n)));
                i += n;
            }
        } else if (c == '_') {
            literal(" ");
            ++i;
        } else if (c == '*') {
            ++i;  // a fill character: the grid does not repeat it
        } else if (c == '[') {
            const auto end = s.find(']', i);
            const std::string_view inner = s.substr(i + 1, (end == std::string_view::npos ? s.size() : end) - i - 1);
            i = end == std::string_view::npos ? s.size() : end;
            if (inner.empty()) continue;
            const char f = lower(inner[0]);
            // "[hh]" counts hours past 24, and its two letters ask for at least two digits. Only
            // one letter repeated qualifies, so a colour name that begins with h, m or s is not
            // taken for a time.
            if ((f == 'h' || f == 'm' || f == 's') && inner.find_first_not_of(inner[0]) == std::string_view::npos) {
                t.push_back({f == 'h' ? Tok::ElapsedH : f == 'm' ? Tok::ElapsedM : Tok::ElapsedS, {},
                             static_cast<int>(inner.size())});
            } else if (inner[0] == '$') {
                // "[$¥-411]" shows the "¥" between the dollar sign and the dash, and "[$-411]"
                // adds an empty text.
                const auto dash = inner.find('-');
                literal(std::string(inner.substr(1, dash == std::string_view::npos ? inner.npos : dash - 1)));
            } else if (f == '<' || f == '>' || f == '=') {
                Condition cond;
                std::size_t k = 0;
                while (k < inner.size() && (inner[k] == '<' || inner[k] == '>' || inner[k] == '=')) ++k;
                cond.op = std::string(inner.substr(0, k));
                // stod throws on a condition without a number, such as "[>]". The section then
                // counts as having no condition.
                try {
                    cond.value = std::stod(std::string(inner.substr(k)));
                    p.condition = cond;
                } catch (...) {
                }
            }
            // colours ([Red], [Color10]) and other codes are not shown
        } else if (startsWithNoCase(s, i, "general")) {
            t.push_back({Tok::General, {}});
            i += 6;
        } else if (c == '0' || c == '#' || c == '?') {
            t.push_back({Tok::Digit, std::string(1, c)});
            p.hasDigits = true;
        } else if (c == '.') {
            const bool afterSeconds = !t.empty() && (t.back().kind == Tok::Second || t.back().kind == Tok::ElapsedS);
            if (afterSeconds && i + 1 < s.size() && s[i + 1] == '0') {
                // In "ss.00" the point opens the parts of a second, with a count of 2. Zeros past
                // the third are skipped in the code and not shown.
                std::size_t n = 0;
                while (i + 1 + n < s.size() && s[i + 1 + n] == '0') ++n;
                t.push_back({Tok::SubSecond, {}, static_cast<int>(std::min<std::size_t>(n, 3))});
                i += n;
            } else if (std::none_of(t.begin(), t.end(), [](const Token& x) { return x.kind == Tok::Point; })) {
                t.push_back({Tok::Point, {}});
            } else {
                literal(".");
            }
        } else if (c == ',') {
            t.push_back({Tok::Comma, {}});
        } else if (c == '%') {
            t.push_back({Tok::Percent, {}});
        } else if (l == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            t.push_back({Tok::Exp, std::string("E") + s[i + 1]});
            ++i;
        } else if (c == '@') {
            t.push_back({Tok::Text, {}});
        } else if (c == '/' && p.hasDigits && i + 1 < s.size() && (s[i + 1] == '?' || s[i + 1] == '#' ||
                                                                   std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            // A slash is a fraction bar only after a digit placeholder and before another one or a
            // digit. In "yyyy/m/d" it is a plain literal.
            p.fraction = true;
            literal("/");
        } else if (startsWithNoCase(s, i, "am/pm")) {
            t.push_back({Tok::AmPm, std::string(s.substr(i, 5))});
            i += 4;
        } else if (startsWithNoCase(s, i, "a/p")) {
            t.push_back({Tok::AmPm, std::string(s.substr(i, 3))});
            i += 2;
        } else if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's' || l == 'g' || l == 'e' || l == 'a') {
            const std::size_t n = run(i, l);
            if (l == 'a' && n < 3) {
                literal(std::string(s.substr(i, n)));
            } else {
                const Tok k = l == 'y' ? Tok::Year : l == 'm' ? Tok::Month : l == 'd' ? Tok::Day : l == 'h' ? Tok::Hour
                            : l == 's' ? Tok::Second : l == 'g' ? Tok::Era : l == 'e' ? Tok::EraYear : Tok::JWeekday;
                t.push_back({k, {}, static_cast<int>(n)});
            }
            i += n - 1;
        } else {
            literal(std::string(1, c));
        }
    }
    // m or mm right after an hour or right before a second is minutes
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The nearest date code on either side decides, across any literals between. In "yyyy/m/d
        // h:mm" the first m has a year before it and a day after it and stays the month, while mm
        // has the hour before it and becomes minutes. Three or more letters can only be the month.
        if (t[i].kind != Tok::Month || t[i].count > 2) continue;
        std::optional<Tok> before, after;
        for (std::size_t k = i; k-- > 0;)
            if (isDateTok(t[k].kind)) {
                before = t[k].kind;
                break;
            }
        for (std::size_t k = i + 1; k < t.size(); ++k)
            if (isDateTok(t[k].kind)) {
                after = t[k].kind;
                break;
            }
        if (before == Tok::Hour || before == Tok::ElapsedH || after == Tok::Second || after == Tok::ElapsedS)
            t[i].kind = Tok::Minute;
    }
    p.isDate = std::any_of(t.begin(), t.end(), [](const Token& x) { return isDateTok(x.kind) || x.kind == Tok::AmPm; });
    return p;
}

// ---- General ----------------------------------------------------------------

std::string trimZeros(std::string s) {
    // A text without a point is returned untouched, or "100" would lose its zeros.
    if (s.find('.') == std::string::npos) return s;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// printf chooses the width of the exponent itself, so the exponent is taken off and written anew.
// 1.5e8 with 5 decimals and trimming goes from "1.50000E+08" to the mantissa "1.5" and the
// exponent 8, then to "1.5E+08" when two digits and a plus sign are asked for.
std::string scientific(double v, int decimals, bool trim, int minExpDigits, bool plusSign) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*E", decimals, v);
    std::string s = buf;
    const auto e = s.find('E');
    std::string mantissa = s.substr(0, e);
    if (trim) mantissa = trimZeros(mantissa);
    const int exponent = std::stoi(s.substr(e + 1));
    std::string digits = std::to_string(std::abs(exponent));
    while (static_cast<int>(digits.size()) < minExpDigits) digits.insert(digits.begin(), '0');
    const std::string sign = exponent < 0 ? "-" : plusSign ? "+" : "";
    return mantissa + "E" + sign + digits;
}

// The decimal digits of a >= 0 with `places` decimals, rounded half away from zero on
// its 15 significant digits, as the office suite rounds what it shows (1.005 -> "1.01").
std::string fixedText(double a, int places) {
    char buf[64];
    // Fifteen digits hide the binary error: 1.005 is stored slightly low but prints as
    // 1.00500000000000, so with two places the first digit cut off is a 5 and the rest rounds up
    // to 1.01.
    std::snprintf(buf, sizeof buf, "%.14e", a);
    std::string digits;
    const char* e = buf;
    for (; *e && *e != 'e'; ++e)
        if (std::isdigit(static_cast<unsigned char>(*e))) digits += *e;
    int pointPos = std::atoi(e + 1) + 1;  // digits before the point
    SORONEA_GCC_FALSE_POSITIVE_BEGIN
    if (a == 0) pointPos = 1, digits = "0";
    SORONEA_GCC_FALSE_POSITIVE_END
    const int keep = pointPos + places;
    std::string d = digits;
    // `keep` is how many digits survive. Below zero, the first digit lies at least two places past
    // the last decimal shown, and the value can only round to zero: 0.0004 with two places has
    // pointPos -3 and keep -1.
    if (keep < 0) {
        d.clear();
    } else if (keep < static_cast<int>(d.size())) {
        // With keep at 0 no digit survives, but the first one still rounds: 0.006 with two places
        // has pointPos -2, loses its 6, gains a 1 in front and ends as "0.01".
        const bool up = d[static_cast<std::size_t>(keep)] >= '5';
        d.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            // Nines turn to zeros and pass the carry on. When it runs off the front, a 1 is put
            // there and the point moves: 9.996 with two places keeps "999", which becomes "1000"
            // with two digits before the point, "10.00".
            for (; i >= 0 && d[static_cast<std::size_t>(i)] == '9'; --i) d[static_cast<std::size_t>(i)] = '0';
            if (i >= 0) {
                ++d[static_cast<std::size_t>(i)];
            } else {
                d.insert(d.begin(), '1');
                ++pointPos;
            }
        }
    } else {
        d.append(static_cast<std::size_t>(keep) - d.size(), '0');
    }
    std::string intPart, frac;
    if (keep < 0) {
        intPart = "0";
        frac.assign(static_cast<std::size_t>(places), '0');
    } else if (pointPos <= 0) {
        intPart = "0";
        frac = std::string(static_cast<std::size_t>(-pointPos), '0') + d;
    } else {
        intPart = d.substr(0, static_cast<std::size_t>(pointPos));
        frac = d.substr(static_cast<std::size_t>(pointPos));
    }
    frac.resize(static_cast<std::size_t>(places), '0');
    return places > 0 ? intPart + "." + frac : intPart;
}

// ---- numbers ----------------------------------------------------------------

// A format without digit placeholders: literals, General, a text section.
std::string formatWithoutDigits(const ParsedSection& p, double v, const std::string& sign) {
    const auto& t = p.tokens;
    auto has = [&](Tok kind) { return std::any_of(t.begin(), t.end(), [&](const Token& x) { return x.kind == kind; }); };
    if (has(Tok::Text)) return sign + generalText(v);  // a text format shows a number as it is
    std::string out;
    for (const auto& k : t) {
        if (k.kind == Tok::Literal) out += k.text;
        else if (k.kind == Tok::General) out += generalText(v);
        else if (k.kind == Tok::Percent) out += '%';
    }
    return has(Tok::General) ? sign + out : out;
}

// Where a number format's placeholders stand: integer digits before the point (or the
// exponent), fraction digits after it, exponent digits after the E.
struct NumberLayout {
    // For "#,##0.00", eight tokens, intEnd is 5 (the point), exp and fracEnd are 8, intPlaces is 4
    // and fracPlaces is 2. The integer placeholders run from token 0 to token 4, with the comma
    // between them at 1.
    std::size_t exp = 0, intEnd = 0, fracEnd = 0;  // token positions; exp == size: none
    std::size_t firstIntDigit = 0, lastIntDigit = 0;
    int intPlaces = 0, fracPlaces = 0, expPlaces = 0;
    bool grouping = false;  // a comma between integer placeholders
    int scale = 0;          // commas after them: thousands divided away
    int percent = 0;
};

NumberLayout layoutOf(const std::vector<Token>& t) {
    NumberLayout l;
    std::size_t point = t.size();
    l.exp = t.size();
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Tok::Point && point == t.size() && l.exp == t.size()) point = i;
        if (t[i].kind == Tok::Exp && l.exp == t.size()) l.exp = i;
    }
    l.intEnd = std::min(point, l.exp);
    l.fracEnd = l.exp;
    l.firstIntDigit = l.lastIntDigit = t.size();
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != Tok::Digit) continue;
        if (i < l.intEnd) {
            ++l.intPlaces;
            if (l.firstIntDigit == t.size()) l.firstIntDigit = i;
            l.lastIntDigit = i;
        } else if (i < l.fracEnd) {
            ++l.fracPlaces;
        } else {
            ++l.expPlaces;
        }
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Tok::Percent) ++l.percent;
        if (t[i].kind != Tok::Comma) continue;
        // One comma anywhere between the first and the last integer placeholder groups the whole
        // integer part. Those behind the last one scale instead: "0,," shows 12345678 as "12".
        if (l.firstIntDigit < i && i < l.lastIntDigit) l.grouping = true;
        // commas after the last integer placeholder, before the point, divide by 1000
        else if (l.lastIntDigit != t.size() && i > l.lastIntDigit && i < l.intEnd) ++l.scale;
        else if (l.intPlaces == 0 && i < l.intEnd && i > 0 && t[i - 1].kind == Tok::Comma) ++l.scale;
    }
    return l;
}

// The digits a layout shows of v (scaled already): integer and fraction digits, and the
// exponent as written ("E+03").
struct NumberDigits {
    std::string integer, fraction, exponent;
};

NumberDigits digitsOf(const NumberLayout& l, const std::vector<Token>& t, double v) {
    NumberDigits d;
    std::string m;
    if (l.exp != t.size()) {
        int exponent = v == 0 ? 0 : static_cast<int>(std::floor(std::log10(v)));
        // "##0.0E+0" has three integer placeholders, so 12345 takes the exponent 3 and shows as
        // "12.3E+3". With none, as in ".00E+00", the exponent is one higher and the digits start
        // after the point: ".12E+05".
        const int step = std::max(1, l.intPlaces);
        // with more than one integer placeholder the exponent is a multiple of their count
        exponent = step > 1 ? static_cast<int>(std::floor(double(exponent) / step)) * step : exponent - (l.intPlaces - 1);
        m = fixedText(v == 0 ? 0 : v / std::pow(10.0, exponent), l.fracPlaces);
        // rounding can carry the mantissa into another digit
        const auto dot = m.find('.');
        const std::size_t intLen = dot == std::string::npos ? m.size() : dot;
        // 9.996 under "0.00E+00" rounds to "10.00", one integer digit too many, so the exponent
        // goes from 0 to 1 and the mantissa is made again from 0.9996: "1.00E+01".
        if (v != 0 && static_cast<int>(intLen) > step) {
            exponent += step;
            m = fixedText(v / std::pow(10.0, exponent), l.fracPlaces);
        }
        std::string e = std::to_string(std::abs(exponent));
        while (static_cast<int>(e.size()) < l.expPlaces) e.insert(e.begin(), '0');
        // "E+" writes a plus before an exponent that is not negative, while "E-" writes a sign
        // only for a negative one.
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        d.exponent = "E" + std::string(exponent < 0 ? "-" : (t[l.exp].text == "E+" ? "+" : "")) + e;
        SORONEA_GCC_FALSE_POSITIVE_END
    } else {
        m = fixedText(v, l.fracPlaces);
    }
    const auto dot = m.find('.');
    d.integer = m.substr(0, dot);
    if (dot != std::string::npos) d.fraction = m.substr(dot + 1);
    if (d.integer == "0") d.integer.clear();  // a zero integer part shows only through "0" placeholders
    return d;
}

// What each digit placeholder shows. Integer placeholders take the digits from the
// right, the leftmost takes the rest; fraction placeholders take them from the left.
std::vector<std::string> placeDigits(const NumberLayout& l, const std::vector<Token>& t, const NumberDigits& d) {
    std::vector<std::string> pieces(t.size());
    std::size_t next = d.integer.size();
    int emitted = 0;
    // Builds a piece from right to left. `emitted` counts across all the pieces, so a comma goes
    // in after every third digit wherever the placeholders split them. 1234567 under "#,##0"
    // leaves 5, 6 and 7 in the last three placeholders and "1,234," in the first.
    auto put = [&](std::string& out, char c) {
        if (l.grouping && emitted > 0 && emitted % 3 == 0) out.insert(out.begin(), ',');
        out.insert(out.begin(), c);
        ++emitted;
    };
    for (std::size_t i = l.intEnd; i-- > 0;) {
        if (t[i].kind != Tok::Digit) continue;
        std::string& out = pieces[i];
        if (next > 0) {
            put(out, d.integer[--next]);
            if (i == l.firstIntDigit)
                while (next > 0) put(out, d.integer[--next]);
        } else if (t[i].text == "0") {
            // A padding zero counts for the grouping too: 5 under "0,000" is "0,005".
            put(out, '0');
        } else if (t[i].text == "?") {
            out.insert(out.begin(), ' ');
        }
    }
    const auto lastNonZero = d.fraction.find_last_not_of('0');
    std::size_t k = 0;
    for (std::size_t i = l.intEnd; i < l.fracEnd; ++i) {
        if (t[i].kind != Tok::Digit) continue;
        const char c = k < d.fraction.size() ? d.fraction[k] : '0';
        // Zeros behind the last nonzero digit show only through a "0" placeholder: 1.5 is "1.50"
        // under "0.00#" and "1.5" under "0.##".
        const bool significant = lastNonZero != std::string::npos && k <= lastNonZero;
        if (significant || t[i].text == "0") pieces[i] = std::string(1, c);
        else if (t[i].text == "?") pieces[i] = " ";
        ++k;
    }
    return pieces;
}

std::string formatNumber(const ParsedSection& p, double v, bool withSign) {
    const auto& t = p.tokens;
    std::string sign = withSign && v < 0 ? "-" : "";
    v = std::fabs(v);
    if (!p.hasDigits) return formatWithoutDigits(p, v, sign);
    if (p.fraction) return sign + generalText(v);

    const NumberLayout l = layoutOf(t);
    // Percent and thousands are applied before any digit is cut, so the rounding works on the
    // number as shown: 0.256 under "0%" becomes 25.6 and shows as "26%".
    for (int i = 0; i < l.percent; ++i) v *= 100;
    for (int i = 0; i < l.scale; ++i) v /= 1000;
    const NumberDigits d = digitsOf(l, t, v);
    // A value that rounds to zero drops its minus: -0.004 under "0.00" is "0.00".
    if (!sign.empty() && d.integer.empty() && d.fraction.find_first_not_of('0') == std::string::npos) sign.clear();
    const std::vector<std::string> pieces = placeDigits(l, t, d);

    std::string out = sign;
    for (std::size_t i = 0; i < t.size(); ++i) {
        switch (t[i].kind) {
        case Tok::Literal: out += t[i].text; break;
        case Tok::Digit:
            if (i < l.fracEnd) out += pieces[i];  // the exponent's placeholders are in its text
            break;
        case Tok::Point: out += '.'; break;
        case Tok::Percent: out += '%'; break;
        case Tok::Exp: out += d.exponent; break;
        case Tok::General: out += generalText(v); break;
        // Commas add nothing here: placeDigits has put the separators in, and the scaling is
        // already done.
        default: break;
        }
    }
    return out;
}

// ---- dates ------------------------------------------------------------------

struct Era {
    int year, month, day;
    const char *letter, *abbrev, *name;
};
// Newest first, since formatDate takes the first era that has begun by the date. 1989-01-07 is a
// day too early for the second entry and falls to the third, as its year 64.
constexpr Era kEras[] = {
    {2019, 5, 1, "R", "令", "令和"}, {1989, 1, 8, "H", "平", "平成"}, {1926, 12, 25, "S", "昭", "昭和"},
    {1912, 7, 30, "T", "大", "大正"}, {1868, 9, 8, "M", "明", "明治"},
};

std::string pad(long long v, int width) {
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

std::string formatDate(const ParsedSection& p, double serial) {
    // The upper limit ends just short of the midnight after the last day: 0.99999 of a day is
    // 86399.136 seconds, which still rounds to a time on that day.
    if (serial < 0 || serial > kLastDateSerial + 0.99999) return "########";  // before 1900 or after 9999
    int precision = 0;
    bool twelveHour = false;
    for (const auto& k : p.tokens) {
        if (k.kind == Tok::SubSecond) precision = std::max(precision, k.count);
        if (k.kind == Tok::AmPm) twelveHour = true;
    }
    long long perSecond = 1;
    for (int i = 0; i < precision; ++i) perSecond *= 10;
    const long long perDay = 86400 * perSecond;
    // Rounded once, to the smallest unit shown, before it is split, so that a carry reaches the
    // minutes, the hours and the day. 0.999999 without parts of a second is 86399.91 seconds,
    // rounds to 86400 and becomes day 1 at 0:00:00 instead of a second 60.
    const long long units = std::llround(serial * static_cast<double>(perDay));
    const long long day = units / perDay;
    const long long inDay = units % perDay;
    const long long secs = inDay / perSecond;
    const long long sub = inDay % perSecond;
    const int hour = static_cast<int>(secs / 3600), minute = static_cast<int>(secs / 60 % 60),
              second = static_cast<int>(secs % 60);
    const CivilDate date = civilOfSerialDay(day);
    const int y = static_cast<int>(date.year), m = static_cast<int>(date.month), d = static_cast<int>(date.day);
    const int weekday = static_cast<int>((day + 6) % 7);  // serial 1 counts as a Sunday

    static const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
    static const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* jdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    const Era* era = nullptr;
    for (const Era& e : kEras)
        if (std::tie(y, m, d) >= std::tie(e.year, e.month, e.day)) {
            era = &e;
            break;
        }

    std::string out;
    for (const auto& k : p.tokens) {
        switch (k.kind) {
        case Tok::Literal: out += k.text; break;
        case Tok::Year: out += k.count <= 2 ? pad(y % 100, 2) : pad(y, 4); break;
        case Tok::Month:
            if (k.count <= 2) out += pad(m, k.count);
            else if (k.count == 3) out += std::string(months[m - 1]).substr(0, 3);
            else if (k.count == 4) out += months[m - 1];
            else out += months[m - 1][0];
            break;
        case Tok::Day:
            if (k.count <= 2) out += pad(d, k.count);
            else if (k.count == 3) out += std::string(days[weekday]).substr(0, 3);
            else out += days[weekday];
            break;
        case Tok::JWeekday: out += std::string(jdays[weekday]) + (k.count >= 4 ? "曜日" : ""); break;
        case Tok::Hour: {
            int h = hour;
            // 0 and 12 both show as 12, and 13 as 1.
            if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
            out += pad(h, std::min(k.count, 2));
            break;
        }
        case Tok::Minute: out += pad(minute, std::min(k.count, 2)); break;
        case Tok::Second: out += pad(second, std::min(k.count, 2)); break;
        // Padded to the finest precision in the section, then cut to this token's own count: 45
        // thousandths are "045", which "ss.000" shows as ".045".
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        case Tok::SubSecond: out += "." + pad(sub, precision).substr(0, static_cast<std::size_t>(k.count)); break;
        SORONEA_GCC_FALSE_POSITIVE_END
        case Tok::ElapsedH: out += pad(day * 24 + hour, k.count); break;
        // The whole days count too: a serial of 1.5 is 36 hours, 2160 minutes or 129600 seconds.
        case Tok::ElapsedM: out += pad((day * 24 + hour) * 60 + minute, k.count); break;
        case Tok::ElapsedS: out += pad(units / perSecond, k.count); break;
        case Tok::AmPm: {
            const bool pm = hour >= 12;
            const bool upper = std::isupper(static_cast<unsigned char>(k.text[0]));
            std::string s = k.text.size() == 3 ? (pm ? "P" : "A") : (pm ? "PM" : "AM");
            if (!upper) std::transform(s.begin(), s.end(), s.begin(), lower);
            out += s;
            break;
        }
        case Tok::Era:
            if (era) out += k.count == 1 ? era->letter : k.count == 2 ? era->abbrev : era->name;
            break;
        case Tok::EraYear:
            // An era begins with year 1, so 2024 is 2024 - 2019 + 1 = 6. A date before the oldest
            // era in the table shows its four-digit year.
            out += era ? pad(y - era->year + 1, std::min(k.count, 2)) : pad(y, 4);
            break;
        case Tok::General: out += generalText(serial); break;
        case Tok::Digit: out += k.text == "0" ? "0" : ""; break;
        case Tok::Point: out += '.'; break;
        case Tok::Comma: out += ','; break;
        case Tok::Percent: out += '%'; break;
        default: break;
        }
    }
    return out;
}

std::string formatText(const ParsedSection& p, std::string_view text) {
    std::string out;
    for (const auto& k : p.tokens) {
        if (k.kind == Tok::Literal) out += k.text;
        else if (k.kind == Tok::Text) out += text;
    }
    return out;
}

bool hasTextToken(const ParsedSection& p) {
    return std::any_of(p.tokens.begin(), p.tokens.end(), [](const Token& x) { return x.kind == Tok::Text; });
}

}  // namespace

std::string generalText(double v, int width) {
    if (std::isnan(v)) return "#NUM!";
    if (std::isinf(v)) return "#NUM!";
    if (v == 0) return "0";
    const int signWidth = v < 0 ? 1 : 0;
    const double a = std::fabs(v);
    auto sci = [&] {
        const int expWidth = (a >= 1e100 || a < 1e-99) ? 5 : 4;
        // The 2 is the leading digit and the point. With a width of 11, 1.23456789e15 keeps 11 - 4
        // - 2 = 5 decimals and becomes "1.23457E+15", which fills the 11 characters.
        return scientific(v, std::max(0, width - signWidth - expWidth - 2), true, 2, true);
    };
    // The small factor lets a value that fell just under 0.0001 through rounding error still show
    // as a decimal.
    if (a >= 1e11 || a < 0.0001 * (1 - 1e-12)) return sci();
    const int intLen = a < 1 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
    if (intLen + signWidth > width) return sci();
    // With a width of 11, 1234.56789012 has four integer digits, which leaves 6 after the point:
    // "1234.567890", trimmed to "1234.56789".
    const int decimals = std::max(0, width - signWidth - intLen - 1);
    const std::string s = trimZeros(fixedText(a, decimals));
    if (s == "0") return sci();  // too narrow for any of its digits
    return (v < 0 ? "-" : "") + s;
}

std::string displayText(const Value& value, std::string_view formatCode) {
    switch (value.kind) {
    case ValueKind::Empty: return "";
    case ValueKind::Boolean: return value.number != 0 ? "TRUE" : "FALSE";
    case ValueKind::Error: return std::string(errorTextFromCode(value.errorCode));
    case ValueKind::Text: {
        const auto sections = splitSections(formatCode);
        // The fourth section is the one for text. A lone section is applied to text only if it has
        // an "@", so a plain number format leaves the text as it is.
        if (sections.size() >= 4) return formatText(parseSection(sections[3]), value.text);
        if (sections.size() == 1) {
            const auto p = parseSection(sections[0]);
            if (hasTextToken(p)) return formatText(p, value.text);
        }
        return std::string(value.text);
    }
    case ValueKind::Number:
    case ValueKind::Date: break;
    }
    const double v = value.number;
    if (!std::isfinite(v)) return "#NUM!";
    const auto raw = splitSections(formatCode.empty() ? std::string_view("General") : formatCode);
    std::vector<ParsedSection> sections;
    for (const auto s : raw) sections.push_back(parseSection(s));
    // a trailing text-only section never formats a number
    std::size_t numeric = sections.size();
    // In "0;-0;@" two sections are left for numbers, so a zero uses the first one and not the "@".
    if (numeric >= 2 && hasTextToken(sections[numeric - 1]) && !sections[numeric - 1].hasDigits) --numeric;
    if (numeric == 0) numeric = 1;

    std::size_t chosen = 0;
    bool withSign = true;
    const bool conditional = std::any_of(sections.begin(), sections.begin() + static_cast<long>(numeric),
                                         [](const ParsedSection& p) { return p.condition.has_value(); });
    if (conditional) {
        // `numeric` stands for "none found yet". The first condition that holds wins, then the
        // first section without one: under "[<100]0;0.0" 50 shows as "50" and 250 as "250.0".
        chosen = numeric;
        for (std::size_t i = 0; i < numeric; ++i)
            if (sections[i].condition && sections[i].condition->holds(v)) {
                chosen = i;
                break;
            }
        if (chosen == numeric)
            for (std::size_t i = 0; i < numeric; ++i)
                if (!sections[i].condition) {
                    chosen = i;
                    break;
                }
        if (chosen == numeric) return "########";
        withSign = !sections[chosen].condition;
    } else if (numeric >= 2) {
        if (v < 0) {
            // The section for negatives writes its own sign: -5 under "0;(0)" is "(5)".
            chosen = 1;
            withSign = false;
        } else if (v == 0 && numeric >= 3) {
            chosen = 2;
        }
    }
    const ParsedSection& p = sections[chosen];
    // formatDate gets the value with its sign, so a negative serial comes back as hash marks
    // whichever section was chosen.
    if (p.isDate) return formatDate(p, v);
    const bool onlyGeneral = p.tokens.size() == 1 && p.tokens[0].kind == Tok::General;
    if (value.kind == ValueKind::Date && (onlyGeneral || p.tokens.empty())) {
        // a date whose format shows no date (e.g. read from a text file): the short regional form
        const double frac = v - std::floor(v);
        // 45383 gives "2024/4/1", 0.5 gives "12:00:00" and 45383.5 gives "2024/4/1 12:00".
        return formatDate(parseSection(frac == 0 ? "yyyy/m/d" : (v < 1 ? "h:mm:ss" : "yyyy/m/d h:mm")), v);
    }
    if (onlyGeneral) return withSign ? generalText(v) : generalText(std::fabs(v));
    return formatNumber(p, v, withSign);
}

std::string displayText(const WorkbookData& workbook, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    const Cell* cell = sheet.find(row, col);
    if (!cell) return {};
    // The cell holds only an index into the style table. The entry found there names the number
    // format, and numFmtCode turns that into the code to apply.
    const auto& fmt = workbook.styles.format(cell->format());
    return displayText(workbook.value(*cell), workbook.styles.numFmtCode(fmt.numFmt));
}

}  // namespace soronea::excel
