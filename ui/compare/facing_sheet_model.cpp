#include "ui/compare/facing_sheet_model.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace soronea::ui {

LineLayout::LineLayout(std::vector<std::uint32_t> lines) : lines_(std::move(lines)) {
    std::uint32_t last = 0;
    for (std::uint32_t n : lines_) last = std::max(last, n);
    grid_.assign(last, 0);
    for (std::size_t k = 0; k < lines_.size(); ++k)
        if (lines_[k] > 0) grid_[lines_[k] - 1] = static_cast<std::uint32_t>(k);
}

std::uint32_t LineLayout::sheetLine(std::uint32_t k) const {
    if (k < lines_.size()) return lines_[k];
    // Past the list the count goes on from the largest listed line: after {1, 0, 2}, k = 3 gives 2
    // + (3 - 3) + 1 = 3.
    return static_cast<std::uint32_t>(grid_.size()) + (k - listed()) + 1;
}

std::uint32_t LineLayout::gridLine(std::uint32_t n) const {
    if (n == 0) return 0;
    if (n <= grid_.size()) return grid_[n - 1];
    return listed() + (n - static_cast<std::uint32_t>(grid_.size())) - 1;
}

FacingSheetModel::FacingSheetModel(const excel::WorkbookData& workbook, const excel::Sheet& sheet, LineLayout rows,
                                   LineLayout cols, int rowCount, int colCount, QObject* parent)
    : QAbstractTableModel(parent), cells_(workbook, sheet), rows_(std::move(rows)), cols_(std::move(cols)),
      rowCount_(rowCount), colCount_(colCount) {}

int FacingSheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rowCount_; }
int FacingSheetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : colCount_; }

QVariant FacingSheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const std::uint32_t row = rows_.sheetLine(static_cast<std::uint32_t>(index.row()));
    const std::uint32_t col = cols_.sheetLine(static_cast<std::uint32_t>(index.column()));
    if (row == 0 || col == 0) {
        if (role == Qt::BackgroundRole) return QBrush(QColor(128, 128, 128), Qt::BDiagPattern);
        return {};
    }
    // Gaps push lines down, so the tail of the grid can lie beyond the sheet's limits; it stays
    // blank.
    if (row > excel::kMaxRows || col > excel::kMaxCols) return {};
    if (role == FrameRole) {
        if (!framed_) return {};
        const excel::PaintRect& f = *framed_;
        if (row < f.firstRow || row > f.lastRow || col < f.firstCol || col > f.lastCol) return {};
        // The top left cell of a 2 by 2 frame gives 1 | 2 = 3; a frame of one cell gives 15.
        return (col == f.firstCol ? 1 : 0) | (row == f.firstRow ? 2 : 0) | (col == f.lastCol ? 4 : 0) |
               (row == f.lastRow ? 8 : 0);
    }
    return cells_.data(cells_.index(static_cast<int>(row - 1), static_cast<int>(col - 1)), role);
}

QColor FacingSheetModel::movedBandColor() { return QColor(255, 196, 64); }

void FacingSheetModel::setMovedBands(std::vector<MovedBand> bands) {
    moved_ = std::move(bands);
    if (rowCount_ > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount_ - 1);
}

QVariant FacingSheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (orientation == Qt::Vertical && (role == Qt::BackgroundRole || role == Qt::ToolTipRole) && !moved_.empty()) {
        const std::uint32_t row = rows_.sheetLine(static_cast<std::uint32_t>(section));
        for (const MovedBand& band : moved_)
            if (row != 0 && band.firstRow <= row && row <= band.lastRow)
                return role == Qt::BackgroundRole ? QVariant(QBrush(movedBandColor())) : QVariant(band.text);
        // Outside the bands a tooltip request falls through to the hidden-line text below, so a
        // band's text wins where both apply.
        if (role == Qt::BackgroundRole) return {};
    }
    if (role == Qt::ToolTipRole) {
        // a hidden line's header says so, as the viewer's does; a gap has no line to hide
        const LineLayout& lines = orientation == Qt::Horizontal ? cols_ : rows_;
        const std::uint32_t line = lines.sheetLine(static_cast<std::uint32_t>(section));
        return line ? cells_.headerData(static_cast<int>(line - 1), orientation, role) : QVariant();
    }
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        const std::uint32_t col = cols_.sheetLine(static_cast<std::uint32_t>(section));
        return col ? columnLetters(col) : QString();
    }
    const std::uint32_t row = rows_.sheetLine(static_cast<std::uint32_t>(section));
    return row ? QVariant(row) : QVariant(QString());
}

// A cell that lands outside rowCount_ or colCount_ gives an invalid index, since
// QAbstractTableModel::index checks the range.
QModelIndex FacingSheetModel::indexOfCell(std::uint32_t row, std::uint32_t col) const {
    return index(static_cast<int>(rows_.gridLine(row)), static_cast<int>(cols_.gridLine(col)));
}

void FacingSheetModel::setFramed(std::optional<excel::PaintRect> cells) {
    framed_ = cells;
    // The whole grid is announced because the old frame has to vanish as well as the new one
    // appear.
    if (rowCount_ > 0 && colCount_ > 0) emit dataChanged(index(0, 0), index(rowCount_ - 1, colCount_ - 1), {FrameRole});
}

}  // namespace soronea::ui
