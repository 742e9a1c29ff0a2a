/*
 * Gives both grids the same row heights and column widths, so that facing lines stay level. Lines
 * that either sheet sizes itself are translated to grid lines through the layouts and gathered in
 * two maps with the larger size of the two sides; the other lines get the larger of the two
 * sheets' defaults. The sizes then go to the headers of both grids, and lines hidden on both sides
 * are narrowed last.
 */
#include "ui/compare/facing_line_sizes.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <map>
#include <tuple>

#include "ui/viewer/hidden_lines.h"

namespace soronea::ui {
namespace {

// A sheet's row height in pixels, by its row number; its default where it lists none.
int rowPixels(const excel::Sheet& sheet, std::uint32_t row, int fallback, const GridMetrics& m) {
    const auto& rows = sheet.rows();
    // The binary search relies on the sheet listing its rows in ascending order. A row that is
    // listed without a height gets the fallback too.
    const auto it = std::lower_bound(rows.begin(), rows.end(), row,
                                     [](const excel::RowInfo& r, std::uint32_t x) { return r.row < x; });
    return it != rows.end() && it->row == row && it->height ? m.rowPixels(*it->height) : fallback;
}

int colPixels(const excel::Sheet& sheet, std::uint32_t col, int fallback, const GridMetrics& m) {
    // The first range that holds the column and has a width decides; ranges without a width are
    // passed over.
    for (const excel::ColInfo& c : sheet.cols())
        if (c.first <= col && col <= c.last && c.width) return m.columnPixels(*c.width);
    return fallback;
}

int defaultRow(const excel::Sheet& s, const GridMetrics& m) {
    return s.defaultRowHeight ? m.rowPixels(*s.defaultRowHeight) : m.defaultRowPixels();
}
int defaultCol(const excel::Sheet& s, const GridMetrics& m) {
    return s.defaultColWidth ? m.columnPixels(*s.defaultColWidth) : m.defaultColumnPixels();
}

}  // namespace

void applyFacingLineSizes(QTableView* grid1, QTableView* grid2, const FacingSheets& f, int rowCount, int colCount,
                          const GridMetrics& m) {
    const int row1 = defaultRow(f.sheet1, m), row2 = defaultRow(f.sheet2, m);
    const int col1 = defaultCol(f.sheet1, m), col2 = defaultCol(f.sheet2, m);
    const int rowDefault = std::max(row1, row2), colDefault = std::max(col1, col2);
    // Only the lines a file sizes itself are visited: a sheet of a million rows lists few.
    std::map<int, int> rows, cols;
    const auto size = [](std::map<int, int>& sizes, int line, int px) {
        auto [it, added] = sizes.emplace(line, px);
        if (!added) it->second = std::max(it->second, px);
    };
    // Each sheet takes a turn as the one whose sized rows are visited, with the other sheet's
    // default as `theirs`. A row of 15 px facing an unsized row in a sheet with a default of 24 px
    // becomes 24; facing no row at all, it stays 15, even where rowDefault is 24.
    for (const auto& [sheet, layout, other, otherLayout, theirs] :
         {std::tuple{&f.sheet1, &f.rows1, &f.sheet2, &f.rows2, row2}, std::tuple{&f.sheet2, &f.rows2, &f.sheet1, &f.rows1, row1}})
        for (const excel::RowInfo& r : sheet->rows()) {
            if (!r.height) continue;
            const std::uint32_t line = layout->gridLine(r.row);
            if (static_cast<int>(line) >= rowCount) break;
            const std::uint32_t facing = otherLayout->sheetLine(line);
            const int px = std::max(m.rowPixels(*r.height), facing ? rowPixels(*other, facing, theirs, m) : 0);
            size(rows, static_cast<int>(line), px);
        }
    for (const auto& [sheet, layout, other, otherLayout, theirs] :
         {std::tuple{&f.sheet1, &f.cols1, &f.sheet2, &f.cols2, col2}, std::tuple{&f.sheet2, &f.cols2, &f.sheet1, &f.cols1, col1}})
        for (const excel::ColInfo& c : sheet->cols()) {
            if (!c.width) continue;
            for (std::uint32_t col = c.first; col <= c.last; ++col) {
                const std::uint32_t line = layout->gridLine(col);
                // This ends only the current range, which may run far beyond the grid's last
                // column.
                if (static_cast<int>(line) >= colCount) break;
                const std::uint32_t facing = otherLayout->sheetLine(line);
                size(cols, static_cast<int>(line), std::max(m.columnPixels(*c.width),
                                                            facing ? colPixels(*other, facing, theirs, m) : 0));
            }
        }
    for (QTableView* grid : {grid1, grid2}) {
        QHeaderView* v = grid->verticalHeader();
        QHeaderView* h = grid->horizontalHeader();
        v->setMinimumSectionSize(0);
        h->setMinimumSectionSize(0);
        // Setting the default resizes the sections already there, so it must come before the
        // single sizes below, which it would overwrite.
        v->setDefaultSectionSize(rowDefault);
        h->setDefaultSectionSize(colDefault);
        for (const auto& [line, px] : rows)
            if (px != rowDefault) v->resizeSection(line, px);
        for (const auto& [line, px] : cols)
            if (px != colDefault) h->resizeSection(line, px);
        // A line hidden on both sides is narrowed; one hidden on one side only keeps its size,
        // hatched on that side, so that the difference stands out beside its counterpart.
        for (const bool rowLines : {true, false}) {
            const LineLayout& mine = rowLines ? f.rows1 : f.cols1;
            const LineLayout& theirs = rowLines ? f.rows2 : f.cols2;
            const excel::Sheet& other = f.sheet2;
            // Walking sheet 1 is enough, since a line hidden on both sides is hidden there too.
            // The callback gives its grid line, -1 when the facing line is visible or there is
            // none, and the limit once past the grid. This comes after the sizing because
            // resizeSection() would widen a narrowed line again.
            narrowHiddenLines(rowLines ? v : h, f.sheet1, rowLines, 1, rowLines ? excel::kMaxRows : excel::kMaxCols,
                              [&](std::uint32_t n) {
                                  const std::uint32_t k = mine.gridLine(n);
                                  const std::uint32_t facing = theirs.sheetLine(k);
                                  const bool both = facing && (rowLines ? other.rowHidden(facing) : other.colHidden(facing));
                                  const int limit = rowLines ? rowCount : colCount;
                                  if (static_cast<int>(k) >= limit) return limit;
                                  return both ? static_cast<int>(k) : -1;
                              });
        }
    }
}

}  // namespace soronea::ui
