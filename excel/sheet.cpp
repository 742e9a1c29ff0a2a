#include "excel/sheet.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

namespace soronea::excel {

static_assert(static_cast<unsigned>(ValueKind::Error) < 8, "a cell keeps its kind in three bits");

Cell::Cell(const CellEntry& entry) {
    // the payload as its bytes, whichever member the reader set
    static_assert(sizeof entry.number == 8 && sizeof number == 8);
    std::memcpy(&number, &entry.number, sizeof number);
    if (entry.row < 1 || entry.row > kMaxRows || entry.col < 1 || entry.col > kMaxCols)
        throw std::out_of_range("cell place outside the grid: row " + std::to_string(entry.row) + ", column " +
                                std::to_string(entry.col));
    const std::uint32_t format = std::min(entry.format, kFormatPastTable);
    bits_ = (placeOf(entry.row, entry.col) << 28) | (std::uint64_t(static_cast<unsigned>(entry.kind) & 7u) << 25) |
            format;
}

namespace {
bool before(const Cell& a, const Cell& b) { return a.place() < b.place(); }
// The allocator maps blocks of this size and more on their own, so that pages of their
// capacity never written stay unmapped; smaller ones may sit on reused heap pages.
constexpr std::size_t kShrinkBelow = (32u << 20) / sizeof(Cell);

void joinRuns(std::vector<LineRun>& runs) {
    std::erase_if(runs, [](const LineRun& r) { return r.first < 1 || r.last < r.first; });
    std::sort(runs.begin(), runs.end(), [](const LineRun& a, const LineRun& b) { return a.first < b.first; });
    std::size_t out = 0;
    for (const LineRun& r : runs) {
        if (out > 0 && r.first <= runs[out - 1].last + 1) runs[out - 1].last = std::max(runs[out - 1].last, r.last);
        else runs[out++] = r;
    }
    runs.resize(out);
}

bool inRuns(const std::vector<LineRun>& runs, std::uint32_t v) {
    auto it = std::upper_bound(runs.begin(), runs.end(), v, [](std::uint32_t x, const LineRun& r) { return x < r.first; });
    return it != runs.begin() && v <= std::prev(it)->last;
}

bool notePlaceBefore(const Note& a, const Note& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; }
}  // namespace

const Note* Sheet::noteAt(std::uint32_t row, std::uint32_t col) const {
    Note probe;
    probe.row = row;
    probe.col = col;
    auto it = std::lower_bound(notes_.begin(), notes_.end(), probe, notePlaceBefore);
    return it != notes_.end() && it->row == row && it->col == col ? &*it : nullptr;
}

bool Sheet::rowHidden(std::uint32_t row) const { return inRuns(hiddenRows_, row); }
bool Sheet::colHidden(std::uint32_t col) const { return inRuns(hiddenCols_, col); }

void Sheet::clearKeepingRoom() {
    std::vector<Cell> cells;
    cells.swap(cells_);
    cells.clear();
    *this = Sheet();
    cells_.swap(cells);
}

void Sheet::finish() {
    // stable: of two cells at one place the one added last wins
    // readers mostly add cells in order already; sorting them again costs a fifth of a load
    if (!std::is_sorted(cells_.begin(), cells_.end(), before)) std::stable_sort(cells_.begin(), cells_.end(), before);
    if (!cells_.empty()) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            if (out > 0 && cells_[out - 1].place() == cells_[i].place())
                cells_[out - 1] = cells_[i];
            else
                cells_[out++] = cells_[i];
        }
        cells_.resize(out);
    }
    // Capacity past the last cell was never written, so it takes address space, not memory;
    // copying a large sheet to give it back would hold its cells twice for a moment.
    if (cells_.size() < kShrinkBelow) cells_.shrink_to_fit();
    formulas_.finish();
    std::stable_sort(rows_.begin(), rows_.end(), [](const RowInfo& a, const RowInfo& b) { return a.row < b.row; });
    std::stable_sort(cols_.begin(), cols_.end(), [](const ColInfo& a, const ColInfo& b) { return a.first < b.first; });
    finishNotes();
    joinRuns(hiddenRows_);
    joinRuns(hiddenCols_);

    extent_ = Extent{};
    if (!cells_.empty()) {
        extent_.empty = false;
        extent_.firstRow = cells_.front().row();
        extent_.lastRow = cells_.back().row();
        extent_.firstCol = cells_.front().col();
        extent_.lastCol = cells_.front().col();
        for (const auto& c : cells_) {
            extent_.firstCol = std::min(extent_.firstCol, c.col());
            extent_.lastCol = std::max(extent_.lastCol, c.col());
        }
    }
}

void Sheet::finishNotes() {
    // of two notes on one cell the one added last wins, as of two cells
    std::stable_sort(notes_.begin(), notes_.end(), notePlaceBefore);
    if (!notes_.empty()) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < notes_.size(); ++i) {
            if (out > 0 && notes_[out - 1].row == notes_[i].row && notes_[out - 1].col == notes_[i].col)
                notes_[out - 1] = std::move(notes_[i]);
            else if (out++ != i)
                notes_[out - 1] = std::move(notes_[i]);
        }
        notes_.resize(out);
    }
}

std::size_t Sheet::lowerBound(std::uint32_t row, std::uint32_t col) const {
    const std::uint64_t place = Cell::placeOf(row, col);
    return static_cast<std::size_t>(
        std::lower_bound(cells_.begin(), cells_.end(), place,
                         [](const Cell& c, std::uint64_t p) { return c.place() < p; }) -
        cells_.begin());
}

const Cell* Sheet::find(std::uint32_t row, std::uint32_t col) const {
    const auto i = lowerBound(row, col);
    if (i < cells_.size() && cells_[i].place() == Cell::placeOf(row, col)) return &cells_[i];
    return nullptr;
}

std::optional<std::uint32_t> Sheet::rowFormat(std::uint32_t row) const {
    auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                               [](const RowInfo& r, std::uint32_t v) { return r.row < v; });
    if (it != rows_.end() && it->row == row) return it->format;
    return std::nullopt;
}

std::optional<std::uint32_t> Sheet::colFormat(std::uint32_t col) const {
    // the last run that starts at or before col
    auto it = std::upper_bound(cols_.begin(), cols_.end(), col,
                               [](std::uint32_t v, const ColInfo& c) { return v < c.first; });
    if (it == cols_.begin()) return std::nullopt;
    --it;
    if (col <= it->last) return it->format;
    return std::nullopt;
}

std::uint32_t Sheet::effectiveFormat(std::uint32_t row, std::uint32_t col) const {
    if (const Cell* c = find(row, col)) return c->format();
    if (auto f = rowFormat(row)) return *f;
    if (auto f = colFormat(col)) return *f;
    return 0;
}

}  // namespace soronea::excel
