/*
 * Gives each merged area its span in the view once, when the grid has grown enough to hold it.
 */
#include "ui/viewer/merged_spans.h"

#include <QTableView>

namespace soronea::ui {

void MergedSpans::showWithin(int rows, int cols) {
    for (std::size_t k = 0; k < sheet_.merged.size(); ++k) {
        const auto& m = sheet_.merged[k];
        if (shown_[k] || static_cast<int>(m.lastRow) > rows || static_cast<int>(m.lastCol) > cols) continue;
        const int height = static_cast<int>(m.lastRow - m.firstRow + 1), width = static_cast<int>(m.lastCol - m.firstCol + 1);
        shown_[k] = true;
        // Sheet positions are 1-based and inclusive, the view's 0-based: rows 2 to 4 become row 1,
        // height 3.
        if (height > 1 || width > 1)
            view_->setSpan(static_cast<int>(m.firstRow) - 1, static_cast<int>(m.firstCol) - 1, height, width);
    }
}

}  // namespace soronea::ui
