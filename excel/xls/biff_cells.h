#pragma once
#include <cstdint>
#include <cstring>

#include "excel/value.h"

// Cell values as every BIFF version stores them.
namespace soronea::excel::xls {

// Serials of the 1904 system are 1462 days behind those of the 1900 system.
constexpr double k1904Offset = 1462;
// 9999-12-31, the last day a date value can hold.
constexpr double kLastDateSerial = 2958465;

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

}  // namespace soronea::excel::xls
