#pragma once
#include <QRect>

#include "excel/style.h"

class QPainter;

namespace soronea::ui {

// Draws a cell's borders as the office suite draws their styles: thin, medium and thick
// lines one, two and three pixels wide, dashes and dots in their patterns, a double line
// as two. Each cell draws its bottom and right edges inside its own rectangle (the drawn
// edge its neighbour shares, so nothing is drawn twice), and its top and left only where
// no cell lies above or to the left of it in the grid.
void paintBorders(QPainter* painter, const QRect& cell, const excel::Borders& borders, bool drawTop, bool drawLeft);

}  // namespace soronea::ui
