#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "excel/paint_marks.h"
#include "ui/viewer/sheet_model.h"

namespace soronea::ui {

// Where the lines (rows or columns) of a sheet stand in a grid shared with another sheet:
// line k of the grid shows the sheet's line lines[k], or nothing (0) where the other sheet
// has a line this one lacks. Past the listed ones, grid and sheet lines go on one for one.
// Empty: grid line k is sheet line k + 1.
class LineLayout {
public:
    LineLayout() = default;
    explicit LineLayout(std::vector<std::uint32_t> lines);

    // The sheet's line at 0-based grid line k; 0 for a gap.
    std::uint32_t sheetLine(std::uint32_t k) const;
    // The 0-based grid line showing the sheet's line n.
    std::uint32_t gridLine(std::uint32_t n) const;
    std::uint32_t listed() const { return static_cast<std::uint32_t>(lines_.size()); }

private:
    std::vector<std::uint32_t> lines_;
    std::vector<std::uint32_t> grid_;  // by sheet line - 1: its grid line
};

// One side of the comparison window's grids: a sheet laid out on rows and columns it
// shares with the sheet it was compared with, so that facing lines stand side by side.
// A gap (a line only the other sheet has) is drawn as a hatched band. Cells come from a
// SheetModel, looked up as they are drawn.
class FacingSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    FacingSheetModel(const excel::WorkbookData& workbook, const excel::Sheet& sheet, LineLayout rows, LineLayout cols,
                     int rowCount, int colCount, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const excel::Sheet& sheet() const { return cells_.sheet(); }
    const LineLayout& rows() const { return rows_; }
    const LineLayout& cols() const { return cols_; }
    // The grid index showing the sheet's cell (row, col), 1-based.
    QModelIndex indexOfCell(std::uint32_t row, std::uint32_t col) const;

    // Cells framed as the current difference, in the sheet's own coordinates; none when empty.
    void setFramed(std::optional<excel::PaintRect> cells);
    // Runs of the sheet's rows (1-based, inclusive) reported moved, each with the list's text
    // of its move: their row headers are drawn in one colour on both sides, which links them.
    struct MovedBand {
        std::uint32_t firstRow, lastRow;
        QString text;
    };
    void setMovedBands(std::vector<MovedBand> bands);
    static QColor movedBandColor();
    // Sides of a cell's frame: left, top, right, bottom as bits 1, 2, 4, 8.
    static constexpr int FrameRole = Qt::UserRole + 10;

private:
    SheetModel cells_;
    LineLayout rows_, cols_;
    int rowCount_, colCount_;
    std::optional<excel::PaintRect> framed_;
    std::vector<MovedBand> moved_;
};

}  // namespace soronea::ui
