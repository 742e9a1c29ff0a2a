/*
 * Converts stored column widths and row heights to whole pixels, never below 0.
 */
#include "ui/viewer/grid_metrics.h"

#include <algorithm>
#include <cmath>

namespace soronea::ui {

int GridMetrics::columnPixels(double characters) const {
    const double digit = 7.0 * dpiX_ / 96.0;
    return std::max(0, static_cast<int>(std::lround(characters * digit)));
}

int GridMetrics::rowPixels(double points) const {
    // At 96 DPI, 15 points give 20 pixels.
    return std::max(0, static_cast<int>(std::lround(points * dpiY_ / 72.0)));
}

}  // namespace soronea::ui
