#pragma once
#include <cstdint>

#include "excel/workbook_data.h"

namespace soronea::engine {

// The borders around a cell as they are drawn. An edge two cells share may be stated by
// both (a cell's bottom and the top of the cell below it): the heavier line is drawn, by
// its width first and then by how much of its length it inks (double over thick over
// medium over thin, a solid line over a dashed one over a dotted one over a hair line);
// of two lines of one style the one of the cell below or to the right is drawn, being
// drawn last. The diagonals are the cell's own.
excel::Borders drawnBorders(const excel::WorkbookData& book, const excel::Sheet& sheet, std::uint32_t row,
                            std::uint32_t col);

// The line drawn on an edge that `first` (the cell above or to the left) and `second` both state.
excel::BorderLine drawnEdge(const excel::BorderLine& first, const excel::BorderLine& second);

// Whether a format states any edge, so that only the cells beside it can have one drawn.
bool hasEdges(const excel::Borders& b);

}  // namespace soronea::engine
