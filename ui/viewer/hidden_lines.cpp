/*
 * Walks the sheet's hidden runs, clips each to the lines asked for, and sets the header sections
 * showing them to the fixed narrow width.
 */
#include "ui/viewer/hidden_lines.h"

#include <QHeaderView>

#include <algorithm>

namespace soronea::ui {

void narrowHiddenLines(QHeaderView* header, const excel::Sheet& sheet, bool rows, std::uint32_t first,
                       std::uint32_t last, const std::function<int(std::uint32_t)>& section) {
    const int count = header->count();
    for (const excel::LineRun& run : rows ? sheet.hiddenRows() : sheet.hiddenCols()) {
        if (run.last < first) continue;
        // Stopping here relies on runs in ascending order.
        if (run.first > last) break;
        for (std::uint32_t n = std::max(run.first, first); n <= std::min(run.last, last); ++n) {
            const int s = section(n);
            // Sections past the header's end do not exist yet.
            if (s >= count) break;
            if (s >= 0) header->resizeSection(s, kHiddenLinePixels);
        }
    }
}

}  // namespace soronea::ui
