#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace soronea::excel::ods {

// office:value and friends: a decimal number in the XML Schema form.
std::optional<double> parseNumber(std::string_view text);

// office:date-value ("2024-03-01", "2024-03-01T12:30:00.5", a zone suffix ignored) as a
// serial of the 1900 date system, counting 1900-02-29 as the office suite does.
std::optional<double> parseDateValue(std::string_view text);

// office:time-value, an ISO 8601 duration ("PT12H30M00S", "-P1DT2H"), in days.
std::optional<double> parseDuration(std::string_view text);

// A repeat count (number-rows-repeated, number-columns-repeated): absent, zero or
// malformed counts are 1, as the office suites read them; huge counts are kept
// (saturated) so that the caller can refuse what lies beyond the grid.
std::uint64_t parseRepeat(std::string_view text);

}  // namespace soronea::excel::ods
