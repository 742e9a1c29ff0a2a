/*
 * Counts what comparisons found and gives a single difference its range and its texts. Found
 * entries and painted cells are added up separately, so a run of twenty cells is one difference
 * but twenty cells on each side.
 */
#include "engine/pair_result.h"

#include "excel/cell_reference.h"

namespace soronea::engine {

DifferenceCount countOf(const PairResult& result) { return {result.found.size(), result.cells1, result.cells2}; }

DifferenceCount countOf(const std::vector<PairResult>& results) {
    DifferenceCount total;
    for (const PairResult& r : results) {
        total.differences += r.found.size();
        total.cells1 += r.cells1;
        total.cells2 += r.cells2;
    }
    return total;
}

std::string rangeText(const excel::PaintRect& r) {
    std::string a = excel::cellReference(r.firstRow, r.firstCol);
    if (r.cellCount() == 1) return a;
    return a + ":" + excel::cellReference(r.lastRow, r.lastCol);
}

DifferenceTexts textsOf(const Found& f, const excel::WorkbookData& book1, const excel::Sheet& sheet1,
                        const excel::WorkbookData& book2, const excel::Sheet& sheet2,
                        const ComparisonSettings& settings, TextsWanted wanted) {
    // A moved run of rows gets empty texts just as a line does; its changed cells are found as
    // differences of their own.
    if (f.kind != Found::Kind::Cells) return {};
    return describeDifference(book1, sheet1, f.cells1.firstRow, f.cells1.firstCol, book2, sheet2, f.cells2.firstRow,
                              f.cells2.firstCol, settings, wanted);
}

}  // namespace soronea::engine
