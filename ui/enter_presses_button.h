#pragma once

class QPushButton;

namespace soronea::ui {

// Enter (or the keypad's Enter) on a focused button presses it, as on the desktop the
// design comes from, though the button is not its window's default one.
void letEnterPress(QPushButton* button);

}  // namespace soronea::ui
