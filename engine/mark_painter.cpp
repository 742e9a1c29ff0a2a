#include "engine/mark_painter.h"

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
    if (extent == 0) return;
    paint(side, line == Orientation::Row ? excel::PaintRect{n, n, 1, extent, color}
                                         : excel::PaintRect{1, extent, n, n, color});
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
    if (third_) {
        third_->paint(cells);
        if (listener_) listener_->painted(1, n2_, cells);
    }
}

}  // namespace soronea::engine
