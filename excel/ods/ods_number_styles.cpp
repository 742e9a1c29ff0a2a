/*
 * Turns one number style element into a format code by walking its children in order and appending
 * a piece of code for each. Small helpers shape the pieces: digits lays out the placeholders,
 * literal quotes text, and count bounds the digit counts. A colour is held back until the walk is
 * over because it must open the code, and the styles named by style:map are gathered beside it.
 * The helpers share the parser's position, so a child's attributes must be read before its text is
 * read or it is skipped.
 */
#include "excel/ods/ods_number_styles.h"

#include <algorithm>

#include "excel/gcc_false_positive.h"
#include "excel/ods/ods_styles.h"
#include "excel/ods/ods_values.h"

namespace soronea::excel::ods {
namespace {

using Event = PullParser::Event;

// Gathers the element's own text and drops that of nested elements. It returns with the element's
// end already read, so the caller must not skip the element again.
std::string textOf(PullParser& p) {
    std::string out;
    const std::size_t depth = p.depth();
    for (;;) {
        const Event e = p.next();
        if (e == Event::Text) out += p.text();
        else if (e == Event::Start) p.skip();
        else if (e == Event::End && p.depth() < depth) break;
        else if (e == Event::Eof) p.fail("unexpected end of document");
        if (out.size() > 1024) p.fail("number style text too long");
    }
    return out;
}

// A literal in a code: characters that stand for themselves bare, the rest quoted.
std::string literal(const std::string& text) {
    if (text.empty()) return text;
    // A single character outside this set puts the whole text in quotes: "-" stays bare, " kg" is
    // quoted with its space.
    if (std::all_of(text.begin(), text.end(), [](char c) { return std::string_view(" -/():$%,.+").find(c) != std::string_view::npos; }))
        return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

unsigned count(PullParser& p, std::string_view attr, unsigned otherwise) {
    const auto v = parseNumber(p.attr(attr));
    // A missing, unreadable or negative value gives the fallback. The cap of 30 is applied before
    // the cast, so a huge number neither overflows it nor makes a huge code.
    return v && *v >= 0 ? static_cast<unsigned>(std::min(*v, 30.0)) : otherwise;
}

std::string digits(PullParser& p) {
    const unsigned decimals = count(p, "number:decimal-places", 0);
    // Held to decimals, so the subtraction that counts the optional places cannot wrap below zero.
    const unsigned minDecimals = std::min(count(p, "number:min-decimal-places", decimals), decimals);
    const unsigned integers = count(p, "number:min-integer-digits", 0);
    std::string out;
    if (p.attr("number:grouping") == "true") {
        // With grouping, one integer digit, two decimals and a minimum of one, the result is
        // "#,##0.0#".
        out = integers == 0 ? "#,###" : "#,##";
        if (integers != 0) out.append(integers - 1, '0').push_back('0');
    } else {
        out = integers == 0 ? std::string("#") : std::string(integers, '0');
    }
    if (decimals > 0) out.append(1, '.').append(minDecimals, '0').append(decimals - minDecimals, '#');
    return out;
}

// Only these eight exact colours have a name here; another gives an empty view, and the code then
// carries no colour.
std::string_view colorName(Rgb c) {
    switch (c) {
    case rgb(255, 0, 0): return "[Red]";
    case rgb(0, 0, 255): return "[Blue]";
    case rgb(0, 255, 0): return "[Green]";
    case rgb(0, 0, 0): return "[Black]";
    case rgb(255, 255, 255): return "[White]";
    case rgb(255, 255, 0): return "[Yellow]";
    case rgb(255, 0, 255): return "[Magenta]";
    case rgb(0, 255, 255): return "[Cyan]";
    default: return {};
    }
}

}  // namespace

bool isNumberStyle(std::string_view name) {
    return name.starts_with("number:") && name.ends_with("-style");
}

// The parser must stand on the style's start tag: its name and attributes are read before
// nextChild moves on.
NumberStyle readNumberStyle(PullParser& p) {
    NumberStyle out;
    std::string color;
    const bool time = p.name() == "number:time-style";
    const bool elapsed = p.attr("number:truncate-on-overflow") == "false";
    const std::size_t depth = p.depth();
    while (p.nextChild(depth)) {
        const std::string_view n = p.name();
        const bool isLong = p.attr("number:style") == "long";
        std::string& c = out.code;
        if (n == "number:number") {
            // Without decimal places the number is shown with as many as it needs: the
            // office suite writes its General format so.
            const bool general = p.attr("number:decimal-places").empty() && p.attr("number:grouping") != "true";
            SORONEA_GCC_FALSE_POSITIVE_BEGIN
            c += general ? std::string("General") : digits(p);
            SORONEA_GCC_FALSE_POSITIVE_END
        } else if (n == "number:scientific-number") {
            // Two decimals, one integer digit and the default exponent give "0.00E+00".
            c += digits(p) + "E+" + std::string(std::max(1u, count(p, "number:min-exponent-digits", 2)), '0');
        } else if (n == "number:fraction") {
            const unsigned integers = count(p, "number:min-integer-digits", 0);
            // At least one '?' is kept on each side. A fixed denominator of 8 gives "?/8", or "#
            // ?/8" when integer digits are asked for.
            const std::string num(std::max(1u, count(p, "number:min-numerator-digits", 1)), '?');
            const std::string_view value = p.attr("number:denominator-value");
            const std::string den = value.empty() ? std::string(std::max(1u, count(p, "number:min-denominator-digits", 1)), '?') : std::string(value);
            c += (integers ? "# " : "") + num + "/" + den;
        } else if (n == "number:text") {
            c += literal(textOf(p));
            // textOf has already consumed this child, so the skip at the loop's end must not run;
            // the currency symbol does the same.
            continue;
        } else if (n == "number:text-content") {
            c += "@";
        } else if (n == "number:currency-symbol") {
            c += "[$" + textOf(p) + "]";
            continue;
        } else if (n == "number:year") {
            c += isLong ? "yyyy" : "yy";
        } else if (n == "number:month") {
            c += p.attr("number:textual") == "true" ? (isLong ? "mmmm" : "mmm") : (isLong ? "mm" : "m");
        } else if (n == "number:day") {
            c += isLong ? "dd" : "d";
        } else if (n == "number:day-of-week") {
            c += isLong ? "dddd" : "ddd";
        } else if (n == "number:hours") {
            // Brackets make the hours run on past 24. They need both a time style and
            // truncate-on-overflow written as "false".
            c += time && elapsed ? (isLong ? "[hh]" : "[h]") : (isLong ? "hh" : "h");
        } else if (n == "number:minutes") {
            // Minutes and months share the letter m, so a reader of the code tells them apart by
            // the codes around them.
            c += isLong ? "mm" : "m";
        } else if (n == "number:seconds") {
            c += isLong ? "ss" : "s";
            if (const unsigned d = count(p, "number:decimal-places", 0)) c += "." + std::string(d, '0');
        } else if (n == "number:am-pm") {
            c += "AM/PM";
        } else if (n == "number:boolean") {
            // The sections are for positive, negative and zero, so only zero shows FALSE.
            c += "\"TRUE\";\"TRUE\";\"FALSE\"";
        } else if (n == "style:text-properties") {
            if (const auto rgbColor = parseColor(p.attr("fo:color"))) color = colorName(*rgbColor);
        } else if (n == "style:map") {
            // Only the target's name is kept, not the map's condition, and at most three of them.
            if (const std::string_view to = p.attr("style:apply-style-name"); !to.empty() && out.maps.size() < 3)
                out.maps.emplace_back(to);
        }
        p.skip();
    }
    // Put in front only now, as the text properties may stand anywhere among the children: "[Red]"
    // and "0.00" give "[Red]0.00".
    out.code = color + out.code;
    return out;
}

}  // namespace soronea::excel::ods
