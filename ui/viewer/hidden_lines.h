#pragma once
#include <functional>

#include "excel/sheet.h"

class QHeaderView;

namespace soronea::ui {

// A hidden row or column is shown this narrow rather than not at all, hatched, so that a
// difference in it can be seen and its header says why.
constexpr int kHiddenLinePixels = 5;

// Narrows the sections of `header` (rows when `rows`, else columns) that show hidden lines
// of `sheet`, for sheet lines first..last (1-based). `section` gives the header's section of
// a sheet line, or -1 where the line is not to be narrowed (a line the facing grid shows).
void narrowHiddenLines(QHeaderView* header, const excel::Sheet& sheet, bool rows, std::uint32_t first,
                       std::uint32_t last, const std::function<int(std::uint32_t)>& section);

}  // namespace soronea::ui
