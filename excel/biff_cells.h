#pragma once
#include <cstdint>
#include <cstring>

#include "excel/serial_date.h"
#include "excel/sheet.h"
#include "excel/style.h"
#include "excel/value.h"

// Cell values as every BIFF version stores them, and BIFF12 (.xlsb) after them.
namespace soronea::excel::xls {

// The font of a workbook that has no FONT record: the office suite shows such a
// file in Arial 10.
inline Font defaultBiffFont() {
    Font f;
    f.name = "Arial";
    f.size = 10;
    return f;
}

// An RK number: a 30-bit integer or the high bits of a double, optionally over 100.
inline double rkValue(std::uint32_t rk) {
    double v;
    if (rk & 2) {
        v = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

// A BIFF error byte to the automation interface's error number.
inline std::int32_t errorCodeOf(std::uint8_t biffError) {
    switch (biffError) {
    case 0x00: return kErrNull;
    case 0x07: return kErrDiv0;
    case 0x0F: return kErrValue;
    case 0x17: return kErrRef;
    case 0x1D: return kErrName;
    case 0x24: return kErrNum;
    case 0x2A: return kErrNA;
    case 0x2B: return kErrGettingData;
    default: return kErrNA;
    }
}

// A number cell's value; in a date format it is a date while it is one a date can hold.
inline void setNumberValue(CellEntry& c, double v, bool dateFormat, bool date1904) {
    c.kind = ValueKind::Number;
    c.number = v;
    if (dateFormat) {
        if (const auto serial = dateSerial(v, date1904)) {
            c.kind = ValueKind::Date;
            c.number = *serial;
        }
    }
}

// The 8 bytes of a FORMULA record's cached result hold a number unless they end in 0xFFFF.
inline bool isNumberResult(const unsigned char* result) { return (result[6] | (result[7] << 8)) != 0xFFFF; }

// What a result that is no number leaves to the caller, who holds the strings.
enum class ResultText { None, Empty, InStringRecord };

// Sets a result that is no number on c: a boolean or an error, or a text that is empty or
// comes in the STRING record after the formula; an unknown type leaves c without a value.
inline ResultText setOtherResult(CellEntry& c, const unsigned char* result) {
    switch (result[0]) {
    case 0: c.kind = ValueKind::Text; return ResultText::InStringRecord;
    case 1:
        c.kind = ValueKind::Boolean;
        c.number = result[2] ? 1 : 0;
        return ResultText::None;
    case 2:
        c.kind = ValueKind::Error;
        c.error = errorCodeOf(result[2]);
        return ResultText::None;
    case 3: c.kind = ValueKind::Text; return ResultText::Empty;
    default: return ResultText::None;
    }
}

// A BOOLERR cell's value: its value byte and the byte saying it is an error.
inline void setBoolErrValue(CellEntry& c, std::uint8_t value, std::uint8_t isError) {
    if (isError) {
        c.kind = ValueKind::Error;
        c.error = errorCodeOf(value);
    } else {
        c.kind = ValueKind::Boolean;
        c.number = value ? 1 : 0;
    }
}

}  // namespace soronea::excel::xls
