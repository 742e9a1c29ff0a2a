#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "excel/workbook_data.h"

namespace soronea::ui {

// A cell of a workbook: the sheet's 0-based position, 1-based row and column.
struct CellPosition {
    int sheet = 0;
    std::uint32_t row = 1;
    std::uint32_t col = 1;
    friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

// The painted cells of a workbook in reading order: sheet by sheet, row by row, left
// to right, cell by cell inside a painted run. The paint is done when a window opens,
// so the counts are taken once.
class DifferenceIndex {
public:
    explicit DifferenceIndex(const excel::WorkbookData& workbook);

    std::uint64_t count() const { return total_; }
    std::uint64_t countInSheet(int sheet) const;
    // The painted cell after `from` (at or after it when `inclusive`), wrapping past the
    // last sheet to the first; empty when nothing is painted.
    std::optional<CellPosition> next(const CellPosition& from, bool inclusive = false) const;
    std::optional<CellPosition> previous(const CellPosition& from, bool inclusive = false) const;

private:
    std::vector<const excel::PaintMarks*> marks_;  // per sheet
    std::vector<std::uint64_t> counts_;             // per sheet
    std::uint64_t total_ = 0;
};

}  // namespace soronea::ui
