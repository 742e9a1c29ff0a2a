#pragma once
#include <QRect>
#include <QSize>

namespace soronea::ui {

// Where the windows of a run (viewers and 比較結果 alike) open: each a step down and right of
// the one before, inside the screen's available area, never larger than what it leaves.
struct CascadePlacement {
    QPoint position;  // of the frame's top-left corner
    QSize size;       // of the window without its frame
};

// `opened` counts the windows placed before; `wanted` is the window's design size and
// `least` the smallest it may be made where the screen is short of room.
CascadePlacement cascadePlacement(const QRect& area, const QSize& frame, const QSize& wanted, const QSize& least,
                                  int opened);

}  // namespace soronea::ui
