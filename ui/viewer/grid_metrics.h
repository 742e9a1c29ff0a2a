#pragma once

namespace soronea::ui {

// Column widths are stored in characters of the default font's widest digit, padding
// included; row heights in points. The grid shows them at the screen's logical DPI.
class GridMetrics {
public:
    GridMetrics(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

    // The standard column is 8.43 characters, 64 pixels at 96 DPI (digit 7 px + 5 px padding).
    int columnPixels(double characters) const;
    int rowPixels(double points) const;
    int defaultColumnPixels() const { return columnPixels(kDefaultColumnWidth); }
    int defaultRowPixels() const { return rowPixels(kDefaultRowHeight); }

    static constexpr double kDefaultColumnWidth = 9.140625;  // 8.43 characters as files store it
    static constexpr double kDefaultRowHeight = 15;

private:
    int dpiX_, dpiY_;
};

}  // namespace soronea::ui
