/*
 * Reads the attribute values of cells: numbers, dates, durations and repeat counts. The three
 * parsers of values trim the text, consume it from the front and return nullopt when it does not
 * fit the form, while parseRepeat() has an answer for every input. Dates and durations both end up
 * in days, the time of day being a fraction of 86400 seconds. The small helpers take the view by
 * reference and shorten it only on success, so the order of the calls is the grammar.
 */
#include "excel/ods/ods_values.h"

#include <charconv>
#include <cmath>
#include <string>

#include "excel/serial_date.h"

namespace soronea::excel::ods {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// minCount is a floor, not a width: further digits are taken too. The cap of 12 keeps the value
// below 10^12, far inside int64. out is written even on failure, so callers may pass an
// uninitialised variable.
bool digits(std::string_view& s, std::size_t minCount, std::int64_t& out) {
    std::size_t n = 0;
    out = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9' && n < 12) {
        out = out * 10 + (s[n] - '0');
        ++n;
    }
    if (n < minCount) return false;
    s.remove_prefix(n);
    return true;
}

bool expect(std::string_view& s, char c) {
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
}

}  // namespace

std::optional<double> parseNumber(std::string_view text) {
    text = trimmed(text);
    // std::from_chars takes a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up, so "12abc" fails. from_chars also reads "inf" and "nan",
    // which the finite check turns away.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> parseDateValue(std::string_view text) {
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    std::int64_t y, m, d;
    if (!digits(s, 4, y) || !expect(s, '-') || !digits(s, 2, m) || !expect(s, '-') || !digits(s, 2, d))
        return std::nullopt;
    if (negative) y = -y;
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    double serial = serialOfCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
    if (s.empty()) return serial;
    // After the day only the end of the text or a 'T' may follow.
    if (!expect(s, 'T')) return std::nullopt;
    std::int64_t hh, mm, ss = 0;
    if (!digits(s, 2, hh) || !expect(s, ':') || !digits(s, 2, mm)) return std::nullopt;
    double fraction = 0;
    // Seconds are optional: "T12:30" leaves ss at 0.
    if (expect(s, ':')) {
        if (!digits(s, 2, ss)) return std::nullopt;
        if (!s.empty() && (s.front() == '.' || s.front() == ',')) {
            s.remove_prefix(1);
            // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01.
            double scale = 0.1;
            while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
                fraction += (s.front() - '0') * scale;
                scale /= 10;
                s.remove_prefix(1);
            }
        }
    }
    if (hh > 24 || mm > 59 || ss > 60) return std::nullopt;
    // A zone suffix ("Z", "+09:00") names where the clock was; the cell shows the clock.
    if (!s.empty() && s.front() != 'Z' && s.front() != '+' && s.front() != '-') return std::nullopt;
    // 12:30:00.5 is 45000.5 seconds, about 0.52084 of a day. Hour 24 passes the check above, so
    // 24:00:00 gives exactly the start of the next day.
    const double seconds = static_cast<double>(hh * 3600 + mm * 60 + ss) + fraction;
    return serial + seconds / 86400.0;
}

// Adds up number and unit pairs in seconds. "-P1DT2H" is 86400 + 7200 = 93600 seconds, so about
// -1.0833 days.
std::optional<double> parseDuration(std::string_view text) {
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    if (!expect(s, 'P')) return std::nullopt;
    double seconds = 0;
    bool inTime = false, any = false;
    while (!s.empty()) {
        if (s.front() == 'T') {
            inTime = true;
            s.remove_prefix(1);
            continue;
        }
        std::size_t n = 0;
        while (n < s.size() && ((s[n] >= '0' && s[n] <= '9') || s[n] == '.' || s[n] == ',')) ++n;
        // Either a unit without a number or a number without a unit.
        if (n == 0 || n == s.size()) return std::nullopt;
        std::string number(s.substr(0, n));
        for (char& c : number)
            if (c == ',') c = '.';
        // The scan above accepts several separators in a row of digits; parseNumber() refuses such
        // a number, "1.2.3" for instance.
        const auto v = parseNumber(number);
        if (!v) return std::nullopt;
        const char unit = s[n];
        s.remove_prefix(n + 1);
        any = true;
        switch (unit) {
        case 'Y': if (inTime) return std::nullopt; seconds += *v * 365 * 86400; break;
        // The same letter means minutes after the 'T' and months before it. Lacking a calendar
        // date to count from, a month is 30 days and a year 365.
        case 'M': seconds += inTime ? *v * 60 : *v * 30 * 86400; break;
        case 'W': if (inTime) return std::nullopt; seconds += *v * 7 * 86400; break;
        case 'D': if (inTime) return std::nullopt; seconds += *v * 86400; break;
        case 'H': if (!inTime) return std::nullopt; seconds += *v * 3600; break;
        case 'S': if (!inTime) return std::nullopt; seconds += *v; break;
        default: return std::nullopt;
        }
    }
    // "P" and "PT" name no amount and are refused rather than read as zero.
    if (!any) return std::nullopt;
    const double days = seconds / 86400.0;
    return negative ? -days : days;
}

std::uint64_t parseRepeat(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return 1;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 1;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after every digit, so v is at most 2^40 before the next multiplication and
        // cannot overflow, however long the text is.
        if (v > (1ull << 40)) return 1ull << 40;
    }
    return v == 0 ? 1 : v;
}

}  // namespace soronea::excel::ods
