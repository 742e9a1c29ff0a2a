#pragma once
#include <QColor>

namespace soronea::ui {

// The Windows system colours the windows were designed with, at their default values,
// so that the layout looks the same whatever desktop theme is active.
namespace system_color {
inline QColor windowText() { return QColor(0, 0, 0); }          // index 8
inline QColor activeBorder() { return QColor(180, 180, 180); }  // index 10
inline QColor buttonFace() { return QColor(240, 240, 240); }    // index 15
inline QColor buttonText() { return QColor(0, 0, 0); }          // index 18
}  // namespace system_color

}  // namespace soronea::ui
