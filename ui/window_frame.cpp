/*
 * Finds the largest frame overhead among the application's visible top-level windows.
 */
#include "ui/window_frame.h"

#include <QApplication>
#include <QWidget>

namespace soronea::ui {

QSize frameAllowance() {
    QSize most(8, 32);
    // Width and height grow separately, so each may come from a different window.
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow()) most = most.expandedTo(w->frameGeometry().size() - w->size());
    return most;
}

}  // namespace soronea::ui
