#pragma once
#include <QFont>

namespace soronea::ui {

// The fonts the windows ask for are the Windows Japanese fonts; where they are not
// installed, the metric-compatible IPA fonts stand in for them. Safe to call repeatedly.
void installFontSubstitutes();

// "ＭＳ ゴシック" 9 pt, the font of the windows and their controls.
QFont gothicFont();
// "ＭＳ Ｐゴシック" 9 pt, the proportional variant some buttons use.
QFont proportionalGothicFont();

}  // namespace soronea::ui
