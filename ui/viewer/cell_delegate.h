#pragma once
#include <QStyledItemDelegate>

namespace soronea::ui {

// Draws cells the way a spreadsheet does: a text too long for its cell runs on over the
// empty cells to its right, and a number that does not fit shows as "###".
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Role of SheetModel: true for a number or date, which never runs over.
    static constexpr int IsNumberRole = Qt::UserRole + 1;

private:
    void paintOverflowFromLeft(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace soronea::ui
