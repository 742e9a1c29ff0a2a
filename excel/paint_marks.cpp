/*
 * Keeps the painted cells of a sheet as bands of rows, each with a sorted list of column runs, and
 * answers lookups and cell-by-cell steps from them. paint() first splits bands at the edges of the
 * rectangle, then repaints or creates whole bands between those edges, and finally joins
 * neighbours that have become equal. Both joins matter beyond size: the defaulted operator==
 * compares the stored bands, so the same picture must always be stored the same way. Queries rely
 * on bands and runs being sorted, apart and never empty.
 */
#include "excel/paint_marks.h"

#include <algorithm>
#include <iterator>

namespace soronea::excel {
namespace {

// The run found may also start after col, so a caller that wants the run holding col must check
// run.first. col is 64 bits wide so that one past the largest column can be asked for.
template <typename Runs>
auto firstEndingAtOrAfter(Runs& runs, std::uint64_t col) {
    return std::lower_bound(runs.begin(), runs.end(), col,
                            [](const auto& run, std::uint64_t c) { return run.last < c; });
}

}  // namespace

// Makes sure no band crosses from row - 1 into row. Splitting a band of rows 1..10 at 4 leaves
// 1..3 and 4..10 with equal runs; a row that starts a band or lies in none changes nothing.
PaintMarks::Bands::iterator PaintMarks::splitAt(std::uint32_t row) {
    auto it = bands_.upper_bound(row);
    if (it == bands_.begin()) return it;
    auto holder = std::prev(it);
    if (holder->first == row) return holder;
    if (holder->second.lastRow < row) return it;
    // lower has to copy the runs before upper moves them away.
    Band lower{row - 1, holder->second.runs};
    Band upper{holder->second.lastRow, std::move(holder->second.runs)};
    holder->second = std::move(lower);
    return bands_.emplace_hint(it, row, std::move(upper));
}

// Replaces whatever lies in first..last within one band, keeping what sticks out on either side.
// Painting 4..6 blue over a red run 1..10 gives red 1..3, blue 4..6 and red 7..10.
void PaintMarks::paintRuns(std::vector<Run>& runs, std::uint32_t first, std::uint32_t last, Rgb color) {
    // Painting goes left to right, so the run mostly lands after every other.
    if (runs.empty() || runs.back().last < first) {
        if (!runs.empty() && runs.back().last + 1 == first && runs.back().color == color)
            runs.back().last = last;
        else
            runs.push_back(Run{first, last, color});
        return;
    }
    // lo to hi are the runs that overlap the new one; when there are none, lo is simply the place
    // to insert it.
    const auto lo = firstEndingAtOrAfter(runs, first);
    auto hi = lo;
    while (hi != runs.end() && hi->first <= last) ++hi;
    Run pieces[3];
    std::size_t count = 0;
    if (lo != hi && lo->first < first) pieces[count++] = Run{lo->first, first - 1, lo->color};
    pieces[count++] = Run{first, last, color};
    if (lo != hi && std::prev(hi)->last > last) pieces[count++] = Run{last + 1, std::prev(hi)->last, std::prev(hi)->color};
    // The erase invalidates lo and hi, so the position is kept as an index and the pieces are
    // copied out beforehand.
    const auto at = static_cast<std::size_t>(lo - runs.begin());
    runs.erase(lo, hi);
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at), pieces, pieces + count);
    // Neighbours of one colour become one run again.
    std::size_t k = at > 0 ? at - 1 : 0;
    // Only the new pieces and one neighbour on each side can have come to touch in one colour, so
    // the check stops there.
    std::size_t end = std::min(runs.size(), at + count + 1);
    while (k + 1 < end) {
        if (runs[k].last + 1 == runs[k + 1].first && runs[k].color == runs[k + 1].color) {
            runs[k].last = runs[k + 1].last;
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(k) + 1);
            --end;
        } else {
            ++k;
        }
    }
}

// Requires rows without a gap and equal runs. The end test comes first; where a next band exists,
// lastRow + 1 cannot wrap.
void PaintMarks::joinWithNext(Bands::iterator band) {
    while (true) {
        const auto next = std::next(band);
        if (next == bands_.end() || next->first != band->second.lastRow + 1 || next->second.runs != band->second.runs)
            return;
        band->second.lastRow = next->second.lastRow;
        bands_.erase(next);
    }
}

void PaintMarks::paint(const PaintRect& rect) {
    if (rect.firstRow > rect.lastRow || rect.firstCol > rect.lastCol) return;
    splitAt(rect.firstRow);
    // With the last possible row, lastRow + 1 would wrap to 0, and no band can reach beyond it
    // anyway.
    if (rect.lastRow < UINT32_MAX) splitAt(rect.lastRow + 1);
    auto it = bands_.lower_bound(rect.firstRow);
    // 64 bits, so that stepping past row UINT32_MAX ends the loop instead of starting again at 0.
    std::uint64_t row = rect.firstRow;
    while (row <= rect.lastRow) {
        if (it != bands_.end() && it->first == row) {
            // The splits above guarantee that this band ends by rect.lastRow, so it can be
            // repainted whole.
            paintRuns(it->second.runs, rect.firstCol, rect.lastCol, rect.color);
            row = std::uint64_t(it->second.lastRow) + 1;
        } else {
            // Unpainted rows up to the next band or the end of the rectangle. With a band at 5..6,
            // painting 3..8 creates 3..4, repaints 5..6 and creates 7..8.
            const std::uint64_t gapEnd =
                it != bands_.end() ? std::min<std::uint64_t>(it->first - 1, rect.lastRow) : rect.lastRow;
            it = bands_.emplace_hint(it, static_cast<std::uint32_t>(row),
                                     Band{static_cast<std::uint32_t>(gapEnd), {Run{rect.firstCol, rect.lastCol, rect.color}}});
            row = gapEnd + 1;
        }
        ++it;
    }
    // Rows that came to carry the same runs as their neighbours join them.
    auto band = bands_.find(rect.firstRow);
    // Starts one band early, since the band above the rectangle may now match the first one in it;
    // the last round tries the band below.
    if (band != bands_.begin()) --band;
    while (band != bands_.end() && band->first <= rect.lastRow) {
        joinWithNext(band);
        ++band;
    }
}

std::optional<Rgb> PaintMarks::at(std::uint32_t row, std::uint32_t col) const {
    auto it = bands_.upper_bound(row);
    if (it == bands_.begin()) return std::nullopt;
    --it;
    if (row > it->second.lastRow) return std::nullopt;
    const auto& runs = it->second.runs;
    const auto run = firstEndingAtOrAfter(runs, col);
    if (run == runs.end() || run->first > col) return std::nullopt;
    return run->color;
}

std::uint64_t PaintMarks::cellCount() const {
    std::uint64_t n = 0;
    forEachRect([&](const PaintRect& r) { n += r.cellCount(); });
    return n;
}

std::uint32_t PaintMarks::lastRow() const { return bands_.empty() ? 0 : bands_.rbegin()->second.lastRow; }

std::uint32_t PaintMarks::lastCol() const {
    std::uint32_t col = 0;
    // Bands are ordered by row only, so each one has to be looked at for its last column.
    for (const auto& [first, band] : bands_) col = std::max(col, band.runs.back().last);
    return col;
}

std::vector<PaintRect> PaintMarks::rects() const {
    std::vector<PaintRect> out;
    forEachRect([&](const PaintRect& r) { out.push_back(r); });
    return out;
}

std::optional<CellAt> PaintMarks::next(CellAt from, bool inclusive) const {
    // Widened before adding 1: after the largest column the search finds no run, rather than
    // wrapping to column 0.
    const std::uint64_t col = inclusive ? from.col : std::uint64_t(from.col) + 1;
    auto it = bands_.upper_bound(from.row);
    if (it != bands_.begin()) {
        const auto& band = std::prev(it)->second;
        if (band.lastRow >= from.row) {
            const auto run = firstEndingAtOrAfter(band.runs, col);
            if (run != band.runs.end())
                return CellAt{from.row, static_cast<std::uint32_t>(std::max<std::uint64_t>(col, run->first))};
            // Every row of a band has the same runs, so the next row starts at the first run. With
            // rows 2..4 and columns 3..5, the cell after row 2, column 5 is row 3, column 3.
            if (from.row < band.lastRow) return CellAt{from.row + 1, band.runs.front().first};
        }
    }
    if (it == bands_.end()) return std::nullopt;
    return CellAt{it->first, it->second.runs.front().first};
}

std::optional<CellAt> PaintMarks::previous(CellAt from, bool inclusive) const {
    // Signed, so that column 0 minus 1 stays below 1 and means nothing is left in this row.
    const std::int64_t col = inclusive ? std::int64_t(from.col) : std::int64_t(from.col) - 1;
    auto it = bands_.upper_bound(from.row);
    if (it == bands_.begin()) return std::nullopt;
    --it;
    const auto& band = it->second;
    // from lies below the band, in unpainted rows, so the band's last cell is the nearest one
    // before it.
    if (band.lastRow < from.row) return CellAt{band.lastRow, band.runs.back().last};
    if (col >= 1) {
        // Finds the first run starting after col; the one before it holds col or ends to its left,
        // and the smaller of col and its last column covers both cases.
        auto run = std::upper_bound(band.runs.begin(), band.runs.end(), std::uint64_t(col),
                                    [](std::uint64_t c, const Run& r) { return c < r.first; });
        if (run != band.runs.begin()) {
            --run;
            return CellAt{from.row, static_cast<std::uint32_t>(std::min<std::int64_t>(col, run->last))};
        }
    }
    if (from.row > it->first) return CellAt{from.row - 1, band.runs.back().last};
    if (it == bands_.begin()) return std::nullopt;
    --it;
    return CellAt{it->second.lastRow, it->second.runs.back().last};
}

std::optional<CellAt> PaintMarks::first() const {
    if (bands_.empty()) return std::nullopt;
    return CellAt{bands_.begin()->first, bands_.begin()->second.runs.front().first};
}

std::optional<CellAt> PaintMarks::last() const {
    if (bands_.empty()) return std::nullopt;
    return CellAt{bands_.rbegin()->second.lastRow, bands_.rbegin()->second.runs.back().last};
}

}  // namespace soronea::excel
