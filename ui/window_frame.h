#pragma once
#include <QSize>

namespace soronea::ui {

// What the window system adds around a window, for placing one before it is shown: at
// least a typical title bar and border, and as much as it adds to any window shown (a
// window of fixed size, as the main window, may have a thinner frame than others).
QSize frameAllowance();

}  // namespace soronea::ui
