/*
 * Turns a cell value and a number format code into the text a grid shows. The code is split into
 * sections, one is chosen by the value's kind, sign or a condition, and its parsed tokens drive a
 * date, number or text renderer that appends token by token. Numbers go through three steps that
 * must keep their order: the layout counts placeholders and scaling, the scaled magnitude becomes
 * digit strings, and those are dealt out to the placeholders. The sign is handled apart from the
 * digits, so the digit helpers expect values of zero or more. No state is kept between calls.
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
#include "excel/number_format.h"
#include "excel/serial_date.h"

namespace soronea::excel {
namespace {

// The cast matters because std::tolower is undefined for a negative char other than EOF, which
// bytes above 0x7F can be.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

using numfmt::parseSection;
using numfmt::splitSections;
using numfmt::Tok;
using numfmt::Token;
using numfmt::Section;

// ---- General ----------------------------------------------------------------

std::string trimZeros(std::string s) {
    // Without a point the zeros are significant: "100" must stay "100", while "1.500" becomes
    // "1.5" and "2.000" becomes "2".
    if (s.find('.') == std::string::npos) return s;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Lets printf round the mantissa, then rebuilds the exponent, because printf fixes its sign and
// minimum width. With 2 decimals, trimming, 2 exponent digits and a plus sign, 120000 goes from
// "1.20E+05" to "1.2E+05".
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
    // One digit before the point and 14 after it make the 15 significant digits. Binary noise is
    // rounded away here, before the decimal rounding: 1.005 gives the digits 100500000000000,
    // whose fourth digit is a true 5.
    std::snprintf(buf, sizeof buf, "%.14e", a);
    std::string digits;
    const char* e = buf;
    for (; *e && *e != 'e'; ++e)
        if (std::isdigit(static_cast<unsigned char>(*e))) digits += *e;
    // The exponent counts from the first digit, so 123.4 (e+02) has 3 digits before the point.
    // Zero or a negative result means the number starts after the point, with that many zeros in
    // front.
    int pointPos = std::atoi(e + 1) + 1;  // digits before the point
    SORONEA_GCC_FALSE_POSITIVE_BEGIN
    if (a == 0) pointPos = 1, digits = "0";
    SORONEA_GCC_FALSE_POSITIVE_END
    const int keep = pointPos + places;
    std::string d = digits;
    // The first digit lies more than one place beyond the last shown decimal, so it can't round up
    // to anything: 0.0004 with 2 places has a point position of -3 and keeps -1 digits.
    if (keep < 0) {
        d.clear();
    } else if (keep < static_cast<int>(d.size())) {
        // When no digit is kept this still looks at the first one: 0.006 with 2 places drops the
        // 6, rounds up to a lone 1 and ends as "0.01".
        const bool up = d[static_cast<std::size_t>(keep)] >= '5';
        d.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && d[static_cast<std::size_t>(i)] == '9'; --i) d[static_cast<std::size_t>(i)] = '0';
            if (i >= 0) {
                ++d[static_cast<std::size_t>(i)];
            } else {
                // The carry ran through all kept digits, so the number gains a digit and the point
                // moves right: 9.996 with 2 places goes from 999 to 1000 and reads "10.00".
                d.insert(d.begin(), '1');
                ++pointPos;
            }
        }
    } else {
        // More digits are wanted than the 15 available, so zeros fill the rest, as for the last
        // digit of 1e15.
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
std::string formatWithoutDigits(const Section& p, double v, const std::string& sign) {
    // The caller passes the magnitude and the sign separately. The sign is written only where the
    // number itself appears, so a section of plain literals shows the same text for -5 as for 5.
    const auto& t = p.tokens;
    if (p.has(Tok::Text)) return sign + generalText(v);  // a text format shows a number as it is
    std::string out;
    for (const auto& k : t) {
        if (k.kind == Tok::Literal) out += k.text;
        else if (k.kind == Tok::General) out += generalText(v);
        else if (k.kind == Tok::Percent) out += '%';
    }
    return p.has(Tok::General) ? sign + out : out;
}

// Where a number format's placeholders stand: integer digits before the point (or the
// exponent), fraction digits after it, exponent digits after the E.
struct NumberLayout {
    std::size_t exp = 0, intEnd = 0, fracEnd = 0;  // token positions; exp == size: none
    std::size_t firstIntDigit = 0, lastIntDigit = 0;
    int intPlaces = 0, fracPlaces = 0, expPlaces = 0;
    bool grouping = false;  // a comma between integer placeholders
    int scale = 0;          // commas after them: thousands divided away
    int percent = 0;
};

// Works in three passes, since counting digits needs the borders of the integer and fraction
// parts, and judging commas needs the first and last integer placeholder. "#,##0.00" gives 4
// integer places, 2 fraction places and grouping; "0,," gives 1 integer place and a scale of 2.
NumberLayout layoutOf(const std::vector<Token>& t) {
    NumberLayout l;
    std::size_t point = t.size();
    l.exp = t.size();
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Only the first point ahead of the exponent splits the number; later points are still
        // printed but don't move the border.
        if (t[i].kind == Tok::Point && point == t.size() && l.exp == t.size()) point = i;
        if (t[i].kind == Tok::Exp && l.exp == t.size()) l.exp = i;
    }
    l.intEnd = std::min(point, l.exp);
    l.fracEnd = l.exp;
    // The token count stands for "no integer placeholder", which also makes the grouping test
    // below fail when there is none.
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

// Expects a value of zero or more with percent and thousands already applied, as log10 has no
// result for negatives. The fraction gets exactly as many digits as the layout has fraction
// placeholders.
NumberDigits digitsOf(const NumberLayout& l, const std::vector<Token>& t, double v) {
    NumberDigits d;
    std::string m;
    if (l.exp != t.size()) {
        int exponent = v == 0 ? 0 : static_cast<int>(std::floor(std::log10(v)));
        // For "##0.0E+0" the step is 3: 12345 has exponent 4, which floors to 3, giving "12.3" and
        // "E+3". Flooring also holds for small values: exponent -4 becomes -6, so the mantissa
        // stays at 1 or more.
        const int step = std::max(1, l.intPlaces);
        // with more than one integer placeholder the exponent is a multiple of their count
        exponent = step > 1 ? static_cast<int>(std::floor(double(exponent) / step)) * step : exponent - (l.intPlaces - 1);
        m = fixedText(v == 0 ? 0 : v / std::pow(10.0, exponent), l.fracPlaces);
        // rounding can carry the mantissa into another digit
        const auto dot = m.find('.');
        const std::size_t intLen = dot == std::string::npos ? m.size() : dot;
        // With "0.0E+00", 9.99 first rounds to "10.0", one digit too wide. Raising the exponent by
        // a step and formatting again from the unrounded value gives "1.0" and "E+01".
        if (v != 0 && static_cast<int>(intLen) > step) {
            exponent += step;
            m = fixedText(v / std::pow(10.0, exponent), l.fracPlaces);
        }
        std::string e = std::to_string(std::abs(exponent));
        while (static_cast<int>(e.size()) < l.expPlaces) e.insert(e.begin(), '0');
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
    auto put = [&](std::string& out, char c) {
        // Padding zeros count as emitted digits too, so 5 in "0,000" reads "0,005". The comma goes
        // into the piece of the digit to its left; blanks from "?" are not counted.
        if (l.grouping && emitted > 0 && emitted % 3 == 0) out.insert(out.begin(), ',');
        out.insert(out.begin(), c);
        ++emitted;
    };
    for (std::size_t i = l.intEnd; i-- > 0;) {
        if (t[i].kind != Tok::Digit) continue;
        std::string& out = pieces[i];
        // Once the digits run out, "0" pads with a zero, "?" with a space, and "#" leaves its
        // piece empty.
        if (next > 0) {
            put(out, d.integer[--next]);
            if (i == l.firstIntDigit)
                while (next > 0) put(out, d.integer[--next]);
        } else if (t[i].text == "0") {
            put(out, '0');
        } else if (t[i].text == "?") {
            out.insert(out.begin(), ' ');
        }
    }
    // Zeros after the last nonzero decimal are optional, while zeros before it must show. With
    // "0.0##", 1.5 has the fraction "500" and shows "1.5", but 1.05 keeps its inner zero.
    const auto lastNonZero = d.fraction.find_last_not_of('0');
    std::size_t k = 0;
    for (std::size_t i = l.intEnd; i < l.fracEnd; ++i) {
        if (t[i].kind != Tok::Digit) continue;
        const char c = k < d.fraction.size() ? d.fraction[k] : '0';
        const bool significant = lastNonZero != std::string::npos && k <= lastNonZero;
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        if (significant || t[i].text == "0") pieces[i] = std::string(1, c);
        else if (t[i].text == "?") pieces[i] = " ";
        SORONEA_GCC_FALSE_POSITIVE_END
        ++k;
    }
    return pieces;
}

std::string formatNumber(const Section& p, double v, bool withSign) {
    const auto& t = p.tokens;
    // The sign is taken before the magnitude replaces the value. A caller whose section expresses
    // negativity itself passes false to suppress it.
    std::string sign = withSign && v < 0 ? "-" : "";
    v = std::fabs(v);
    if (!p.hasDigits) return formatWithoutDigits(p, v, sign);
    // A fraction format is shown as General.
    if (p.fraction) return sign + generalText(v);

    const NumberLayout l = layoutOf(t);
    // Scaling comes before any rounding, so the decimals apply to the shown number: 0.256 in
    // "0.0%" becomes 25.6, and 1234567 in "0.0,"-style scaling would be divided before its digits
    // are cut.
    for (int i = 0; i < l.percent; ++i) v *= 100;
    for (int i = 0; i < l.scale; ++i) v /= 1000;
    const NumberDigits d = digitsOf(l, t, v);
    // A value that rounds to nothing loses its minus: -0.001 in "0.00" shows "0.00", not "-0.00".
    // This must look at the rounded digits, as the value itself is not zero.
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
        // Comma tokens end here and print nothing, because grouping commas are already inside the
        // pieces and scaling commas have been applied.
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
// Must stay ordered from newest to oldest, since the lookup takes the first era that starts on or
// before the date. Dates before the last entry have no era.
constexpr Era kEras[] = {
    {2019, 5, 1, "R", "令", "令和"}, {1989, 1, 8, "H", "平", "平成"}, {1926, 12, 25, "S", "昭", "昭和"},
    {1912, 7, 30, "T", "大", "大正"}, {1868, 9, 8, "M", "明", "明治"},
};

// Pads only; a longer number is kept whole, which elapsed hours such as 123 with width 2 rely on.
std::string pad(long long v, int width) {
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

std::string formatDate(const Section& p, double serial) {
    // The margin keeps rounding inside the last day: 0.99999 of a day is 86399.136 seconds, which
    // rounds to 86399, not to the next midnight.
    if (serial < 0 || serial > kLastDateSerial + 0.99999) return "########";  // before 1900 or after 9999
    int precision = 0;
    bool twelveHour = false;
    // These need a pass of their own, because an AM/PM mark may follow the hour it affects and the
    // finest subsecond token decides how the whole serial is rounded.
    for (const auto& k : p.tokens) {
        if (k.kind == Tok::SubSecond) precision = std::max(precision, k.count);
        if (k.kind == Tok::AmPm) twelveHour = true;
    }
    long long perSecond = 1;
    for (int i = 0; i < precision; ++i) perSecond *= 10;
    const long long perDay = 86400 * perSecond;
    // Rounds once, in the smallest unit shown, and derives all fields from that integer, so a
    // carry reaches the minutes, hours and date. A serial of 0.999999 is 86399.91 seconds and
    // becomes day 1 at 0:00:00, never second 60.
    const long long units = std::llround(serial * static_cast<double>(perDay));
    const long long day = units / perDay;
    const long long inDay = units % perDay;
    const long long secs = inDay / perSecond;
    const long long sub = inDay % perSecond;
    const int hour = static_cast<int>(secs / 3600), minute = static_cast<int>(secs / 60 % 60),
              second = static_cast<int>(secs % 60);
    const CivilDate date = civilOfSerialDay(day);
    const int y = static_cast<int>(date.year), m = static_cast<int>(date.month), d = static_cast<int>(date.day);
    // Day 61, which is 1 March 1900 in this date system, gives 67 % 7 = 4, a Thursday.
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
            // Hours 0 and 12 both read 12, and 13 reads 1.
            if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
            out += pad(h, std::min(k.count, 2));
            break;
        }
        case Tok::Minute: out += pad(minute, std::min(k.count, 2)); break;
        case Tok::Second: out += pad(second, std::min(k.count, 2)); break;
        // The remainder is padded to the full precision first, then cut to this token's own
        // length, so a shorter token truncates: 45 thousandths is "045", and a one-digit token
        // shows ".0".
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        case Tok::SubSecond: out += "." + pad(sub, precision).substr(0, static_cast<std::size_t>(k.count)); break;
        SORONEA_GCC_FALSE_POSITIVE_END
        case Tok::ElapsedH: out += pad(day * 24 + hour, k.count); break;
        // Elapsed tokens count from serial 0 instead of wrapping: serial 1.5 is 36 hours, 2160
        // minutes or 129600 seconds.
        case Tok::ElapsedM: out += pad((day * 24 + hour) * 60 + minute, k.count); break;
        case Tok::ElapsedS: out += pad(units / perSecond, k.count); break;
        case Tok::AmPm: {
            const bool pm = hour >= 12;
            const bool upper = std::isupper(static_cast<unsigned char>(k.text[0]));
            // A three-character token such as "A/P" selects single letters, others the two-letter
            // form; the case follows the token's first character.
            std::string s = k.text.size() == 3 ? (pm ? "P" : "A") : (pm ? "PM" : "AM");
            if (!upper) std::transform(s.begin(), s.end(), s.begin(), lower);
            out += s;
            break;
        }
        case Tok::Era:
            if (era) out += k.count == 1 ? era->letter : k.count == 2 ? era->abbrev : era->name;
            break;
        case Tok::EraYear:
            // An era's first year is 1, so 2019-05-01 gives 1 and 2019-04-30, still in the
            // previous era, gives 31. Without an era the full calendar year stands in.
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

std::string formatText(const Section& p, std::string_view text) {
    std::string out;
    for (const auto& k : p.tokens) {
        if (k.kind == Tok::Literal) out += k.text;
        else if (k.kind == Tok::Text) out += text;
    }
    return out;
}

}  // namespace

// Picks the most decimals that fit the width, then trims zeros. 12345.678 in width 8 leaves 8 - 5
// - 1 = 2 decimals and shows "12345.68".
std::string generalText(double v, int width) {
    if (std::isnan(v)) return "#NUM!";
    if (std::isinf(v)) return "#NUM!";
    if (v == 0) return "0";
    const int signWidth = v < 0 ? 1 : 0;
    const double a = std::fabs(v);
    auto sci = [&] {
        // Counts the E, the sign and two or three exponent digits. The further 2 taken off below
        // are the leading digit and the point, so width 11 leaves 5 decimals, as in "1.23457E+11".
        const int expWidth = (a >= 1e100 || a < 1e-99) ? 5 : 4;
        return scientific(v, std::max(0, width - signWidth - expWidth - 2), true, 2, true);
    };
    // The small tolerance keeps a value a hair below 0.0001 from calculation in decimal form.
    if (a >= 1e11 || a < 0.0001 * (1 - 1e-12)) return sci();
    const int intLen = a < 1 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
    // The minus takes a column too: -12345678901 needs 12, so it shows as "-1.2346E+10" in width
    // 11.
    if (intLen + signWidth > width) return sci();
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
        // The fourth section is the one for text. A lone section applies only if it has a text
        // placeholder; with two or three sections the text shows unchanged.
        if (sections.size() >= 4) return formatText(parseSection(sections[3]), value.text);
        if (sections.size() == 1) {
            const auto p = parseSection(sections[0]);
            if (p.has(Tok::Text)) return formatText(p, value.text);
        }
        return std::string(value.text);
    }
    case ValueKind::Number:
    case ValueKind::Date: break;
    }
    const double v = value.number;
    if (!std::isfinite(v)) return "#NUM!";
    const auto raw = splitSections(formatCode.empty() ? std::string_view("General") : formatCode);
    std::vector<Section> sections;
    for (const auto s : raw) sections.push_back(parseSection(s));
    // a trailing text-only section never formats a number
    std::size_t numeric = sections.size();
    // Leaving it out keeps the sign rules right: in "0;@" only one numeric section remains, so -5
    // uses "0" with its minus instead of the text section.
    if (numeric >= 2 && sections[numeric - 1].has(Tok::Text) && !sections[numeric - 1].hasDigits) --numeric;
    if (numeric == 0) numeric = 1;

    std::size_t chosen = 0;
    bool withSign = true;
    const bool conditional = std::any_of(sections.begin(), sections.begin() + static_cast<long>(numeric),
                                         [](const Section& p) { return p.condition.has_value(); });
    if (conditional) {
        // The numeric count means "none chosen yet". The first condition that holds wins, then the
        // first section without a condition; if neither exists the cell fills with hashes.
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
        // A section picked by its condition shows the magnitude alone, while the unconditional
        // fallback keeps the minus.
        withSign = !sections[chosen].condition;
    } else if (numeric >= 2) {
        if (v < 0) {
            chosen = 1;
            // The negative section supplies its own marking, so -5 in "0;(0)" reads "(5)". Zero
            // uses the first section unless there is a third.
            withSign = false;
        } else if (v == 0 && numeric >= 3) {
            chosen = 2;
        }
    }
    const Section& p = sections[chosen];
    if (p.isDate) return formatDate(p, v);
    const bool onlyGeneral = p.tokens.size() == 1 && p.tokens[0].kind == Tok::General;
    if (value.kind == ValueKind::Date && (onlyGeneral || p.tokens.empty())) {
        // a date whose format shows no date (e.g. read from a text file): the short regional form
        const double frac = v - std::floor(v);
        // Serial 45000 shows "2023/3/15", 45000.5 adds "12:00", and 0.5, with no whole day, shows
        // only the time "12:00:00".
        return formatDate(parseSection(frac == 0 ? "yyyy/m/d" : (v < 1 ? "h:mm:ss" : "yyyy/m/d h:mm")), v);
    }
    if (onlyGeneral) return withSign ? generalText(v) : generalText(std::fabs(v));
    return formatNumber(p, v, withSign);
}

std::string displayText(const WorkbookData& workbook, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    const Cell* cell = sheet.find(row, col);
    // A position without a stored cell shows as empty text, before any style is looked up.
    if (!cell) return {};
    const auto& fmt = workbook.styles.format(cell->format());
    return displayText(workbook.value(*cell), workbook.styles.numFmtCode(fmt.numFmt));
}

}  // namespace soronea::excel
