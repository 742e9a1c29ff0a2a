#pragma once
#include <cstdint>

namespace soronea::excel {

// Days from 1899-12-30, day 0 of the 1900 date system, to a proleptic Gregorian date,
// as the calendar counts them: without the office suite's 1900-02-29, which each
// caller puts in as its format needs (after H. Hinnant's days_from_civil).
constexpr std::int64_t calendarDaysFrom18991230(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    constexpr std::int64_t k18991230 = -25569;  // days from 1970-01-01
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468 - k18991230;
}

// Day 0 of the 1904 date system in the 1900 system's serials.
constexpr double k1904Offset = 1462;

static_assert(calendarDaysFrom18991230(1899, 12, 30) == 0);
static_assert(calendarDaysFrom18991230(1904, 1, 1) == static_cast<std::int64_t>(k1904Offset));
static_assert(calendarDaysFrom18991230(1900, 3, 1) == 61);

}  // namespace soronea::excel
