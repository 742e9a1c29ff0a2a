/*
 * Maps cell error texts to their automation numbers and back through one table, so the two
 * directions cannot drift apart.
 */
#include "excel/value.h"

#include <array>
#include <utility>

namespace soronea::excel {
namespace {
constexpr std::array<std::pair<std::string_view, std::int32_t>, 8> kErrors{{
    {"#NULL!", kErrNull},
    {"#DIV/0!", kErrDiv0},
    {"#VALUE!", kErrValue},
    {"#REF!", kErrRef},
    {"#NAME?", kErrName},
    {"#NUM!", kErrNum},
    {"#N/A", kErrNA},
    {"#GETTING_DATA", kErrGettingData},
}};
}  // namespace

std::int32_t errorCodeFromText(std::string_view text) {
    // The match is exact, case included: #n/a gives 0, a number no entry uses.
    for (const auto& [name, code] : kErrors)
        if (name == text) return code;
    return 0;
}

std::string_view errorTextFromCode(std::int32_t code) {
    for (const auto& [name, c] : kErrors)
        if (c == code) return name;
    return "#N/A";
}

}  // namespace soronea::excel
