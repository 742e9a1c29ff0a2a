#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace soronea::excel::xlsx {

// Decodes the "_xHHHH_" escapes Excel writes for characters XML cannot carry (and
// "_x005F_" for a literal underscore). Returns `in` itself when it holds none, else a
// view of `buffer`.
std::string_view decodeEscapes(std::string_view in, std::string& buffer);

// "1", "true" (and "on" as some writers put it) are true.
bool xmlTrue(std::string_view v);

// A decimal number as xlsx writes it ("1.5", "-2E-3", " 7 ").
std::optional<double> parseNumber(std::string_view text);
std::optional<std::uint32_t> parseIndex(std::string_view text);

// An ISO 8601 date, date-time or time ("2024-01-31", "2024-01-31T12:00:00Z",
// "12:30:00") as a serial of the 1900 date system.
std::optional<double> parseIsoDate(std::string_view text);

}  // namespace soronea::excel::xlsx
