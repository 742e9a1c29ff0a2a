/*
 * Reads the small text values of the XML: escaped strings, flags, numbers, indexes and ISO dates.
 * The parsers report bad text as an empty optional and leave the choice of a default to the
 * caller. parseNumber() and parseIndex() first try a short path for plain digits and go on to
 * trimming and from_chars only when it declines.
 */
#include "excel/ooxml/xlsx_text.h"

#include <charconv>
#include <cmath>

#include "excel/serial_date.h"
#include "excel/hex_digit.h"
#include "excel/utf8.h"

namespace soronea::excel::xlsx {
namespace {

// The code unit of an escape starting at in[i] ("_x000D_"), or -1.
long escapeAt(std::string_view in, std::size_t i) {
    // The length test must come first, as the others read up to in[i + 6]. It also lets
    // decodeEscapes() ask at a position at the very end of the text.
    if (i + 7 > in.size() || in[i] != '_' || (in[i + 1] != 'x' && in[i + 1] != 'X') || in[i + 6] != '_') return -1;
    long v = 0;
    for (std::size_t k = 2; k < 6; ++k) {
        const int d = hexDigit(in[i + k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    // Four hex digits give at most 0xFFFF, so no valid unit can be taken for the -1 of failure.
    return v;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Reads exactly n digits: from "2024-01", at 5 and n 2, it gives 1. Text that is too short fails
// before any character is read.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// "hh:mm[:ss[.fff]]" at s[at..]; the rest (a zone) is ignored.
bool parseTime(std::string_view s, std::size_t at, double& fraction) {
    int h, m, sec = 0;
    if (!digits(s, at, 2, h) || at + 2 >= s.size() || s[at + 2] != ':' || !digits(s, at + 3, 2, m)) return false;
    double frac = 0;
    std::size_t p = at + 5;
    if (p < s.size() && s[p] == ':') {
        if (!digits(s, p + 1, 2, sec)) return false;
        p += 3;
        if (p < s.size() && s[p] == '.') {
            double scale = 0.1;
            // ".25" adds 2 * 0.1 and 5 * 0.01. Any number of digits is taken, and a point with
            // none after it adds nothing.
            for (++p; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p, scale /= 10) frac += (s[p] - '0') * scale;
        }
    }
    // Hour 24 and second 60 are let through for end of day and leap seconds: "24:00" gives 1,
    // "12:30" gives 45000 / 86400, about 0.5208.
    if (h > 24 || m > 59 || sec > 60) return false;
    fraction = (h * 3600 + m * 60 + sec + frac) / 86400.0;
    return true;
}

}  // namespace

// The search only tells whether decoding may be needed; without a hit nothing is copied. The
// result may view `buffer`, so it must be used or copied before the buffer is used again.
std::string_view decodeEscapes(std::string_view in, std::string& buffer) {
    auto first = in.find("_x");
    if (first == std::string_view::npos) first = in.find("_X");
    if (first == std::string_view::npos) return in;
    buffer.clear();
    buffer.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const long unit = in[i] == '_' ? escapeAt(in, i) : -1;
        if (unit < 0) {
            buffer += in[i++];
            continue;
        }
        // Decoded text is not looked at again: "_x005F_x000D_" gives an underscore, then the plain
        // characters "x000D_", and so the literal "_x000D_".
        i += 7;
        std::uint32_t cp = static_cast<std::uint32_t>(unit);
        if (cp >= 0xD800 && cp < 0xDC00) {
            const long low = escapeAt(in, i);
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins a surrogate pair written as two escapes: D83D and DE00 give 0x10000 +
                // 0xF400 + 0x200 = 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(low) - 0xDC00);
                i += 7;
            } else {
                // A high half without its low half becomes the replacement character. The position
                // stays put, so an escape that follows is decoded in its own right.
                cp = 0xFFFD;
            }
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        appendUtf8(buffer, cp);
    }
    return buffer;
}

// The match is exact, so "TRUE" and empty text are false.
bool xmlTrue(std::string_view v) { return v == "1" || v == "true" || v == "on"; }

namespace {
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// "-123.45": at most 15 digits, no exponent. The digits make an integer below 2^53 and
// the power of ten is exact, so one division rounds correctly, as from_chars would.
std::optional<double> simpleDecimal(std::string_view t) {
    std::size_t i = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (negative) ++i;
    std::uint64_t m = 0;
    // fraction is -1 until the point is met, then counts the digits after it; a second point is
    // therefore refused. "-123.45" gives m = 12345 and fraction = 2, so 12345 / 100, negated.
    int digits = 0, fraction = -1;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            m = m * 10 + static_cast<std::uint64_t>(c - '0');
            // An empty result here means only that parseNumber() must take the longer path. The
            // limit also keeps the index into kPow10 at 15 or less.
            if (++digits > 15) return std::nullopt;
            if (fraction >= 0) ++fraction;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return std::nullopt;
        }
    }
    // Refuses "", "-" and "."; "5." and ".5" pass.
    if (digits == 0) return std::nullopt;
    double v = static_cast<double>(m);
    if (fraction > 0) v /= kPow10[fraction];
    return negative ? -v : v;
}
}  // namespace

std::optional<double> parseNumber(std::string_view text) {
    if (const auto v = simpleDecimal(text)) return v;
    text = trim(text);
    // from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
        // Some writers spell the infinite results of overflowing formulas; Excel has none.
        return std::nullopt;
    }
    // from_chars reads "inf" and "nan" as numbers, which are refused here.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<std::uint32_t> parseIndex(std::string_view text) {
    // Nearly every index is a few plain digits.
    if (!text.empty() && text.size() <= 9) {
        std::uint32_t v = 0;
        bool plain = true;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                plain = false;
                break;
            }
            v = v * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (plain) return v;
    }
    text = trim(text);
    std::uint32_t v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

std::optional<double> parseIsoDate(std::string_view text) {
    text = trim(text);
    double fraction = 0;
    // A colon at position 2 tells a time from a date, which has a digit of the year there. A time
    // alone gives just the fraction of a day.
    if (text.size() >= 5 && text[2] == ':') {
        if (!parseTime(text, 0, fraction)) return std::nullopt;
        return fraction;
    }
    int y, m, d;
    // The order of the tests matters: the length is checked before any single character of the
    // date is read.
    if (!digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !digits(text, 5, 2, m) || text[7] != '-' ||
        !digits(text, 8, 2, d))
        return std::nullopt;
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    if (text.size() > 10) {
        if ((text[10] != 'T' && text[10] != ' ') || !parseTime(text, 11, fraction)) return std::nullopt;
    }
    // "2024-01-31T12:00:00Z" gives 45322 + 0.5; the zone is not applied.
    return serialOfCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + fraction;
}

}  // namespace soronea::excel::xlsx
