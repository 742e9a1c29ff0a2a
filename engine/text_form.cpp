/*
 * Turns cell values and font attributes into the strings they are compared by. textForm chooses
 * the formatter by the value's kind, and sizeText and boldText reuse numberText and boolText, so a
 * font size reads like a number cell. No state is kept between calls.
 */
#include "engine/text_form.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "excel/gcc_false_positive.h"
#include "excel/serial_date.h"

namespace soronea::engine {

std::string numberText(double number) {
    if (std::isnan(number) || std::isinf(number)) return "Error 2036";
    // Catches negative zero too, which would otherwise come out as "-0".
    if (number == 0) return "0";
    char buf[64];
    // 15 significant digits, then decide on the form by the decimal exponent.
    std::snprintf(buf, sizeof buf, "%.14e", number);
    // Printing has already rounded, so 0.1 + 0.2 arrives as 3.00000000000000e-01 and ends as
    // "0.3". The exponent is the rounded one as well: 999999999999999.9 counts as 1E+15.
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
    // 1.5e15 gives "1.5E+15" and 0.00001 gives "1E-05"; 0.0001 still takes the plain form below.
    if (exponent < -4 || exponent >= 15) {
        out += digits[0];
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        if (digits.size() > 1) out += "." + digits.substr(1);
        SORONEA_GCC_FALSE_POSITIVE_END
        char ex[16];
        std::snprintf(ex, sizeof ex, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + ex;
    }
    if (exponent < 0) {
        // 0.00123 has exponent -3 and digits "123": two zeros go in after the point.
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (static_cast<int>(digits.size()) <= exponent + 1) {
        // Restores the zeros stripped above: 1200 has digits "12" and exponent 3, so two are
        // added.
        out += digits + std::string(static_cast<std::size_t>(exponent + 1 - static_cast<int>(digits.size())), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
               digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
}

std::string boolText(bool b) { return b ? "True" : "False"; }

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
