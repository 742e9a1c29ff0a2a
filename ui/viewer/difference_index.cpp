/*
 * Steps through the painted cells of a workbook, forwards or backwards, and wraps round at the
 * ends. The constructor gathers each sheet's marks and cell count in sheet order, and the searches
 * ask the starting sheet first, then the others in turn.
 */
#include "ui/viewer/difference_index.h"

#include <algorithm>

namespace soronea::ui {
namespace {
CellPosition positionOf(int sheet, const excel::CellAt& at) { return CellPosition{sheet, at.row, at.col}; }
}  // namespace

DifferenceIndex::DifferenceIndex(const excel::WorkbookData& workbook) {
    for (const auto& sheet : workbook.sheets) {
        // Points into the sheet itself, so the workbook must outlive this index.
        marks_.push_back(&sheet->marks());
        counts_.push_back(sheet->marks().cellCount());
        total_ += counts_.back();
    }
}

std::uint64_t DifferenceIndex::countInSheet(int sheet) const {
    return sheet >= 0 && static_cast<std::size_t>(sheet) < counts_.size() ? counts_[static_cast<std::size_t>(sheet)]
                                                                          : 0;
}

std::optional<CellPosition> DifferenceIndex::next(const CellPosition& from, bool inclusive) const {
    if (total_ == 0 || marks_.empty()) return std::nullopt;
    const int sheets = static_cast<int>(marks_.size());
    const int start = std::clamp(from.sheet, 0, sheets - 1);
    if (auto at = marks_[static_cast<std::size_t>(start)]->next({from.row, from.col}, inclusive))
        return positionOf(start, *at);
    // Runs up to step == sheets, which returns to the starting sheet and finds marks lying before
    // `from`. With 3 sheets and start 1 the order is 2, 0, 1.
    for (int step = 1; step <= sheets; ++step) {
        const int s = (start + step) % sheets;
        if (auto at = marks_[static_cast<std::size_t>(s)]->first()) return positionOf(s, *at);
    }
    return std::nullopt;
}

std::optional<CellPosition> DifferenceIndex::previous(const CellPosition& from, bool inclusive) const {
    if (total_ == 0 || marks_.empty()) return std::nullopt;
    const int sheets = static_cast<int>(marks_.size());
    const int start = std::clamp(from.sheet, 0, sheets - 1);
    if (auto at = marks_[static_cast<std::size_t>(start)]->previous({from.row, from.col}, inclusive))
        return positionOf(start, *at);
    for (int step = 1; step <= sheets; ++step) {
        // The remainder of a negative number is negative in C++, hence the added sheets: start 0,
        // step 1 of 3 gives -1, then 2, the last sheet.
        const int s = ((start - step) % sheets + sheets) % sheets;
        if (auto at = marks_[static_cast<std::size_t>(s)]->last()) return positionOf(s, *at);
    }
    return std::nullopt;
}

}  // namespace soronea::ui
