/*
 * Turns raw focus events into one gotFocus and one lostFocus per visit, with focused_ remembering
 * that a visit is open.
 */
#include "ui/path_box.h"

#include <QFocusEvent>

namespace soronea::ui {

PathBox::PathBox(QWidget* parent) : QLineEdit(parent) { setDragEnabled(true); }

void PathBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Still set after a window switch or popup, so coming back emits nothing.
    if (focused_) return;
    focused_ = true;
    emit gotFocus();
}

void PathBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    if (!focused_) return;
    focused_ = false;
    emit lostFocus();
}

}  // namespace soronea::ui
