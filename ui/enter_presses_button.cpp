/*
 * Lets a focused button be pressed with Enter, through an event filter that is a child of the
 * button and so is destroyed with it.
 */
#include "ui/enter_presses_button.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace soronea::ui {
namespace {

class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, so that flag alone is ignored; Ctrl+Enter
        // still passes through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled()) return false;
        button->animateClick();
        return true;
    }
};

}  // namespace

void letEnterPress(QPushButton* button) { button->installEventFilter(new EnterPresses(button)); }

}  // namespace soronea::ui
