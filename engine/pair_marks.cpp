#include "engine/pair_marks.h"

#include "excel/cell_reference.h"

namespace soronea::engine {

std::string rangeText(const excel::PaintRect& r) {
    std::string a = excel::cellReference(r.firstRow, r.firstCol);
    if (r.cellCount() == 1) return a;
    return a + ":" + excel::cellReference(r.lastRow, r.lastCol);
}

void MarksCollector::painted(int workbook, int sheetIndex, const excel::PaintRect& cells) {
    PairMarks* m = current();
    if (!m) return;
    const SheetPair& pair = pairs_[current_];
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

}  // namespace soronea::engine
