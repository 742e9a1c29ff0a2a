#pragma once
#include <QLineEdit>

namespace soronea::ui {

// A path text box that reports when the user moves into it and out of it. Switching to
// another application or opening a popup (a context menu, the menu bar) is no leave:
// the box still holds the focus of its window, as it did before.
class PathBox : public QLineEdit {
    Q_OBJECT
public:
    explicit PathBox(QWidget* parent = nullptr);

signals:
    void gotFocus();
    void lostFocus();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool focused_ = false;
};

}  // namespace soronea::ui
