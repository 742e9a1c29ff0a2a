/*
 * Keeps a wanted colour where its contrast with the fill reaches a threshold, and otherwise falls
 * back to black or white.
 */
#include "ui/readable_colors.h"

#include <algorithm>
#include <cmath>

namespace soronea::ui {
namespace {

// WCAG's thresholds: body text, and a graphical mark such as a frame.
constexpr double kTextContrast = 4.5;
constexpr double kMarkContrast = 3.0;

// Undoes the sRGB curve for a channel from 0 to 1, since luminance is a sum of linear light.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// A tie goes to black. Grey 128 has luminance of about 0.216, which gives 5.3 against black and
// 3.9 against white, so black.
QColor blackOrWhiteOn(const QColor& fill) {
    return contrastRatio(fill, Qt::black) >= contrastRatio(fill, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pure red on white comes to just under 4.0: too little for text, which turns black, but enough
// for a frame.
QColor readableTextOn(const QColor& fill, const QColor& font) {
    return contrastRatio(fill, font) >= kTextContrast ? font : blackOrWhiteOn(fill);
}

QColor frameColorOn(const QColor& fill, const QColor& preferred) {
    return contrastRatio(fill, preferred) >= kMarkContrast ? preferred : blackOrWhiteOn(fill);
}

}  // namespace soronea::ui
