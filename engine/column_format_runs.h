#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "excel/sheet.h"

namespace soronea::engine {

// Columns [first, last] of sheet 1 that face [partner, partner + last - first] of sheet 2.
struct ColumnStretch {
    std::uint32_t first, last, partner;
};

// A stretch of facing columns over which neither sheet's column format changes: what two
// absent cells there are compared by, where their rows have no format of their own.
struct ColumnFormatRun {
    ColumnStretch cols;
    std::optional<std::uint32_t> format1, format2;
};

// The runs of `stretches` (in column order, apart), in column order, each as long as it
// can be: the work follows the column formats the sheets hold, not the number of columns.
std::vector<ColumnFormatRun> columnFormatRuns(const excel::Sheet& sheet1, const excel::Sheet& sheet2,
                                              const std::vector<ColumnStretch>& stretches);

}  // namespace soronea::engine
