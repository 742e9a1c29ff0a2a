// The paint held as runs against a plain grid of colours painted cell by cell.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "excel/paint_marks.h"
#include "excel/sheet.h"

using namespace soronea::excel;

namespace {

// Rectangles near the grid's edges are moved there, so that the last row and column
// come up; the grid in between is left out of the reference.
struct Grid {
    std::vector<std::uint32_t> rows, cols;  // the rows and columns the reference holds
    std::map<std::pair<std::uint32_t, std::uint32_t>, Rgb> cells;

    void paint(const PaintRect& r) {
        for (std::uint32_t row : rows)
            for (std::uint32_t col : cols)
                if (row >= r.firstRow && row <= r.lastRow && col >= r.firstCol && col <= r.lastCol)
                    cells[{row, col}] = r.color;
    }
};

std::uint32_t place(std::uint32_t i, std::uint32_t small, std::uint32_t max) {
    return i <= small ? i : max - (2 * small - i);
}

}  // namespace

TEST(PaintMarks, RunsGiveTheCellsOrderAndCountsOfPaintingCellByCell) {
    constexpr std::uint32_t kSmall = 9;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](std::uint32_t lo, std::uint32_t hi) { return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng); };
        Grid grid;
        for (std::uint32_t i = 1; i <= 2 * kSmall; ++i) {
            grid.rows.push_back(place(i, kSmall, kMaxRows));
            grid.cols.push_back(place(i, kSmall, kMaxCols));
        }
        PaintMarks marks;
        for (int k = static_cast<int>(pick(1, 12)); k > 0; --k) {
            std::uint32_t r1 = pick(1, 2 * kSmall), r2 = pick(1, 2 * kSmall), c1 = pick(1, 2 * kSmall), c2 = pick(1, 2 * kSmall);
            if (r1 > r2) std::swap(r1, r2);
            if (c1 > c2) std::swap(c1, c2);
            // Only rectangles that hold no row or column left out of the grid.
            if (r1 <= kSmall && r2 > kSmall) r2 = pick(0, 1) ? kSmall : 2 * kSmall;
            if (c1 <= kSmall && c2 > kSmall) c2 = pick(0, 1) ? kSmall : 2 * kSmall;
            if (r2 == 2 * kSmall && r1 <= kSmall && pick(0, 1)) r1 = 1;
            const PaintRect rect{place(r1, kSmall, kMaxRows), place(r2, kSmall, kMaxRows),
                                 place(c1, kSmall, kMaxCols), place(c2, kSmall, kMaxCols), Rgb(pick(1, 3))};
            if (rect.lastRow - rect.firstRow + 1 > 2 * kSmall && !(rect.firstRow == 1 && rect.lastRow == kMaxRows))
                continue;
            if (rect.lastCol - rect.firstCol + 1 > 2 * kSmall && !(rect.firstCol == 1 && rect.lastCol == kMaxCols))
                continue;
            marks.paint(rect);
            grid.paint(rect);
        }
        // Whole-grid rectangles hold cells the reference leaves out; compare what it holds.
        std::vector<CellAt> expected;
        for (const auto& [at, color] : grid.cells) {
            EXPECT_EQ(marks.at(at.first, at.second), color) << at.first << "," << at.second;
            expected.push_back({at.first, at.second});
        }
        for (std::uint32_t row : grid.rows)
            for (std::uint32_t col : grid.cols)
                if (!grid.cells.count({row, col})) {
                    EXPECT_FALSE(marks.at(row, col)) << row << "," << col;
                }

        // Reading order, forwards and backwards, restricted to the reference's cells.
        auto held = [&](const CellAt& c) { return grid.cells.count({c.row, c.col}) > 0; };
        std::vector<CellAt> forwards;
        for (auto at = marks.first(); at; at = marks.next(*at)) {
            if (held(*at)) forwards.push_back(*at);
            // a whole grid is 17 billion cells: on past the rows and columns left out
            if (at->row > kSmall && at->row <= kMaxRows - kSmall)
                at = CellAt{kMaxRows - kSmall, kMaxCols};
            else if (at->col > kSmall && at->col < kMaxCols - kSmall)
                at->col = kMaxCols - kSmall;
        }
        EXPECT_EQ(forwards, expected);
        std::vector<CellAt> backwards;
        for (auto at = marks.last(); at; at = marks.previous(*at)) {
            if (held(*at)) backwards.insert(backwards.begin(), *at);
            if (at->row > kSmall && at->row <= kMaxRows - kSmall)
                at = CellAt{kSmall + 1, 1};
            else if (at->col > kSmall + 1 && at->col <= kMaxCols - kSmall)
                at->col = kSmall + 1;
        }
        EXPECT_EQ(backwards, expected);
        if (!expected.empty()) {
            EXPECT_EQ(marks.next(expected.front(), true), expected.front());
            EXPECT_EQ(marks.previous(expected.back(), true), expected.back());
        }

        // The rectangles are apart, in reading order, and hold every cell painted.
        const auto rects = marks.rects();
        std::uint64_t count = 0;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            count += rects[i].cellCount();
            if (i == 0) continue;
            const auto& a = rects[i - 1];
            const auto& b = rects[i];
            const bool sameRows = a.firstRow == b.firstRow && a.lastRow == b.lastRow;
            EXPECT_TRUE(sameRows ? a.lastCol < b.firstCol : a.lastRow < b.firstRow) << i;
            if (sameRows && a.lastCol + 1 == b.firstCol) {
                EXPECT_NE(a.color, b.color) << i;
            }
        }
        EXPECT_EQ(marks.cellCount(), count);
        EXPECT_EQ(marks.empty(), rects.empty());
    }
}

TEST(PaintMarks, AWholeGridIsOneRunCountedInSixtyFourBits) {
    PaintMarks marks;
    for (std::uint32_t row = 1; row <= kMaxRows; row += 20)
        marks.paint(PaintRect{row, std::min(row + 19, kMaxRows), 1, kMaxCols, 255});
    EXPECT_EQ(marks.rects(), (std::vector<PaintRect>{{1, kMaxRows, 1, kMaxCols, 255}}));
    EXPECT_EQ(marks.cellCount(), 17'179'869'184ull);
    EXPECT_EQ(marks.lastRow(), kMaxRows);
    EXPECT_EQ(marks.lastCol(), kMaxCols);
    EXPECT_EQ(marks.next({1, kMaxCols}), (CellAt{2, 1}));
    EXPECT_EQ(marks.previous({2, 1}), (CellAt{1, kMaxCols}));
    EXPECT_EQ(marks.next({kMaxRows, kMaxCols}), std::nullopt);

    // A cell painted over again in another colour splits the run around it.
    marks.paint(PaintRect{7, 7, 3, 3, 65280});
    EXPECT_EQ(marks.at(7, 3), 65280);
    EXPECT_EQ(marks.at(7, 4), 255);
    EXPECT_EQ(marks.rects().size(), 5u);
    EXPECT_EQ(marks.cellCount(), 17'179'869'184ull);
}
