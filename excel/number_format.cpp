/*
 * Turns the text of a number format code into tokens that can be used to lay out a value.
 * splitSections cuts a whole code at its semicolons, and parseSection reads one such piece in a
 * single left-to-right pass, then makes a second pass to tell minutes from months. The two must
 * agree on what quotes, brackets and escapes hide, or a piece would be cut in the middle of
 * something the parser treats as one unit. Condition::holds tests a value against a bracketed
 * comparison that parseSection stored.
 */
#include "excel/number_format.h"

#include <algorithm>
#include <cctype>

namespace soronea::excel::numfmt {
namespace {

// The cast matters: std::tolower is undefined for a negative char, which a byte of a UTF-8
// sequence can be.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// `at` must not be past the end of `s`, since the subtraction is unsigned and would wrap.
bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view word) {
    if (s.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(s[at + i]) != lower(word[i])) return false;
    return true;
}

// Relies on the declaration order of Tok. AmPm is left out so that the minute search in
// parseSection looks through it: in "h AM/PM mm" the hour is still found.
bool isDateTok(Tok t) { return t >= Tok::Year && t != Tok::AmPm; }

}  // namespace

// Expects one section, already cut out. The order of the branches decides what a letter means, and
// bad input does not stop the parse: an unclosed quote or bracket runs to the end, and a trailing
// backslash is dropped. Token texts are copies, so `s` need not outlive the call.
Section parseSection(std::string_view s) {
    Section p;
    auto& t = p.tokens;
    bool point = false;  // a later '.' is a literal
    // Joins neighbouring literal text into one token.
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
            if ((f == 'h' || f == 'm' || f == 's') && inner.find_first_not_of(inner[0]) == std::string_view::npos) {
                t.push_back({f == 'h' ? Tok::ElapsedH : f == 'm' ? Tok::ElapsedM : Tok::ElapsedS, {},
                             static_cast<int>(inner.size())});
            } else if (inner[0] == '$') {
                // Keeps only the text between the dollar sign and the dash: "[$€-407]" gives "€",
                // and "[$USD]", having no dash, gives "USD".
                const auto dash = inner.find('-');
                literal(std::string(inner.substr(1, dash == std::string_view::npos ? inner.npos : dash - 1)));
            } else if (f == '<' || f == '>' || f == '=') {
                // "[>=100]" gives op ">=" and value 100. If no number follows, std::stod throws
                // and the section keeps the condition it had, if any; a later valid one replaces
                // an earlier.
                Condition cond;
                std::size_t k = 0;
                while (k < inner.size() && (inner[k] == '<' || inner[k] == '>' || inner[k] == '=')) ++k;
                cond.op = std::string(inner.substr(0, k));
                try {
                    cond.value = std::stod(std::string(inner.substr(k)));
                    p.condition = cond;
                } catch (...) {
                }
            }
            // colours ([Red], [Color10]) and other codes are not shown
        } else if (startsWithNoCase(s, i, "general")) {
            // Tested before the single letters, or its "g" would be taken for an era.
            t.push_back({Tok::General, {}});
            i += 6;
        } else if (c == '0' || c == '#' || c == '?') {
            t.push_back({Tok::Digit, std::string(1, c)});
            p.hasDigits = true;
        } else if (c == '.') {
            // In "ss.000" the point and zeros become one SubSecond of count 3. All the zeros are
            // consumed, even past the cap of 3, so they neither become Digit tokens nor set
            // hasDigits.
            const bool afterSeconds = !t.empty() && (t.back().kind == Tok::Second || t.back().kind == Tok::ElapsedS);
            if (afterSeconds && i + 1 < s.size() && s[i + 1] == '0') {
                std::size_t n = 0;
                while (i + 1 + n < s.size() && s[i + 1 + n] == '0') ++n;
                t.push_back({Tok::SubSecond, {}, static_cast<int>(std::min<std::size_t>(n, 3))});
                i += n;
            } else if (!point) {
                t.push_back({Tok::Point, {}});
                point = true;
            } else {
                literal(".");
            }
        } else if (c == ',') {
            t.push_back({Tok::Comma, {}});
        } else if (c == '%') {
            t.push_back({Tok::Percent, {}});
        } else if (l == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            // Only an "e" with a sign is an exponent; a bare one falls through to the era year
            // below.
            t.push_back({Tok::Exp, std::string("E") + s[i + 1]});
            ++i;
        } else if (c == '@') {
            t.push_back({Tok::Text, {}});
        } else if (c == '/' && p.hasDigits && i + 1 < s.size() && (s[i + 1] == '?' || s[i + 1] == '#' ||
                                                                   std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            // Needs an earlier digit placeholder, so the slash in "d/m" stays a plain literal
            // while "# ?/?" is a fraction.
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
            // One or two "a" are ordinary text; three or more make a weekday.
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
        // The nearest date tokens on both sides decide, with literals skipped. In "yyyy-mm h:mm"
        // the first "mm" sits between a year and an hour and stays a month; the second follows an
        // hour and becomes minutes. Three or more letters are not reconsidered.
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

// parseSection stores any run of the three comparison signs as op, so one such as "=>" can arrive
// here; it matches no value.
bool Condition::holds(double v) const {
    if (op == "<") return v < value;
    if (op == ">") return v > value;
    if (op == "=") return v == value;
    if (op == "<=") return v <= value;
    if (op == ">=") return v >= value;
    if (op == "<>") return v != value;
    return false;
}

bool Section::has(Tok kind) const {
    return std::any_of(tokens.begin(), tokens.end(), [&](const Token& x) { return x.kind == kind; });
}

// The views point into `code`, which must outlive them. There is at least one piece, and empty
// ones are kept: "0;" gives "0" and "".
std::vector<std::string_view> splitSections(std::string_view code) {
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
            // Skips the character that belongs to the escape, padding or fill, so the semicolon in
            // "\;" does not split.
            ++i;
        } else if (c == ';') {
            out.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(code.substr(start));
    return out;
}

}  // namespace soronea::excel::numfmt
