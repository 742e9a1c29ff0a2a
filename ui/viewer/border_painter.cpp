/*
 * Maps each border style to a line width, a pen pattern and a doubled flag, then draws a cell's
 * lines from that. Solid edges become filled rectangles and patterned ones parallel pen lines,
 * both stepped from the cell's outermost pixels inwards, so a thicker edge never leaves its cell.
 * Bottom and right are drawn first, then top and left where asked for, and the diagonals last,
 * over the edges.
 */
#include "ui/viewer/border_painter.h"

#include <QPainter>
#include <QPen>

#include "ui/viewer/sheet_model.h"

namespace soronea::ui {
namespace {

using excel::BorderStyle;

// A width of 0 means there is nothing to draw, and callers test it before they use the pen.
struct LineLook {
    int width;          // pixels across
    Qt::PenStyle pen;   // along
    bool doubled;       // two thin lines with a pixel between
};

LineLook lookOf(BorderStyle s) {
    switch (s) {
    case BorderStyle::None: return {0, Qt::NoPen, false};
    case BorderStyle::Thin: return {1, Qt::SolidLine, false};
    case BorderStyle::Hair: return {1, Qt::DotLine, false};
    case BorderStyle::Dotted: return {1, Qt::DotLine, false};
    case BorderStyle::Dashed: return {1, Qt::DashLine, false};
    case BorderStyle::DashDot: return {1, Qt::DashDotLine, false};
    case BorderStyle::DashDotDot: return {1, Qt::DashDotDotLine, false};
    case BorderStyle::Medium: return {2, Qt::SolidLine, false};
    case BorderStyle::MediumDashed: return {2, Qt::DashLine, false};
    case BorderStyle::MediumDashDot: return {2, Qt::DashDotLine, false};
    case BorderStyle::MediumDashDotDot: return {2, Qt::DashDotDotLine, false};
    case BorderStyle::SlantDashDot: return {2, Qt::DashDotLine, false};
    case BorderStyle::Thick: return {3, Qt::SolidLine, false};
    // The width counts the gap: offsets 0 and 2 are drawn and offset 1 is left out.
    case BorderStyle::Double: return {3, Qt::SolidLine, true};
    }
    return {0, Qt::NoPen, false};
}

// One edge from `a` to `b`, its further lines stepped by `inward` (towards the cell's inside).
void paintEdge(QPainter* p, const excel::BorderLine& line, QPoint a, QPoint b, QPoint inward) {
    const LineLook look = lookOf(line.style);
    if (look.width == 0) return;
    const QColor color = toQColor(line.color);
    if (look.pen == Qt::SolidLine) {
        // a solid line is filled, the fastest way a painter has to draw it
        for (int k = 0; k < look.width; ++k) {
            if (look.doubled && k == 1) continue;
            const QPoint step = inward * k;
            // A QRect made from two points includes both, so an edge from (10,29) to (59,29) fills
            // 50 by 1 pixels.
            p->fillRect(QRect(a + step, b + step).normalized(), color);
        }
        return;
    }
    // The pen stays one pixel wide and the loop adds the thickness. Qt measures dashes in pen
    // widths, so a medium dash keeps the length of a thin one, and both lines start at the same
    // end, which keeps their dashes side by side.
    QPen pen(color, 1, look.pen);
    pen.setCosmetic(true);
    p->setPen(pen);
    for (int k = 0; k < look.width; ++k) p->drawLine(a + inward * k, b + inward * k);
}

}  // namespace

void paintBorders(QPainter* painter, const QRect& r, const excel::Borders& b, bool drawTop, bool drawLeft) {
    painter->save();
    // QRect's bottom is its last row inside: for a cell at y 10 and 20 high it is 29, so a medium
    // line covers rows 29 and 28.
    paintEdge(painter, b.bottom, r.bottomLeft(), r.bottomRight(), QPoint(0, -1));
    paintEdge(painter, b.right, r.topRight(), r.bottomRight(), QPoint(-1, 0));
    if (drawTop) paintEdge(painter, b.top, r.topLeft(), r.topRight(), QPoint(0, 1));
    if (drawLeft) paintEdge(painter, b.left, r.topLeft(), r.bottomLeft(), QPoint(1, 0));
    for (const auto& [line, from, to] : {std::tuple{&b.diagonalUp, r.bottomLeft(), r.topRight()},
                                         std::tuple{&b.diagonalDown, r.topLeft(), r.bottomRight()}}) {
        const LineLook look = lookOf(line->style);
        if (look.width == 0) continue;
        // A diagonal has no inward step, so its whole width goes to the pen.
        QPen pen(toQColor(line->color), look.width, look.pen);
        painter->setPen(pen);
        painter->drawLine(from, to);
    }
    painter->restore();
}

}  // namespace soronea::ui
