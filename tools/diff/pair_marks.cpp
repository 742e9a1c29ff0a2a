#include "tools/diff/pair_marks.h"

namespace soronea::tools {

void MarksCollector::painted(int workbook, int sheetIndex, const excel::PaintRect& cells) {
    PairMarks* m = current();
    if (!m) return;
    const engine::SheetPair& pair = pairs_[current_];
    // Workbook 1's other sheet in a same-file run carries sheet 2's marks a second time.
    if (workbook == 1 && sheetIndex == pair.sheet1.number) {
        m->cells1 += cells.cellCount();
        // By position, each run painted is one difference at the same place on both sides.
        if (!aligned_) m->found.push_back({Found::Kind::Cells, cells, cells});
    } else if (workbook == 2 && sheetIndex == pair.sheet2.number) {
        m->cells2 += cells.cellCount();
    }
}

void MarksCollector::cellsDiffer(const excel::PaintRect& cells1, const excel::PaintRect& cells2) {
    if (PairMarks* m = current()) m->found.push_back({Found::Kind::Cells, cells1, cells2});
}

void MarksCollector::lineOnlyIn(int side, bool isRow, std::uint32_t number) {
    if (PairMarks* m = current()) m->found.push_back({Found::Kind::Line, {}, {}, side, isRow, number});
}

}  // namespace soronea::tools
