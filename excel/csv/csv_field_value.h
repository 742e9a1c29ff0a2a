#pragma once
#include <cstdint>
#include <string_view>

#include "excel/value.h"

namespace soronea::excel {

// How a recognised field is shown; decides the cell's number format.
enum class CsvFieldStyle {
    General, Thousands, Percent, Date, DateTime, Time, Scientific, Currency,
    YearMonth, MonthDay, EraDate,
    Fraction,     // "# ?/?": a mixed fraction with a one-digit denominator
    Fraction2,    // "# ??/??": with a longer one
    Count
};

struct CsvFieldValue {
    ValueKind kind = ValueKind::Text;  // Number, Date, Boolean, Error or Text
    double number = 0;                 // Date: a 1900-system serial
    std::int32_t error = 0;
    CsvFieldStyle style = CsvFieldStyle::General;
};

// What the office suite in a Japanese locale makes of one field's text under its
// General format: numbers (sign, decimals, exponent, thousands separators, percent,
// parentheses, a leading yen sign, a mixed fraction "12 17/50"); dates and times ("2026/12/22", "2026-12-22 13:45",
// "2024/4" and "1972-4" as the month's first day, "4/1" and "4月1日" in `currentYear`,
// "2026年12月22日", "2026年12月", the eras' "R6/4/1", "H31.4.1", "平成31年4月1日",
// "13:45:10", "12時30分"); TRUE/FALSE in any case; the error literals. Anything else
// stays text.
CsvFieldValue classifyCsvField(std::string_view text, int currentYear);

// Days since 1899-12-30 counted as the office suite does (it has a 1900-02-29),
// or a negative number for a date before 1900-01-01 or an impossible date.
double serialOfDate(int year, int month, int day);

}  // namespace soronea::excel
