#include "ui/viewer/grid_view.h"

#include <QTableView>

#include "ui/viewer/cell_delegate.h"

namespace soronea::ui {

void setUpSheetView(QTableView* view) {
    if (!qobject_cast<CellDelegate*>(view->itemDelegate())) view->setItemDelegate(new CellDelegate(view));
    // The selection tints rather than hides: a painted cell stays red when selected.
    QPalette grid = view->palette();
    grid.setColor(QPalette::Highlight, QColor(33, 115, 70, 60));
    grid.setColor(QPalette::HighlightedText, grid.color(QPalette::Text));
    view->setPalette(grid);
    view->setWordWrap(false);
    // The cells draw the grid lines, leaving out those a text runs on over.
    view->setShowGrid(false);
    // a spreadsheet cuts a long text at the cell border, it does not end it with "…"
    view->setTextElideMode(Qt::ElideNone);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

}  // namespace soronea::ui
