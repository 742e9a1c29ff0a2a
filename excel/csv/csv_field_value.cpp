#include "excel/csv/csv_field_value.h"

#include <charconv>
#include <cmath>
#include <string>

#include "excel/serial_date.h"

namespace soronea::excel {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Collects characters in a fixed buffer on the stack, or in a string when the capacity asked for
// is above 64. push_back checks no bound, so the capacity given must cover every character pushed
// later. parseNumber passes the length of its text plus one and pushes at most one character for
// each it reads.
class SmallText {
public:
    explicit SmallText(std::size_t capacity) {
        if (capacity > sizeof local_) {
            heap_.reserve(capacity);
            big_ = true;
        }
    }
    void push_back(char c) {
        if (big_) heap_.push_back(c);
        else local_[size_++] = c;
    }
    const char* data() const { return big_ ? heap_.data() : local_; }
    std::size_t size() const { return big_ ? heap_.size() : size_; }

private:
    char local_[64];
    std::size_t size_ = 0;
    bool big_ = false;
    std::string heap_;
};

// Only the plain space is trimmed. A tab or a full-width space stays, and since no parser skips
// it, such a field ends up as text.
std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (x != b[i]) return false;
    }
    return true;
}

// A number as the General format reads it; false when the text is not one.
bool parseNumber(std::string_view s, double& value, CsvFieldStyle& style) {
    style = CsvFieldStyle::General;
    bool negative = false, parens = false, percent = false;
    if (!s.empty() && s.front() == '(' && s.back() == ')') {
        parens = true;
        s = trimSpaces(s.substr(1, s.size() - 2));
    }
    if (!s.empty() && s.back() == '%') {
        percent = true;
        s = trimSpaces(s.substr(0, s.size() - 1));
    }
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // the yen sign of a Japanese system, in its three spellings, before the digits
    bool currency = false;
    // (each begins with one of three bytes: the digits of nearly every number skip the look)
    const char lead = s.empty() ? '\0' : s.front();
    if (lead == '\xC2' || lead == '\xEF' || lead == '\\') {
        for (std::string_view yen :
             {std::string_view("\xC2\xA5"), std::string_view("\xEF\xBF\xA5"), std::string_view("\\")})
            if (s.substr(0, yen.size()) == yen) {
                s.remove_prefix(yen.size());
                currency = true;
                break;
            }
    }
    if (currency && !s.empty() && s.front() == '-' && !negative && !parens) {
        negative = true;
        s.remove_prefix(1);
    }
    if (parens && negative) return false;
    if (s.empty()) return false;

    std::size_t i = 0;
    std::size_t intDigits = 0, groupDigits = 0;
    bool grouped = false;
    while (i < s.size() && (isDigit(s[i]) || s[i] == ',')) {
        if (s[i] == ',') {
            // groups of three digits after a first group of one to three
            if (intDigits == 0 || (grouped ? groupDigits != 3 : groupDigits > 3)) return false;
            grouped = true;
            groupDigits = 0;
        } else {
            ++intDigits;
            ++groupDigits;
        }
        ++i;
    }
    if (grouped && groupDigits != 3) return false;
    std::size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++fracDigits;
            ++i;
        }
    }
    if (intDigits + fracDigits == 0) return false;
    bool exponent = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) return false;
        exponent = true;
    }
    if (i != s.size()) return false;

    // What is left is a number as from_chars reads one, once the thousands separators are
    // out: nearly every number has none and is read where it lies.
    double v = 0;
    auto read = [&v](const char* from, const char* to) {
        const auto [end, ec] = std::from_chars(from, to, v);
        return ec == std::errc() && end == to;
    };
    bool readOk;
    if (!grouped) {
        readOk = read(s.data(), s.data() + s.size());
    } else {
        // a short buffer on the stack, as nearly every number is short
        SmallText clean(s.size() + 1);
        for (const char c : s)
            if (c != ',') clean.push_back(c);
        readOk = read(clean.data(), clean.data() + clean.size());
    }
    if (!readOk || !std::isfinite(v)) return false;
    if (negative || parens) v = -v;
    if (percent) v /= 100;
    value = v;
    if (currency && (percent || exponent)) return false;
    style = currency ? CsvFieldStyle::Currency
            : percent ? CsvFieldStyle::Percent
            : exponent ? CsvFieldStyle::Scientific
            : grouped  ? CsvFieldStyle::Thousands
                       : CsvFieldStyle::General;
    return true;
}

// A whole number, a space and a proper or improper fraction: "12 17/50" is 12.34, as
// the office suite reads it (with a fraction format). A fraction alone ("4/1") is a
// date, read elsewhere.
bool parseMixedFraction(std::string_view s, double& value, CsvFieldStyle& style) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    auto digits = [&](std::size_t& i, std::size_t most, std::uint64_t& out) {
        const std::size_t from = i;
        out = 0;
        while (i < s.size() && isDigit(s[i]) && i - from < most) out = out * 10 + std::uint64_t(s[i++] - '0');
        return i > from && (i == s.size() || !isDigit(s[i]));
    };
    std::size_t i = 0;
    std::uint64_t whole, numerator, denominator;
    if (!digits(i, 15, whole) || i >= s.size() || s[i] != ' ') return false;
    ++i;
    if (!digits(i, 9, numerator) || i >= s.size() || s[i] != '/') return false;
    const std::size_t denominatorAt = ++i;
    if (!digits(i, 9, denominator) || i != s.size() || denominator == 0) return false;
    // one rounding where the numerator over the denominator is exact: 617/50 is the
    // double that "12.34" reads as
    const double over = double(whole) * double(denominator) + double(numerator);
    value = over < 9007199254740992.0 ? over / double(denominator) : double(whole) + double(numerator) / double(denominator);
    if (negative) value = -value;
    style = i - denominatorAt == 1 ? CsvFieldStyle::Fraction : CsvFieldStyle::Fraction2;
    return true;
}

// Reads 1-4 decimal digits.
bool readInt(std::string_view s, std::size_t& i, std::size_t maxDigits, int& out, std::size_t& digits) {
    out = 0;
    digits = 0;
    // A longer run of digits is not refused here: reading stops after maxDigits and the caller's
    // test of the next character fails. In "123:00" the hour is read as 12 and a "3" stands where
    // the colon should be.
    while (i < s.size() && isDigit(s[i]) && digits < maxDigits) {
        out = out * 10 + (s[i] - '0');
        ++i;
        ++digits;
    }
    return digits > 0;
}

// H:MM or H:MM:SS from i to the end; fraction of a day.
bool parseTime(std::string_view s, std::size_t i, double& fraction) {
    int h, m, sec = 0;
    std::size_t d;
    if (!readInt(s, i, 2, h, d)) return false;
    if (i >= s.size() || s[i] != ':') return false;
    ++i;
    if (!readInt(s, i, 2, m, d) || d != 2) return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!readInt(s, i, 2, sec, d) || d != 2) return false;
    }
    // "24:00" is refused as well, so the fraction stays below 1. "13:45:10" is 49510 seconds, and
    // 49510 / 86400 is about 0.573.
    if (i != s.size() || h > 23 || m > 59 || sec > 59) return false;
    fraction = (h * 3600 + m * 60 + sec) / 86400.0;
    return true;
}

// The eras of the Japanese calendar as the office suite reads them: the letter of the
// short form ("R6/4/1"), the name of the long form ("令和6年4月1日") and the year
// before the era's first.
struct Era {
    char letter;
    std::string_view name;
    // Added to the era's year: "R6" is 2018 + 6 = 2024.
    int yearZero;
};
constexpr Era kEras[] = {
    {'M', "\xE6\x98\x8E\xE6\xB2\xBB", 1867},  // 明治
    {'T', "\xE5\xA4\xA7\xE6\xAD\xA3", 1911},  // 大正
    {'S', "\xE6\x98\xAD\xE5\x92\x8C", 1925},  // 昭和
    {'H', "\xE5\xB9\xB3\xE6\x88\x90", 1988},  // 平成
    {'R', "\xE4\xBB\xA4\xE5\x92\x8C", 2018},  // 令和
};
constexpr std::string_view kYear = "\xE5\xB9\xB4", kMonth = "\xE6\x9C\x88", kDay = "\xE6\x97\xA5";
constexpr std::string_view kFirstYear = "\xE5\x85\x83";  // 元, the first year of an era

// Steps past `word` if it stands at i. Otherwise i stays, so the caller can try another word at
// the same place. i may equal s.size() but not exceed it, as substr would throw.
bool take(std::string_view s, std::size_t& i, std::string_view word) {
    if (s.substr(i, word.size()) != word) return false;
    i += word.size();
    return true;
}

// The outputs are written only for a date that exists, so parseDate can go on to its next form
// after a failure.
bool setDate(int y, int mo, int d, double& serial, CsvFieldStyle& style, CsvFieldStyle as) {
    const double day = serialOfDate(y, mo, d);
    if (day < 0) return false;
    serial = day;
    style = as;
    return true;
}

// The long forms: "2026年12月22日", "2026年12月", "12月22日" (this year) and the
// era's "平成31年4月1日", "令和元年5月1日".
bool parseKanjiDate(std::string_view s, int currentYear, double& serial, CsvFieldStyle& style) {
    std::size_t i = 0, digits;
    int y = currentYear, mo, d;
    const Era* era = nullptr;
    for (const Era& e : kEras)
        if (take(s, i, e.name)) era = &e;
    if (era) {
        // 元 replaces the number, so "令和元年5月1日" falls in 1 + 2018 = 2019. A written year 0 is
        // refused.
        if (take(s, i, kFirstYear)) y = 1;
        else if (!readInt(s, i, 2, y, digits) || y == 0) return false;
        if (!take(s, i, kYear)) return false;
        y += era->yearZero;
    } else if (readInt(s, i, 4, y, digits)) {
        if (!take(s, i, kYear)) {
            // no year: the number read was the month
            mo = y;
            y = currentYear;
            if (digits > 2 || !take(s, i, kMonth)) return false;
            if (!readInt(s, i, 2, d, digits) || !take(s, i, kDay) || i != s.size()) return false;
            return setDate(y, mo, d, serial, style, CsvFieldStyle::MonthDay);
        }
        if (digits != 4) return false;
    } else {
        return false;
    }
    if (!readInt(s, i, 2, mo, digits) || !take(s, i, kMonth)) return false;
    if (i == s.size() && !era) return setDate(y, mo, 1, serial, style, CsvFieldStyle::YearMonth);
    if (!readInt(s, i, 2, d, digits) || !take(s, i, kDay) || i != s.size()) return false;
    return setDate(y, mo, d, serial, style, era ? CsvFieldStyle::EraDate : CsvFieldStyle::Date);
}

// The short era form: a letter, the era's year, month and day split by "/", "-" or "."
// ("R6/4/1", "h31.4.1").
bool parseEraDate(std::string_view s, double& serial, CsvFieldStyle& style) {
    if (s.empty()) return false;
    const char letter = s[0] >= 'a' && s[0] <= 'z' ? char(s[0] - 'a' + 'A') : s[0];
    const Era* era = nullptr;
    for (const Era& e : kEras)
        if (e.letter == letter) era = &e;
    if (!era) return false;
    std::size_t i = 1, digits;
    int y, mo, d;
    if (!readInt(s, i, 2, y, digits) || y == 0 || i >= s.size()) return false;
    const char sep = s[i];
    if (sep != '/' && sep != '-' && sep != '.') return false;
    ++i;
    if (!readInt(s, i, 2, mo, digits) || i >= s.size() || s[i] != sep) return false;
    ++i;
    if (!readInt(s, i, 2, d, digits) || i != s.size()) return false;
    return setDate(era->yearZero + y, mo, d, serial, style, CsvFieldStyle::EraDate);
}

bool parseDate(std::string_view s, int currentYear, double& serial, CsvFieldStyle& style) {
    if (parseKanjiDate(s, currentYear, serial, style) || parseEraDate(s, serial, style)) return true;
    std::size_t i = 0;
    int y, mo, d;
    std::size_t yd, md, dd;
    if (!readInt(s, i, 4, y, yd) || (yd != 4 && yd != 2 && yd != 1)) return false;
    if (i >= s.size() || (s[i] != '/' && s[i] != '-')) return false;
    const char sep = s[i++];
    if (!readInt(s, i, 2, mo, md)) return false;
    if (i == s.size()) {
        // two parts: a four-digit year and a month ("2024/4", "1972-4", the first of the
        // month), else a month and a day of this year ("4/1", "12-25")
        if (yd == 4) return setDate(y, mo, 1, serial, style, CsvFieldStyle::YearMonth);
        // Here `y` holds the month and `mo` the day. "24/4" would be month 24, so setDate refuses
        // it.
        return setDate(currentYear, y, mo, serial, style, CsvFieldStyle::MonthDay);
    }
    // A one-digit first number was let through only for the month of "4/1". With three parts it
    // would be the year, and is refused.
    if (yd == 1 || s[i] != sep) return false;
    ++i;
    if (!readInt(s, i, 2, d, dd)) return false;
    // "29/4/1" is 2029 and "30/4/1" is 1930.
    if (yd == 2) y += y < 30 ? 2000 : 1900;
    const double day = serialOfDate(y, mo, d);
    if (day < 0) return false;
    if (i == s.size()) {
        serial = day;
        style = CsvFieldStyle::Date;
        return true;
    }
    if (s[i] != ' ') return false;
    while (i < s.size() && s[i] == ' ') ++i;
    double fraction;
    if (!parseTime(s, i, fraction)) return false;
    serial = day + fraction;
    style = CsvFieldStyle::DateTime;
    return true;
}

// "12時30分" and "12時30分15秒".
bool parseKanjiTime(std::string_view s, double& fraction) {
    constexpr std::string_view kHour = "\xE6\x99\x82", kMinute = "\xE5\x88\x86", kSecond = "\xE7\xA7\x92";
    std::size_t i = 0, digits;
    int h, m, sec = 0;
    if (!readInt(s, i, 2, h, digits) || !take(s, i, kHour)) return false;
    if (!readInt(s, i, 2, m, digits) || !take(s, i, kMinute)) return false;
    // The seconds may be missing, but whatever follows the minutes must be a number with its 秒 and
    // nothing more. Unlike in parseTime, minutes and seconds may have a single digit.
    if (i != s.size() && (!readInt(s, i, 2, sec, digits) || !take(s, i, kSecond) || i != s.size())) return false;
    if (h > 23 || m > 59 || sec > 59) return false;
    fraction = (h * 3600 + m * 60 + sec) / 86400.0;
    return true;
}

}  // namespace

double serialOfDate(int year, int month, int day) {
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1) return -1;
    if (unsigned(day) > daysInMonth(year, unsigned(month))) return -1;
    return serialOfCivil(year, unsigned(month), unsigned(day));
}

CsvFieldValue classifyCsvField(std::string_view text, int currentYear) {
    CsvFieldValue v;
    const std::string_view s = trimSpaces(text);
    if (s.empty()) return v;
    if (equalsIgnoreCase(s, "TRUE") || equalsIgnoreCase(s, "FALSE")) {
        v.kind = ValueKind::Boolean;
        v.number = (s[0] == 't' || s[0] == 'T') ? 1 : 0;
        return v;
    }
    // Past TRUE and FALSE, a field that begins with a letter is a value only as an era
    // date ("R6/4/1"), a digit after the letter: the rest of a text's letters need no
    // parser to try them, and most texts start with one.
    const auto first = static_cast<unsigned char>(s[0]);
    if (((first | 0x20) >= 'a' && (first | 0x20) <= 'z') && !(s.size() > 1 && isDigit(s[1]))) return v;
    if (s[0] == '#') {
        std::string upper(s);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (const auto code = errorCodeFromText(upper)) {
            v.kind = ValueKind::Error;
            v.error = code;
            return v;
        }
        return v;
    }
    if (parseNumber(s, v.number, v.style) || parseMixedFraction(s, v.number, v.style)) {
        v.kind = ValueKind::Number;
        return v;
    }
    if (parseDate(s, currentYear, v.number, v.style)) {
        v.kind = ValueKind::Date;
        return v;
    }
    double fraction;
    if (parseTime(s, 0, fraction) || parseKanjiTime(s, fraction)) {
        v.kind = ValueKind::Date;
        v.number = fraction;
        v.style = CsvFieldStyle::Time;
        return v;
    }
    v.number = 0;
    v.style = CsvFieldStyle::General;
    return v;
}

}  // namespace soronea::excel
