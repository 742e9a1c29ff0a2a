#pragma once
#include <cstdint>

#include "engine/orientation.h"
#include "excel/sheet.h"

namespace soronea::engine {

// The last row (column) that holds a cell or a format of its own; 0 for an empty sheet.
inline std::uint32_t lastUsed(const excel::Sheet& sheet, Orientation lines) {
    const excel::Extent& e = sheet.extent();
    if (e.empty) return 0;
    return lines == Orientation::Row ? e.lastRow : e.lastCol;
}

}  // namespace soronea::engine
