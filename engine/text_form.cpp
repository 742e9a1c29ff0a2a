#include "engine/text_form.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace soronea::engine {

std::string numberText(double number) {
    if (std::isnan(number) || std::isinf(number)) return "Error 2036";
    if (number == 0) return "0";
    char buf[64];
    // 15 significant digits, then decide on the form by the decimal exponent.
    std::snprintf(buf, sizeof buf, "%.14e", number);
    std::string s(buf);
    const auto e = s.find('e');
    int exponent = std::atoi(s.c_str() + e + 1);
    std::string mantissa = s.substr(0, e);
    const bool negative = mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent < -4 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        char ex[16];
        std::snprintf(ex, sizeof ex, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + ex;
    }
    if (exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (static_cast<int>(digits.size()) <= exponent + 1) {
        out += digits + std::string(static_cast<std::size_t>(exponent + 1 - static_cast<int>(digits.size())), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
               digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
}

std::string boolText(bool b) { return b ? "True" : "False"; }

namespace {
// Days since 1899-12-30 to a civil date (proleptic Gregorian, after H. Hinnant).
void civilFromDays(long long days, int& y, unsigned& m, unsigned& d) {
    const long long z = days - 25569 + 719468;  // days since 0000-03-01
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}
}  // namespace

std::string dateText(double serial) {
    // The office suite counts 1900-02-29, which never was; serials before it are one
    // day off from the calendar the automation interface uses.
    double ole = serial;
    if (serial < 61 && serial >= 1) ole = serial + 1;
    long long seconds = std::llround(ole * 86400.0);
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    int y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char date[32], time[32];
    std::snprintf(date, sizeof date, "%04d/%02u/%02u", y, m, d);
    std::snprintf(time, sizeof time, "%lld:%02lld:%02lld", rest / 3600, (rest / 60) % 60, rest % 60);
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

AttrText sizeText(std::optional<double> size) {
    if (!size) return std::nullopt;
    return numberText(*size);
}
AttrText boldText(std::optional<bool> bold) {
    if (!bold) return std::nullopt;
    return boolText(*bold);
}
AttrText nameText(const std::optional<std::string>& name) { return name; }

}  // namespace soronea::engine
