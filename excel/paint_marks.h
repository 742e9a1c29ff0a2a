#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "excel/style.h"

namespace soronea::excel {

// A rectangle of cells painted one colour: rows firstRow..lastRow, columns
// firstCol..lastCol, all 1-based and inclusive.
struct PaintRect {
    std::uint32_t firstRow = 1, lastRow = 1, firstCol = 1, lastCol = 1;
    Rgb color = 0;

    std::uint64_t cellCount() const {
        return std::uint64_t(lastRow - firstRow + 1) * std::uint64_t(lastCol - firstCol + 1);
    }
    bool operator==(const PaintRect&) const = default;
};

// A cell's place: 1-based row and column.
struct CellAt {
    std::uint32_t row = 1, col = 1;
    bool operator==(const CellAt&) const = default;
};

// The painted backgrounds of one sheet, held as runs: a whole column painted costs one
// entry, not a million. Rows that carry the same runs form one band, so a painted
// rectangle stays one entry however tall it is.
class PaintMarks {
public:
    // Paints the rectangle over whatever is painted there already.
    void paint(const PaintRect& rect);

    std::optional<Rgb> at(std::uint32_t row, std::uint32_t col) const;
    bool empty() const { return bands_.empty(); }
    // Cells painted; a whole grid is 17,179,869,184 of them.
    std::uint64_t cellCount() const;
    // The last row and column that hold a mark; 0 when nothing is painted.
    std::uint32_t lastRow() const;
    std::uint32_t lastCol() const;

    // The marks as disjoint rectangles in reading order: by rows, then by columns. Two
    // rectangles either cover the same rows or rows apart; neighbouring ones of one
    // colour are joined.
    std::vector<PaintRect> rects() const;
    // Calls f(rect) for each of rects(), without building the list.
    template <typename F>
    void forEachRect(F&& f) const {
        for (const auto& [first, band] : bands_)
            for (const Run& run : band.runs) f(PaintRect{first, band.lastRow, run.first, run.last, run.color});
    }

    // The painted cell after `from` in reading order (at it, when `inclusive`), row by
    // row and left to right, cell by cell inside a run; empty past the last one.
    std::optional<CellAt> next(CellAt from, bool inclusive = false) const;
    // The painted cell before `from` (at it, when `inclusive`); empty before the first.
    std::optional<CellAt> previous(CellAt from, bool inclusive = false) const;
    std::optional<CellAt> first() const;
    std::optional<CellAt> last() const;

    bool operator==(const PaintMarks&) const = default;

private:
    struct Run {
        std::uint32_t first, last;
        Rgb color;
        bool operator==(const Run&) const = default;
    };
    struct Band {
        std::uint32_t lastRow;
        std::vector<Run> runs;  // sorted, apart, never empty
        bool operator==(const Band&) const = default;
    };
    using Bands = std::map<std::uint32_t, Band>;  // by first row; the bands' rows are apart

    Bands::iterator splitAt(std::uint32_t row);
    static void paintRuns(std::vector<Run>& runs, std::uint32_t first, std::uint32_t last, Rgb color);
    void joinWithNext(Bands::iterator band);

    Bands bands_;
};

}  // namespace soronea::excel
