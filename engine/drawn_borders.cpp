/*
 * Works out the lines seen around a cell when neighbouring cells state the same edge. drawnBorders
 * starts from the cell's own format and settles each side against the neighbour's facing line.
 * drawnEdge makes that choice by the rank that weight gives each style.
 */
#include "engine/drawn_borders.h"

namespace soronea::engine {
namespace {

using excel::BorderLine;
using excel::BorderStyle;

// Only the order of the numbers matters. None ranks lowest, so any line beats an absent one.
int weight(BorderStyle s) {
    switch (s) {
    case BorderStyle::None: return 0;
    case BorderStyle::Hair: return 1;
    case BorderStyle::Dotted: return 2;
    case BorderStyle::DashDotDot: return 3;
    case BorderStyle::DashDot: return 4;
    case BorderStyle::Dashed: return 5;
    case BorderStyle::Thin: return 6;
    case BorderStyle::MediumDashDotDot: return 7;
    case BorderStyle::SlantDashDot: return 8;
    case BorderStyle::MediumDashDot: return 9;
    case BorderStyle::MediumDashed: return 10;
    case BorderStyle::Medium: return 11;
    case BorderStyle::Thick: return 12;
    case BorderStyle::Double: return 13;
    }
    return 0;
}

const excel::Borders& bordersAt(const excel::WorkbookData& book, const excel::Sheet& sheet, std::uint32_t row,
                                std::uint32_t col) {
    return book.styles.format(sheet.effectiveFormat(row, col)).borders;
}

}  // namespace

BorderLine drawnEdge(const BorderLine& first, const BorderLine& second) {
    // Strictly greater, so that a tie goes to second: Thin (6) beats Dashed (5) from either place,
    // but of two Thin lines second is taken.
    return weight(first.style) > weight(second.style) ? first : second;
}

bool hasEdges(const excel::Borders& b) {
    return b.left.style != BorderStyle::None || b.right.style != BorderStyle::None ||
           b.top.style != BorderStyle::None || b.bottom.style != BorderStyle::None;
}

excel::Borders drawnBorders(const excel::WorkbookData& book, const excel::Sheet& sheet, std::uint32_t row,
                            std::uint32_t col) {
    excel::Borders b = bordersAt(book, sheet, row, col);
    // The upper or left cell is passed first on all four sides, so both cells at an edge arrive at
    // the same line. At the sheet's limits there is no neighbour and the cell's own line stays.
    if (row > 1) b.top = drawnEdge(bordersAt(book, sheet, row - 1, col).bottom, b.top);
    if (row < excel::kMaxRows) b.bottom = drawnEdge(b.bottom, bordersAt(book, sheet, row + 1, col).top);
    if (col > 1) b.left = drawnEdge(bordersAt(book, sheet, row, col - 1).right, b.left);
    if (col < excel::kMaxCols) b.right = drawnEdge(b.right, bordersAt(book, sheet, row, col + 1).left);
    // a line of no style has no colour to tell apart
    for (BorderLine* e : {&b.top, &b.bottom, &b.left, &b.right, &b.diagonalUp, &b.diagonalDown})
        if (e->style == BorderStyle::None) e->color = excel::kBlack;
    return b;
}

}  // namespace soronea::engine
