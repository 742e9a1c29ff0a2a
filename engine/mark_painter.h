#pragma once
#include <cstdint>

#include "engine/compare_sheets.h"
#include "engine/left_out_cells.h"
#include "engine/orientation.h"
#include "engine/pair_result.h"
#include "engine/side.h"

namespace soronea::engine {

// Paints what a comparison of one pair finds into both sheets and, when workbook 2 is a
// copy of workbook 1, into workbook 1's sheet of sheet 2's name too, so that both compared
// sheets carry their marks in the workbook that stays open; tells the listener of each run
// painted and keeps what was found in the pair's result, if there is one to keep.
class MarkPainter {
public:
    MarkPainter(excel::Workbook& workbook1, excel::Workbook& workbook2, int sheetNumber1, int sheetNumber2,
                SameFile sameFile, PaintListener* listener, PairResult* result);

    // Cells never told or painted: a run that covers some is cut around them, a line
    // wholly inside them is not told at all.
    void leaveOut(LeftOutCells cells) { leftOut_ = std::move(cells); }

    // Two runs of one shape that face each other and differ alike, each at its own place.
    void cellsDiffer(const excel::PaintRect& cells1, const excel::PaintRect& cells2);
    // Line `number` only `side` has, painted from its first cell to its `extent`th.
    // A run of rows moved: told and kept, painted nowhere.
    void rowsMoved(const excel::PaintRect& rows1, const excel::PaintRect& rows2);
    void lineOnlyIn(Side side, Orientation line, std::uint32_t number, std::uint32_t extent, excel::Rgb color);

private:
    void paint(Side side, const excel::PaintRect& cells);
    void tellAndPaint(const excel::PaintRect& cells1, const excel::PaintRect& cells2);

    const int n1_, n2_;
    excel::Sheet& sheet1_;
    excel::Sheet& sheet2_;
    excel::Sheet* third_ = nullptr;  // workbook 1's sheet of sheet 2's name, in a same-file run
    PaintListener* listener_;
    PairResult* result_;
    LeftOutCells leftOut_;
};

}  // namespace soronea::engine
