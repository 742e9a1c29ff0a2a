#include "ui/viewer/cell_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include "excel/display_text.h"
#include "ui/readable_colors.h"

namespace soronea::ui {
namespace {

constexpr int kMaxRunOver = 30;  // columns a text may run over, as far as anyone reads
constexpr int kPadding = 3;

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
    paintCell(painter, shown, index);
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

void CellDelegate::paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        paintOverflowFromLeft(painter, option, index);
        return;
    }
    if (!index.data(IsNumberRole).toBool()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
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
                    return;
                }
            }
        }
        const int hashes = std::max(0, available / std::max(1, metrics.horizontalAdvance(QLatin1Char('#'))));
        opt.text = QString(hashes, QLatin1Char('#'));
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        return;
    }
    // as the base's paint() draws it
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

// An empty cell shows the part of a text from the left that runs over it.
void CellDelegate::paintOverflowFromLeft(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    const auto* view = qobject_cast<const QTableView*>(option.widget);
    if (!view) return;
    const QAbstractItemModel* model = index.model();
    for (int col = index.column() - 1, steps = 0; col >= 0 && steps < kMaxRunOver; --col, ++steps) {
        const QModelIndex left = model->index(index.row(), col);
        const QString text = left.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        if (left.data(IsNumberRole).toBool()) return;
        const int align = left.data(Qt::TextAlignmentRole).toInt();
        if (align & (Qt::AlignRight | Qt::AlignHCenter)) return;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, left);
        const int x = view->columnViewportPosition(col) + kPadding;
        const QFontMetrics metrics(opt.font);
        if (x + metrics.horizontalAdvance(text) <= option.rect.left()) return;
        painter->save();
        painter->setClipRect(option.rect);
        painter->setFont(opt.font);
        const QVariant fg = left.data(Qt::ForegroundRole);
        painter->setPen(fg.isValid() ? fg.value<QBrush>().color() : option.palette.color(QPalette::Text));
        QRect line(x, option.rect.top(), metrics.horizontalAdvance(text) + 1, option.rect.height());
        painter->drawText(line, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
        painter->restore();
        return;
    }
}

}  // namespace soronea::ui
