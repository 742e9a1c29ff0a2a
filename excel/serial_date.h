#pragma once
#include <cstdint>
#include <optional>

namespace soronea::excel {

// Serial dates as the office suite counts them, in one place: every reader, the text
// forms and the display formats convert through these.
//
// A serial is days since 1899-12-30 in the 1900 date system, with one twist the office
// suite keeps from an old spreadsheet: it counts a 1900-02-29 that never was (serial 60),
// so every serial before 1900-03-01 is one lower than the calendar's count, and serial 0
// is "1900-01-00". The model keeps every date in the 1900 system; a 1904 workbook's
// serials are moved by k1904Offset as they are read and back as they are written.

struct CivilDate {
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
};

// Days from 1899-12-30 to a proleptic Gregorian date, as the calendar counts them (after
// H. Hinnant's days_from_civil).
constexpr std::int64_t calendarDaysFrom18991230(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    constexpr std::int64_t k18991230 = -25569;  // days from 1970-01-01
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 - k18991230;
}

// The inverse: the calendar date `days` after 1899-12-30 (civil_from_days).
constexpr CivilDate civilFromDays18991230(std::int64_t days) {
    const std::int64_t z = days - 25569 + 719468;  // days since 0000-03-01
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

constexpr unsigned daysInMonth(std::int64_t year, unsigned month) {
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The serial of a civil date (1899-12-31 gives 0, "1900-01-00"; 1900-03-01 gives 61).
constexpr double serialOfCivil(std::int64_t y, unsigned m, unsigned d) {
    const std::int64_t days = calendarDaysFrom18991230(y, m, d);
    return static_cast<double>(days >= 1 && days < 61 ? days - 1 : days);
}

// The date the office suite shows for a serial day: 60 is 1900-02-29 and 0 is
// 1900-01-00, which no calendar has.
constexpr CivilDate civilOfSerialDay(std::int64_t day) {
    if (day == 0) return {1900, 1, 0};
    if (day == 60) return {1900, 2, 29};
    return civilFromDays18991230(day >= 1 && day < 60 ? day + 1 : day);
}

// The same serial as the automation interface hands it out: a date of days since
// 1899-12-30 without the day that never was, so the serials before 61 move up by one
// (and 60 lands on 1900-03-01, as it does there).
constexpr double automationDateOf(double serial) { return serial >= 1 && serial < 61 ? serial + 1 : serial; }

// Day 0 of the 1904 date system in the 1900 system's serials.
constexpr double k1904Offset = 1462;
// 9999-12-31, the last day a date value holds.
constexpr double kLastDateSerial = 2958465;

// A number under a date format, as the model keeps it: moved into the 1900 system, and
// a date only while a date can hold it (from 1900-01-00 to the end of 9999-12-31).
constexpr std::optional<double> dateSerial(double number, bool date1904) {
    const double serial = date1904 ? number + k1904Offset : number;
    if (serial >= 0 && serial < kLastDateSerial + 1) return serial;
    return std::nullopt;
}

static_assert(calendarDaysFrom18991230(1899, 12, 30) == 0);
static_assert(calendarDaysFrom18991230(1904, 1, 1) == static_cast<std::int64_t>(k1904Offset));
static_assert(calendarDaysFrom18991230(1900, 3, 1) == 61);
static_assert(serialOfCivil(1899, 12, 31) == 0 && serialOfCivil(1900, 1, 1) == 1 && serialOfCivil(1900, 3, 1) == 61);
static_assert(serialOfCivil(9999, 12, 31) == kLastDateSerial);
static_assert(civilOfSerialDay(59).month == 2 && civilOfSerialDay(59).day == 28);
static_assert(civilOfSerialDay(61).month == 3 && civilOfSerialDay(61).day == 1);
static_assert(civilFromDays18991230(calendarDaysFrom18991230(2024, 2, 29)).day == 29);

}  // namespace soronea::excel
