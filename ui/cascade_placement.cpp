#include "ui/cascade_placement.h"

#include <algorithm>

namespace soronea::ui {
namespace {

constexpr int kInset = 40;  // from the screen's corner to the first window
constexpr int kStep = 32;   // from one window to the next, down and right
constexpr int kMostSteps = 10;
constexpr int kLeastPlaces = 4;  // a small screen makes the windows smaller to keep these

}  // namespace

CascadePlacement cascadePlacement(const QRect& area, const QSize& frame, const QSize& wanted, const QSize& least,
                                  int opened) {
    // Room for the window at the first places, so that the windows of a run, and of the
    // run before, never lie exactly on each other.
    const int steps = kStep * (kLeastPlaces - 1);
    const QSize screenRoom = (area.size() - frame).expandedTo(QSize(1, 1));
    const QSize room = area.size() - frame - QSize(kInset + steps, kInset + steps);
    // Never past the screen, even where the window's least size asks for more.
    const QSize size = wanted.boundedTo(room.expandedTo(least)).boundedTo(screenRoom);
    const QSize spare = area.size() - frame - size - QSize(kInset, kInset);
    // Where the next step would reach past the screen the steps begin again at its corner.
    const int fit = std::clamp(std::min(spare.width(), spare.height()) / kStep + 1, 1, kMostSteps);
    const int offset = kInset + kStep * (std::max(0, opened) % fit);
    const QPoint at(area.left() + std::max(0, std::min(offset, area.width() - frame.width() - size.width())),
                    area.top() + std::max(0, std::min(offset, area.height() - frame.height() - size.height())));
    return {at, size};
}

}  // namespace soronea::ui
