#pragma once
#include <QAbstractTableModel>
#include <QFont>

#include <cstdint>
#include <optional>
#include <vector>

#include "excel/workbook_data.h"

Q_DECLARE_METATYPE(soronea::excel::Borders)

namespace soronea::ui {

// One sheet of a workbook as a grid. Nothing is copied: each request looks the cell up
// in the sheet, so a sheet of a million cells opens as fast as an empty one. The grid
// reaches a little beyond the last used or painted cell and grows as it is scrolled.
class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    SheetModel(const excel::WorkbookData& workbook, const excel::Sheet& sheet, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Makes the grid reach (row, col), 1-based, so that it can be shown.
    void ensureReaches(std::uint32_t row, std::uint32_t col);

    const excel::Sheet& sheet() const { return sheet_; }

private:
    // What a cell's roles are made from. A view asks for several roles of one cell in a
    // row, so the last cell asked for is kept and its text formatted once.
    struct CellLook {
        std::uint32_t row = 0, col = 0;  // 0 until a cell is looked up
        const excel::Cell* cell = nullptr;
        std::uint32_t format = 0;  // the governing format, as effectiveFormat gives it
        bool hasText = false;
        std::string text;  // display text, made on the first request for it
        QString shown;
    };

    const CellLook& look(std::uint32_t row, std::uint32_t col) const;
    const CellLook& lookWithText(std::uint32_t row, std::uint32_t col) const;
    const std::string& codeOf(std::uint32_t format) const;
    bool isGeneral(std::uint32_t format) const;
    QFont fontOf(std::uint32_t format) const;

    const excel::WorkbookData& workbook_;
    const excel::Sheet& sheet_;
    int rows_ = 0;
    int cols_ = 0;
    mutable std::vector<std::optional<QFont>> fonts_;         // by cell format
    mutable std::vector<std::optional<std::string>> codes_;   // number format codes, by cell format
    mutable std::vector<std::optional<bool>> general_;        // code is General, by cell format
    bool anyBorders_;  // a format states a border: only then are the borders drawn looked up
    mutable CellLook last_;
    // The cells the kept look was found in: should the sheet's cells move, it is looked up again.
    mutable const excel::Cell* lastCells_ = nullptr;
    mutable std::size_t lastCount_ = 0;
};

// "A", "Z", "AA", ... for a 1-based column.
QString columnLetters(std::uint32_t col);
// "B3"
QString cellAddress(std::uint32_t row, std::uint32_t col);
// A cell's value in full, as a formula bar shows it ("TRUE", "#DIV/0!", a date with its
// time): the status lines show it as the list of differences does.
QString cellValueText(const excel::WorkbookData& book, const excel::Sheet& sheet, std::uint32_t row, std::uint32_t col);
QColor toQColor(excel::Rgb rgb);

}  // namespace soronea::ui
