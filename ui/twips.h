#pragma once
#include <QPaintDevice>
#include <QRect>

namespace soronea::ui {

// Positions in the windows are given in twips (1/1440 inch) and become pixels at the
// device's logical DPI: 15 twips a pixel at 96 DPI.
class Twips {
public:
    explicit Twips(const QPaintDevice& device) : dpiX_(device.logicalDpiX()), dpiY_(device.logicalDpiY()) {}
    Twips(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

    int x(int twips) const { return scaled(twips, dpiX_); }
    int y(int twips) const { return scaled(twips, dpiY_); }
    QRect rect(int left, int top, int width, int height) const {
        return QRect(x(left), y(top), x(width), y(height));
    }

private:
    static int scaled(int twips, int dpi) {
        const long long t = static_cast<long long>(twips) * dpi;
        return static_cast<int>((t + (t >= 0 ? 720 : -720)) / 1440);
    }
    int dpiX_, dpiY_;
};

}  // namespace soronea::ui
