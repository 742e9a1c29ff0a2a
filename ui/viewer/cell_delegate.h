#pragma once
#include <QStyledItemDelegate>

namespace soronea::ui {

// Draws cells the way a spreadsheet does: a text too long for its cell runs on over the
// empty cells to its right, a General number shows the digits its column has room for,
// and any other number that does not fit shows as "###".
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Role of SheetModel: true for a number or date, which never runs over.
    static constexpr int IsNumberRole = Qt::UserRole + 1;
    // Role of SheetModel: the number of a cell under General, which a narrow column shows
    // with fewer digits before it gives up with "###".
    static constexpr int GeneralNumberRole = Qt::UserRole + 2;

private:
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintOverflowFromLeft(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace soronea::ui
