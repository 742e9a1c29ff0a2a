#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/compare_sheets.h"
#include "engine/comparison_request.h"

namespace soronea::engine {

// One difference as the comparison found it: two runs of cells of one shape that differ
// alike, or a row or column only one side has.
struct Found {
    enum class Kind { Cells, Line };
    Kind kind = Kind::Cells;
    excel::PaintRect cells1, cells2;
    int side = 0;  // of a line: 1 deleted, 2 inserted
    bool isRow = false;
    std::uint32_t number = 0;
};

// What a run found and painted, pair by pair, and the cells painted on each side.
struct PairMarks {
    std::vector<Found> found;
    std::uint64_t cells1 = 0, cells2 = 0;
};

// "C3", or "A2:XFD2" for a run of cells.
std::string rangeText(const excel::PaintRect& cells);

class MarksCollector : public PaintListener {
public:
    MarksCollector(const std::vector<SheetPair>& pairs, bool aligned)
        : pairs_(pairs), aligned_(aligned), marks_(pairs.size()) {}

    void comparing(std::size_t index) override { current_ = index; }
    void painted(int workbook, int sheetIndex, const excel::PaintRect& cells) override;
    void cellsDiffer(const excel::PaintRect& cells1, const excel::PaintRect& cells2) override;
    void lineOnlyIn(int side, bool isRow, std::uint32_t number) override;

    const std::vector<PairMarks>& marks() const { return marks_; }

private:
    PairMarks* current() { return current_ < marks_.size() ? &marks_[current_] : nullptr; }

    const std::vector<SheetPair>& pairs_;
    const bool aligned_;
    std::vector<PairMarks> marks_;
    std::size_t current_ = static_cast<std::size_t>(-1);
};

}  // namespace soronea::engine
