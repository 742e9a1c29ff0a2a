#pragma once
#include <QColor>

namespace soronea::ui {

// The contrast ratio of two colours as WCAG defines it, from 1 (alike) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// The text colour for a cell painted `fill` in our own windows: the font's own where it
// reads well on the fill, else black or white, whichever contrasts more.
QColor readableTextOn(const QColor& fill, const QColor& font);

// A frame drawn over a cell filled `fill`: `preferred` where it stands out from the fill,
// else black or white, whichever contrasts more.
QColor frameColorOn(const QColor& fill, const QColor& preferred);

}  // namespace soronea::ui
