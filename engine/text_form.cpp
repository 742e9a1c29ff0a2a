#include "engine/text_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "excel/serial_date.h"

namespace soronea::engine {

namespace {

// Most numbers in sheets are integers or have a few decimals. Such a number is the double
// nearest to y / 10^k for an integer y of at most 15 digits, and that decimal is then its
// 15-digit form: the double lies within half an ulp of it, less than half a unit of the
// fifteenth digit. It is written from y, past the general rounding.
std::optional<std::string> shortDecimalText(double number) {
    constexpr double kPowers[] = {1, 10, 100, 1000, 10000};
    constexpr double kLimit = 1e15;
    for (int k = 0; k < 5; ++k) {
        const double scaled = number * kPowers[k];
        if (!(std::fabs(scaled) < kLimit)) return std::nullopt;
        const double whole = std::round(scaled);
        if (std::fabs(whole) >= kLimit || whole / kPowers[k] != number) continue;
        char digits[24];
        const auto magnitude = static_cast<std::uint64_t>(std::fabs(whole));
        const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
        std::size_t count = std::size_t(end - digits);
        std::string out;
        if (whole < 0) out += '-';
        const auto places = std::size_t(k);
        if (places == 0) return out.append(digits, count);
        // at least one digit before the point
        char padded[24];
        const std::size_t pad = count <= places ? places + 1 - count : 0;
        std::fill_n(padded, pad, '0');
        std::copy(static_cast<const char*>(digits), end, padded + pad);
        count += pad;
        std::size_t last = count;
        while (last > count - places && padded[last - 1] == '0') --last;
        out.append(padded, count - places);
        if (last > count - places) out.append(1, '.').append(padded + (count - places), last - (count - places));
        return out;
    }
    return std::nullopt;
}

}  // namespace

std::string numberText(double number) {
    if (std::isnan(number) || std::isinf(number)) return "Error 2036";
    if (number == 0) return "0";
    if (auto shortDecimal = shortDecimalText(number)) return *std::move(shortDecimal);
    // 15 significant digits, correctly rounded (ties to even) as printf's "%.14e" gives them,
    // then the form chosen by the decimal exponent. A comparison makes this text for every
    // number that differs, so it is made in place, with nothing allocated past the result.
    char sci[32];
    const auto written = std::to_chars(sci, sci + sizeof sci, number, std::chars_format::scientific, 14);
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[15];
    digits[0] = *p;
    std::memcpy(digits + 1, p + 2, 14);  // past "d."
    int count = 15;
    while (count > 1 && digits[count - 1] == '0') --count;
    const char* e = p + 16;  // "e+XX"
    int exponent = 0;
    for (const char* d = e + 2; d < written.ptr; ++d) exponent = exponent * 10 + (*d - '0');
    if (e[1] == '-') exponent = -exponent;

    char out[40];
    char* o = out;
    if (negative) *o++ = '-';
    if (exponent < -4 || exponent >= 15) {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            o = std::copy(digits + 1, digits + count, o);
        }
        *o++ = 'E';
        *o++ = exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        if (magnitude >= 100) *o++ = char('0' + magnitude / 100);
        *o++ = char('0' + magnitude / 10 % 10);
        *o++ = char('0' + magnitude % 10);
    } else if (exponent < 0) {
        *o++ = '0';
        *o++ = '.';
        o = std::fill_n(o, -exponent - 1, '0');
        o = std::copy(digits, digits + count, o);
    } else if (count <= exponent + 1) {
        o = std::copy(digits, digits + count, o);
        o = std::fill_n(o, exponent + 1 - count, '0');
    } else {
        o = std::copy(digits, digits + exponent + 1, o);
        *o++ = '.';
        o = std::copy(digits + exponent + 1, digits + count, o);
    }
    return std::string(out, o);
}

std::string boolText(bool b) { return b ? "True" : "False"; }

std::string shownText(const excel::Value& value) {
    switch (value.kind) {
    case excel::ValueKind::Boolean: return value.number != 0 ? "TRUE" : "FALSE";
    case excel::ValueKind::Error: return std::string(excel::errorTextFromCode(value.errorCode));
    default: return textForm(value);
    }
}

std::string shownBold(const std::string& boldText) {
    if (boldText == boolText(true)) return "太字";
    if (boldText == boolText(false)) return "標準";
    return boldText;
}

std::string dateText(double serial) {
    // The form the automation interface gives a date in, whose calendar has no 1900-02-29.
    long long seconds = std::llround(excel::automationDateOf(serial) * 86400.0);
    // Rounding to whole seconds came first, so 23:59:59.6 carries into the next day instead of
    // showing 60 seconds.
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division truncates toward zero: -21600 seconds gives day 0 and rest -21600, corrected here
    // to day -1 at 18:00.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    const excel::CivilDate civil = excel::civilFromDays18991230(days);
    char date[32], time[32];
    std::snprintf(date, sizeof date, "%04d/%02u/%02u", static_cast<int>(civil.year), civil.month, civil.day);
    std::snprintf(time, sizeof time, "%lld:%02lld:%02lld", rest / 3600, (rest / 60) % 60, rest % 60);
    // Tested before the midnight case, so day 0 at midnight reads "0:00:00" and not as a date.
    if (days == 0) return time;   // the date part is 1899/12/30: time only
    if (rest == 0) return date;
    return std::string(date) + " " + time;
}

std::string textForm(const excel::Value& value) {
    switch (value.kind) {
    case excel::ValueKind::Empty: return "";
    case excel::ValueKind::Number: return numberText(value.number);
    case excel::ValueKind::Text: return std::string(value.text);
    case excel::ValueKind::Boolean: return boolText(value.number != 0);
    case excel::ValueKind::Date: return dateText(value.number);
    case excel::ValueKind::Error: return "Error " + std::to_string(value.errorCode);
    }
    return "";
}

std::string storedText(const excel::Value& value) {
    if (value.kind != excel::ValueKind::Number && value.kind != excel::ValueKind::Date) return textForm(value);
    const double n = value.number;
    if (std::isnan(n) || std::isinf(n)) return numberText(n);
    if (n == 0) return "0";  // -0 is stored as 0 compares: equal
    char out[32];
    const auto written = std::to_chars(out, out + sizeof out, n);
    return std::string(out, written.ptr);
}

AttrText sizeText(std::optional<double> size) {
    if (!size) return std::nullopt;
    return numberText(*size);
}
AttrText boldText(std::optional<bool> bold) {
    if (!bold) return std::nullopt;
    return boolText(*bold);
}
AttrText nameText(std::optional<std::string_view> name) {
    return name ? AttrText(std::string(*name)) : std::nullopt;
}

}  // namespace soronea::engine
