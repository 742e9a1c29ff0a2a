#pragma once
#include <cstdint>
#include <string_view>

namespace soronea::excel {

enum class ValueKind : std::uint8_t { Empty, Number, Text, Boolean, Date, Error };

// The value of one cell as the workbook holds it. Text points into the workbook's
// string pool, so a Value is only valid while its workbook lives.
struct Value {
    ValueKind kind = ValueKind::Empty;
    double number = 0;           // Number; Date as a 1900-system serial; Boolean 0/1
    std::int32_t errorCode = 0;  // Error: 2000 #NULL!, 2007 #DIV/0!, 2015 #VALUE!, ...
    std::string_view text;       // Text
};

// The automation error numbers of the cell errors.
constexpr std::int32_t kErrNull = 2000;
constexpr std::int32_t kErrDiv0 = 2007;
constexpr std::int32_t kErrValue = 2015;
constexpr std::int32_t kErrRef = 2023;
constexpr std::int32_t kErrName = 2029;
constexpr std::int32_t kErrNum = 2036;
constexpr std::int32_t kErrNA = 2042;
constexpr std::int32_t kErrGettingData = 2043;

// "#DIV/0!" -> 2007 and so on; 0 for a text that names no error.
std::int32_t errorCodeFromText(std::string_view text);
// 2007 -> "#DIV/0!"; an unknown code gives "#N/A".
std::string_view errorTextFromCode(std::int32_t code);

}  // namespace soronea::excel
