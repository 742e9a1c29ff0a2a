#pragma once
#include <cstdint>
#include <vector>

#include "engine/compare_sheets.h"
#include "engine/comparison_request.h"

namespace soronea::tools {

// What a run painted, pair by pair: the runs of workbook 1's compared sheet in painting
// order (each is one difference, a cell or a run of cells that differ alike) and the cells
// painted on each side.
struct PairMarks {
    std::vector<excel::PaintRect> runs1;
    std::uint64_t cells1 = 0, cells2 = 0;
};

class MarksCollector : public engine::PaintListener {
public:
    explicit MarksCollector(const std::vector<engine::SheetPair>& pairs) : pairs_(pairs), marks_(pairs.size()) {}

    void comparing(std::size_t index) override { current_ = index; }
    void painted(int workbook, int sheetIndex, const excel::PaintRect& cells) override {
        if (current_ >= marks_.size()) return;
        const engine::SheetPair& pair = pairs_[current_];
        PairMarks& m = marks_[current_];
        if (workbook == 1 && sheetIndex == pair.sheet1.number) {
            m.runs1.push_back(cells);
            m.cells1 += cells.cellCount();
        } else if (workbook == 2 && sheetIndex == pair.sheet2.number) {
            m.cells2 += cells.cellCount();
        }
        // Workbook 1's other sheet in a same-file run carries sheet 2's marks a second time.
    }

    const std::vector<PairMarks>& marks() const { return marks_; }

private:
    const std::vector<engine::SheetPair>& pairs_;
    std::vector<PairMarks> marks_;
    std::size_t current_ = static_cast<std::size_t>(-1);
};

}  // namespace soronea::tools
