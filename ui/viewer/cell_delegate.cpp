#include "ui/viewer/cell_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>

#include <limits>

#include "excel/display_text.h"
#include "ui/readable_colors.h"
#include "ui/viewer/border_painter.h"
#include "ui/viewer/sheet_model.h"

namespace soronea::ui {
namespace {

constexpr int kMaxRunOver = 30;  // columns a text may run over, as far as anyone reads
constexpr int kPadding = 3;
// What paintCell returns for a left-aligned text, whose reach is measured only when asked.
constexpr int kReachesItsText = std::numeric_limits<int>::min();

}  // namespace

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The style fills a selected cell with the selection colour alone; the cell's own fill
    // goes under it, so that the translucent selection only tints a painted cell.
    QStyleOptionViewItem shown = option;
    if (option.state & QStyle::State_Selected) {
        const QVariant fill = index.data(Qt::BackgroundRole);
        if (fill.isValid()) painter->fillRect(option.rect, fill.value<QBrush>());
        // and the text keeps its own colour, which the style would swap for the selection's
        const QVariant text = index.data(Qt::ForegroundRole);
        if (text.isValid()) shown.palette.setBrush(QPalette::HighlightedText, text.value<QBrush>());
    }
    const int look = index.data(LookRole).toInt();
    const int textRight = paintCell(painter, shown, index, look);
    paintGridLines(painter, option, index, textRight);
    if (look) paintLook(painter, option, index, look);
    // the current cell is framed, as a spreadsheet marks it
    if (option.state & QStyle::State_HasFocus) {
        painter->save();
        const QVariant fill = index.data(Qt::BackgroundRole);
        const QColor under = fill.isValid() ? fill.value<QBrush>().color() : option.palette.color(QPalette::Base);
        painter->setPen(QPen(frameColorOn(under, QColor(33, 115, 70)), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
        painter->restore();
    }
}

bool CellDelegate::cutShort(const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!index.data(IsNumberRole).toBool()) return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    const QVariant font = index.data(Qt::FontRole);
    const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : option.font);
    return metrics.horizontalAdvance(text) > option.rect.width() - 2 * kPadding;
}

bool CellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    if (event && event->type() == QEvent::ToolTip && index.isValid() && cutShort(option, index)) {
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view, option.rect);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void CellDelegate::paintGridLines(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                  int textRight) const {
    const auto* view = qobject_cast<const QTableView*>(option.widget);
    if (!view || view->showGrid()) return;
    const QRect& r = option.rect;
    const QModelIndex next = index.sibling(index.row(), index.column() + 1);
    // A text runs on over the line only into an empty cell, as it is drawn there.
    bool runsOn = (textRight == kReachesItsText || textRight > r.right()) && next.isValid() &&
                  !next.data(HasTextRole).toBool();
    if (runsOn && textRight == kReachesItsText) {
        const QVariant font = index.data(Qt::FontRole);
        const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : option.font);
        runsOn = r.left() + kPadding + metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) > r.right();
    }
    painter->save();
    QStyle* style = view->style();
    painter->setPen(QColor(static_cast<QRgb>(style->styleHint(QStyle::SH_Table_GridLineColor, &option, view))));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    if (!runsOn) painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

int CellDelegate::paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                            int look) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) {
        paintEmpty(painter, option, index);
        return paintOverflowFromLeft(painter, option, index);
    }
    if (!index.data(IsNumberRole).toBool()) {
        if (look & Wraps) {
            // a wrapped text stays inside its cell, on as many lines as it takes
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            opt.features |= QStyleOptionViewItem::WrapText;
            const QWidget* widget = option.widget;
            (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return option.rect.right();
        }
        QStyledItemDelegate::paint(painter, option, index);
        const int align = index.data(Qt::TextAlignmentRole).toInt();
        if (align & (Qt::AlignRight | Qt::AlignHCenter)) return option.rect.right();
        // measured only where it matters: beside an empty cell it may run on over
        return kReachesItsText;
    }
    // Only a number may be cut short, so only a number pays for measuring its text. The
    // option made here is the one the style draws from, not made a second time by the base.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QFontMetrics metrics(opt.font);
    const int available = option.rect.width() - 2 * kPadding;
    if (metrics.horizontalAdvance(text) > available) {
        const QVariant general = index.data(GeneralNumberRole);
        if (general.isValid()) {
            for (int width = static_cast<int>(text.size()) - 1; width > 0; --width) {
                const QString shorter = QString::fromStdString(excel::generalText(general.toDouble(), width));
                if (metrics.horizontalAdvance(shorter) <= available) {
                    opt.text = shorter;
                    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
                    return option.rect.right();
                }
            }
        }
        const int hashes = std::max(0, available / std::max(1, metrics.horizontalAdvance(QLatin1Char('#'))));
        opt.text = QString(hashes, QLatin1Char('#'));
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        return option.rect.right();
    }
    // as the base's paint() draws it
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    return option.rect.right();
}

void CellDelegate::paintLook(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                             int look) const {
    const QRect& r = option.rect;
    if (look & MayHaveBorders) {
        const QVariant borders = index.data(BordersRole);
        if (borders.isValid())
            paintBorders(painter, r, borders.value<excel::Borders>(), index.row() == 0, index.column() == 0);
    }
    if (look & InHiddenLine) {
        // narrowed or not, a hidden row or column is told by its hatching
        painter->fillRect(r, QBrush(QColor(0, 0, 0, 110), Qt::Dense6Pattern));
    }
    if (look & HasNote) {
        // the office suite's red corner of a cell with a note
        const int size = std::min({6, r.width() / 2, r.height() / 2});
        const QPoint corner = r.topRight();
        const QPoint triangle[3] = {corner, corner - QPoint(size, 0), corner + QPoint(0, size)};
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(192, 0, 0));
        painter->drawPolygon(triangle, 3);
        painter->restore();
    }
}

// Most of a screen is empty cells, and for one neither selected nor current the style
// draws only its fill: drawing that here spares the style's setting up for each of them.
void CellDelegate::paintEmpty(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QVariant fill = index.data(Qt::BackgroundRole);
    if (!fill.isValid()) return;
    const QPointF origin = painter->brushOrigin();
    painter->setBrushOrigin(option.rect.topLeft());
    painter->fillRect(option.rect, fill.value<QBrush>());
    painter->setBrushOrigin(origin);
}

// An empty cell shows the part of a text from the left that runs over it.
int CellDelegate::paintOverflowFromLeft(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    const int none = option.rect.left();
    const auto* view = qobject_cast<const QTableView*>(option.widget);
    if (!view) return none;
    const QAbstractItemModel* model = index.model();
    for (int col = index.column() - 1, steps = 0; col >= 0 && steps < kMaxRunOver; --col, ++steps) {
        const QModelIndex left = model->index(index.row(), col);
        const QString text = left.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        if (left.data(IsNumberRole).toBool()) return none;
        const int align = left.data(Qt::TextAlignmentRole).toInt();
        if (align & (Qt::AlignRight | Qt::AlignHCenter)) return none;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, left);
        const int x = view->columnViewportPosition(col) + kPadding;
        const QFontMetrics metrics(opt.font);
        if (x + metrics.horizontalAdvance(text) <= option.rect.left()) return none;
        painter->save();
        painter->setClipRect(option.rect);
        painter->setFont(opt.font);
        const QVariant fg = left.data(Qt::ForegroundRole);
        painter->setPen(fg.isValid() ? fg.value<QBrush>().color() : option.palette.color(QPalette::Text));
        QRect line(x, option.rect.top(), metrics.horizontalAdvance(text) + 1, option.rect.height());
        painter->drawText(line, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
        painter->restore();
        // a run over kMaxRunOver columns stops here
        return steps + 1 < kMaxRunOver ? x + metrics.horizontalAdvance(text) : none;
    }
    return none;
}

}  // namespace soronea::ui
