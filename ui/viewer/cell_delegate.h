#pragma once
#include <QStyledItemDelegate>

namespace soronea::ui {

// Draws cells the way a spreadsheet does: a text too long for its cell runs on over the
// empty cells to its right, a General number shows the digits its column has room for,
// and any other number that does not fit shows as "###". The view leaves the grid lines
// to it (setUpSheetView).
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A number cut short ("####", or fewer digits) shows its whole text as a tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The text a cell shows does not fit its width: it is drawn as "####" or with fewer digits.
    static bool cutShort(const QStyleOptionViewItem& option, const QModelIndex& index);

    // Role of SheetModel: true for a number or date, which never runs over.
    static constexpr int IsNumberRole = Qt::UserRole + 1;
    // Role of SheetModel: the number of a cell under General, which a narrow column shows
    // with fewer digits before it gives up with "###".
    static constexpr int GeneralNumberRole = Qt::UserRole + 2;
    // Role of SheetModel: what more than its text and fill a cell draws, as LookFlags.
    static constexpr int LookRole = Qt::UserRole + 3;
    enum LookFlags { HasNote = 1, InHiddenLine = 2, Wraps = 4, MayHaveBorders = 8 };
    // Role of SheetModel: the cell's borders as drawn (excel::Borders), where MayHaveBorders.
    static constexpr int BordersRole = Qt::UserRole + 4;
    // Role of SheetModel: whether the cell holds something to show, told without making its text.
    static constexpr int HasTextRole = Qt::UserRole + 5;

private:
    // Returns how far right (in the view's coordinates) the text drawn in the cell reaches;
    // a left-aligned text answers kReachesItsText, measured only beside an empty cell.
    int paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, int look) const;
    void paintEmpty(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    int paintOverflowFromLeft(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The grid lines at the cell's right and bottom, drawn by the cell so that a text running
    // on over the empty cells to its right is not crossed by them.
    void paintGridLines(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                        int textRight) const;
    // The file's borders over the grid lines, a note's corner marker and the hatching of a
    // hidden row or column.
    void paintLook(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, int look) const;
};

}  // namespace soronea::ui
