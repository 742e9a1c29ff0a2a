/*
 * Records what a comparison finds in one pair of sheets and colours the cells concerned. Findings
 * arrive as facing runs, moved rows or lines of one side; left-out cells are cut from runs and
 * lines before anything is told. The listener hears of a finding before its painting, and the
 * result gathers findings and cell counts. The left-out cells must therefore be set before the
 * first finding arrives.
 */
#include "engine/mark_painter.h"

#include <algorithm>

namespace soronea::engine {

MarkPainter::MarkPainter(excel::Workbook& wb1, excel::Workbook& wb2, int n1, int n2, SameFile sameFile,
                         PaintListener* listener, PairResult* result)
    : n1_(n1), n2_(n2), sheet1_(wb1.Sheets().Item(n1).data()), sheet2_(wb2.Sheets().Item(n2).data()),
      listener_(listener), result_(result) {
    // A sheet compared with its own copy has no second sheet to carry the marks.
    if (sameFile == SameFile::Yes && wb1.Sheets().Item(n1).Name() != wb2.Sheets().Item(n2).Name())
        third_ = &wb1.Sheets().Item(n2).data();
}

void MarkPainter::cellsDiffer(const excel::PaintRect& cells1, const excel::PaintRect& cells2) {
    if (leftOut_.one.empty() && leftOut_.two.empty()) return tellAndPaint(cells1, cells2);
    // Both runs have one shape: what side 2 leaves out is cut from side 1's run at its
    // place there, and each piece left faces its counterpart at the same offset.
    const std::int64_t rows = std::int64_t(cells2.firstRow) - cells1.firstRow;
    const std::int64_t cols = std::int64_t(cells2.firstCol) - cells1.firstCol;
    // With side 1's run at rows 5 to 7 and side 2's at 8 to 10, the offset is 3: row 9 left out on
    // side 2 becomes row 6 here, and the pieces 5 and 7 face 8 and 10.
    std::vector<excel::PaintRect> out = leftOut_.one;
    const auto shifted = [](std::uint32_t v, std::int64_t by) {
        // Signed 64-bit arithmetic and the clamp keep a rectangle that would shift above or left
        // of the grid from wrapping round to a huge unsigned number.
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t(v) - by, 0, 0xFFFFFFFFLL));
    };
    for (const excel::PaintRect& r : leftOut_.two) {
        const excel::PaintRect at{shifted(r.firstRow, rows), shifted(r.lastRow, rows), shifted(r.firstCol, cols),
                                  shifted(r.lastCol, cols), 0};
        if (at.lastRow >= 1 && at.lastCol >= 1) out.push_back(at);
    }
    for (const excel::PaintRect& piece : withoutCells(cells1, out)) {
        excel::PaintRect facing = piece;
        facing.firstRow = static_cast<std::uint32_t>(piece.firstRow + rows);
        facing.lastRow = static_cast<std::uint32_t>(piece.lastRow + rows);
        facing.firstCol = static_cast<std::uint32_t>(piece.firstCol + cols);
        facing.lastCol = static_cast<std::uint32_t>(piece.lastCol + cols);
        // The facing piece began as a copy of side 1's piece, so side 2's own colour has to be put
        // back.
        facing.color = cells2.color;
        tellAndPaint(piece, facing);
    }
}

void MarkPainter::tellAndPaint(const excel::PaintRect& cells1, const excel::PaintRect& cells2) {
    const Found found{Found::Kind::Cells, cells1, cells2};
    if (listener_) listener_->found(found);
    if (result_) result_->found.push_back(found);
    paint(Side::One, cells1);
    paint(Side::Two, cells2);
}

void MarkPainter::rowsMoved(const excel::PaintRect& rows1, const excel::PaintRect& rows2) {
    const Found found{Found::Kind::Moved, rows1, rows2};
    if (listener_) listener_->found(found);
    if (result_) result_->found.push_back(found);
}

void MarkPainter::lineOnlyIn(Side side, Orientation line, std::uint32_t n, std::uint32_t extent, excel::Rgb color) {
    const std::vector<excel::PaintRect>& out = side == Side::One ? leftOut_.one : leftOut_.two;
    // A line with no cells to paint still gets a rectangle of one cell, so that it can be tested
    // against the left-out cells.
    const std::uint32_t reach = std::max<std::uint32_t>(extent, 1);
    const excel::PaintRect whole = line == Orientation::Row ? excel::PaintRect{n, n, 1, reach, color}
                                                            : excel::PaintRect{1, reach, n, n, color};
    const std::vector<excel::PaintRect> pieces = out.empty() ? std::vector{whole} : withoutCells(whole, out);
    // Leaving before markRow and markCol keeps a wholly left-out line from being marked as well as
    // from being told.
    if (pieces.empty()) return;
    const auto change = side == Side::One ? excel::Sheet::LineChange::Deleted : excel::Sheet::LineChange::Inserted;
    for (excel::Sheet* s : {side == Side::One ? &sheet1_ : &sheet2_, side == Side::Two ? third_ : nullptr}) {
        if (!s) continue;
        if (line == Orientation::Row)
            s->markRow(n, change);
        else
            s->markCol(n, change);
    }
    const Found found{Found::Kind::Line, {}, {}, side, line, n};
    if (listener_) listener_->found(found);
    if (result_) result_->found.push_back(found);
    // An empty line is marked and told, but has no cell to paint or count.
    if (extent == 0) return;
    for (const excel::PaintRect& piece : pieces) paint(side, piece);
}

void MarkPainter::paint(Side side, const excel::PaintRect& cells) {
    if (side == Side::One) {
        sheet1_.paint(cells);
        if (result_) result_->cells1 += cells.cellCount();
        if (listener_) listener_->painted(1, n1_, cells);
        return;
    }
    sheet2_.paint(cells);
    if (result_) result_->cells2 += cells.cellCount();
    if (listener_) listener_->painted(2, n2_, cells);
    // The extra copy is painted and told under workbook 1 with sheet 2's number, but not counted
    // again: cells2 counts each painted cell of side 2 once.
    if (third_) {
        third_->paint(cells);
        if (listener_) listener_->painted(1, n2_, cells);
    }
}

}  // namespace soronea::engine
