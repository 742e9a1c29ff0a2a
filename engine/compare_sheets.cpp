/*
 * Compares two sheets of two workbooks at equal row and column numbers and hands what differs to a
 * painter, unless the settings ask for alignment, which goes to compareAligned. Both entry points
 * pass through one function that first checks whether the noise settings leave out the whole pair.
 * The direct comparison walks both sheets' sorted cells and row records together. Stretches
 * without either are settled from the column formats alone, and other rows by a merge of the two
 * sides' cells. The criteria may change at a progress point, so the column ranges derived from
 * them are rebuilt there before the next row is read.
 */
#include "engine/compare_sheets.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/cell_criteria.h"
#include "engine/column_format_runs.h"
#include "engine/compare_aligned.h"
#include "engine/comparison_pace.h"
#include "engine/last_used.h"
#include "engine/left_out_cells.h"
#include "engine/mark_painter.h"
#include "engine/min_max.h"
#include "engine/place_differences.h"

namespace soronea::engine {
namespace {

using excel::Cell;
using excel::Rgb;
using excel::Sheet;
using excel::ValueKind;
using excel::WorkbookData;

// No further row or column.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// One of the two compared sheets, walked row by row.
class Walked {
public:
    explicit Walked(const excel::Worksheet& ws)
        : sheet(ws.data()), book(ws.Parent().data()), cells(sheet.cells()) {}

    // Declared before `cells`, whose initializer reads it: members are initialized in declaration
    // order.
    const Sheet& sheet;
    const WorkbookData& book;
    const std::span<const Cell> cells;
    std::size_t nextCell = 0;  // the first cell not walked yet
    // Moves on together with nextCell in takeRow; both only go forward, so rows have to be taken
    // in increasing order.
    std::size_t nextRowInfo = 0;

    // The nearest row not taken yet that has a cell or a row record on this side, or kNone once
    // both lists are used up. A row record counts even if it carries no format.
    std::uint32_t nextInterestingRow() const {
        std::uint32_t r = kNone;
        if (nextCell < cells.size()) r = cells[nextCell].row();
        const auto& infos = sheet.rows();
        if (nextRowInfo < infos.size()) r = std::min(r, infos[nextRowInfo].row);
        return r;
    }

    // The cells of row `row`, columns 1 to `cols`; skips everything before.
    std::pair<std::size_t, std::size_t> takeRow(std::uint32_t row, std::uint32_t cols) {
        while (nextCell < cells.size() && (cells[nextCell].row() < row ||
                                           (cells[nextCell].row() == row && cells[nextCell].col() < 1)))
            ++nextCell;
        // The result is a half-open index range into `cells`, with first == end for a row without
        // cells.
        const std::size_t first = nextCell;
        std::size_t end = first;
        while (end < cells.size() && cells[end].row() == row && cells[end].col() <= cols) ++end;
        // Cells of this row to the right of `cols` are passed over too, otherwise
        // nextInterestingRow would name the same row again.
        nextCell = end;
        while (nextCell < cells.size() && cells[nextCell].row() == row) ++nextCell;
        const auto& infos = sheet.rows();
        while (nextRowInfo < infos.size() && infos[nextRowInfo].row <= row) ++nextRowInfo;
        return {first, end};
    }
};

// Inclusive column ranges, sorted and apart.
using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// One position-by-position run over bounds_. Work is saved by treating cells absent on both sides
// as column ranges, computed once per pair of row formats and painted in the gaps between present
// cells.
class Comparison {
public:
    Comparison(excel::Workbook& wb1, excel::Workbook& wb2, int n1, int n2, const ComparisonSettings& settings,
               RunProgress& progress, PaintListener* listener, SameFile sameFile, PairResult* result)
        : a_(wb1.Sheets().Item(n1)), b_(wb2.Sheets().Item(n2)), pace_(settings, sameFile, progress),
          painter_(wb1, wb2, n1, n2, sameFile, listener, result), cells_(a_.book, a_.sheet, b_.book, b_.sheet),
          bounds_(comparedRectangle(wb1.Sheets().Item(n1), wb2.Sheets().Item(n2))),
          segments_(columnFormatRuns(a_.sheet, b_.sheet, {{1, bounds_.cols, 1}})) {
        if (settings.noise.leavesOutCells())
            painter_.leaveOut(leftOutCells(settings.noise, a_.book, a_.sheet, b_.book, b_.sheet));
        // Needs segments_ in place, since it computes plain_ from them.
        useCriteria();
    }

    CompareOutcome run() {
        const std::uint32_t rows = bounds_.rows;
        std::uint32_t r = 1;
        while (r <= rows) {
            const std::uint32_t next = std::min(a_.nextInterestingRow(), b_.nextInterestingRow());
            // Rows holding no cell and no row format on either side: their marks all follow
            // from the column formats, one run per stretch up to the next progress point.
            while (r < next && r <= rows) {
                // The first progress row at or after r: 1 stays 1, 2 gives 21, 20 gives 21 and 21
                // stays 21.
                const std::uint32_t point = r + (21 - r % 20) % 20;  // rows 1, 21, 41, ...
                // With nothing to paint and no progress point before the next interesting row, the
                // whole stretch is skipped in one step. The cap at rows + 1 also covers next being
                // kNone and ends the outer loop.
                if (plain_.empty() && (point >= next || point > rows)) {
                    r = std::min<std::uint32_t>(next, rows + 1);
                    break;
                }
                // Runs are cut at progress points because the criteria, and with them plain_, may
                // be replaced there. From r = 2 with next = 50 and enough rows, the runs are 2 to
                // 21, 22 to 41 and 42 to 49.
                const std::uint32_t last = std::min({point, next - 1, rows});
                if (!plain_.empty())
                    for (const auto& [first, end] : plain_) paint(r, last, first, end);
                r = last;
                if (!progressAfter(r)) return pace_.end(CompareOutcome::Stopped);
                ++r;
            }
            if (r > rows) break;
            compareRow(r);
            if (!progressAfter(r)) return pace_.end(CompareOutcome::Stopped);
            ++r;
        }
        // Reached only when the rows ran to the end; a stopped run returns before it.
        comparePlaces(pace_.criteria(), a_.book, a_.sheet, b_.book, b_.sheet, LineFacing{}, painter_);
        return pace_.end(CompareOutcome::Completed);
    }

private:
    // The criteria of the pace from here on; what absent cells are compared by is worked
    // out again only when the font criteria changed.
    void useCriteria() {
        const Criteria& now = pace_.criteria();
        cells_.setCriteria(now);
        // A change that leaves the formats' criteria alone, such as a new colour, keeps the
        // ranges, as paint() reads the colour anew for each run. The flag makes the first call
        // always build them.
        if (havePatterns_ && now.sameFormats(pace_.previous())) return;
        havePatterns_ = true;
        // Cached ranges were computed under the old criteria. Clearing is harmless to compareRow's
        // reference into the map, because this runs only between rows.
        patterns_.clear();
        plain_ = backgroundDiffs(std::nullopt, std::nullopt);
    }

    // The columns at which two absent cells differ in a row with these row formats.
    Ranges backgroundDiffs(std::optional<std::uint32_t> rowFormat1, std::optional<std::uint32_t> rowFormat2) {
        Ranges out;
        const Criteria& criteria = pace_.criteria();
        if (!criteria.anyFormat()) return out;
        for (const ColumnFormatRun& seg : segments_) {
            // A row format takes precedence over the column's, and format 0 stands in where
            // neither exists.
            const auto f1 = rowFormat1 ? *rowFormat1 : seg.format1.value_or(0);
            const auto f2 = rowFormat2 ? *rowFormat2 : seg.format2.value_or(0);
            if (!criteria.formatsDiffer(cells_.fonts1().formatTexts(f1), cells_.fonts2().formatTexts(f2))) continue;
            // Neighbouring stretches that both differ are joined, so 1 to 3 and 4 to 6 become the
            // single run 1 to 6. This keeps the ranges sorted and apart, as the binary search in
            // paintRanges requires.
            if (!out.empty() && out.back().second + 1 == seg.cols.first)
                out.back().second = seg.cols.last;
            else
                out.emplace_back(seg.cols.first, seg.cols.last);
        }
        return out;
    }

    const Ranges& patternFor(std::optional<std::uint32_t> rf1, std::optional<std::uint32_t> rf2) {
        if (!rf1 && !rf2) return plain_;
        // -1 marks a missing row format, which must stay distinct from format 0: the first falls
        // back to the column formats, the second overrides them. The 64-bit key holds every 32-bit
        // format number beside it.
        const auto key = std::make_pair(rf1 ? std::int64_t(*rf1) : -1, rf2 ? std::int64_t(*rf2) : -1);
        auto it = patterns_.find(key);
        if (it == patterns_.end()) it = patterns_.emplace(key, backgroundDiffs(rf1, rf2)).first;
        return it->second;
    }

    // Paints the columns of `ranges` in [from, to) of row `row`.
    void paintRanges(std::uint32_t row, const Ranges& ranges, std::uint32_t from, std::uint32_t to) {
        if (ranges.empty() || from >= to) return;
        // Finds the first range that ends at or after `from`; ranges are then clipped to the
        // interval. With ranges 2 to 5 and 8 to 9, from = 4 and to = 9 paint 4 to 5 and 8 alone.
        auto it = std::lower_bound(ranges.begin(), ranges.end(), from,
                                   [](const auto& range, std::uint32_t c) { return range.second < c; });
        for (; it != ranges.end() && it->first < to; ++it)
            paint(row, row, std::max(it->first, from), std::min(it->second, to - 1));
    }

    void compareRow(std::uint32_t row) {
        const auto rf1 = a_.sheet.rowFormat(row);
        const auto rf2 = b_.sheet.rowFormat(row);
        const auto [i0, i1] = a_.takeRow(row, bounds_.cols);
        const auto [j0, j1] = b_.takeRow(row, bounds_.cols);
        const Ranges& background = patternFor(rf1, rf2);
        std::size_t i = i0, j = j0;
        std::uint32_t col = 1;
        while (true) {
            const std::uint32_t c1 = i < i1 ? a_.cells[i].col() : kNone;
            const std::uint32_t c2 = j < j1 ? b_.cells[j].col() : kNone;
            // The lower column goes first, and a side without a cell there passes null. If side 1
            // has columns 2 and 5 and side 2 has only 5, column 2 is compared against an absent
            // cell and column 5 as a pair; columns 1, 3 and 4 come from `background`.
            const std::uint32_t at = std::min(c1, c2);
            if (at == kNone) {
                // `to` is exclusive, so cols + 1 includes the last compared column.
                paintRanges(row, background, col, bounds_.cols + 1);
                return;
            }
            paintRanges(row, background, col, at);
            const Cell* x = c1 == at ? &a_.cells[i++] : nullptr;
            const Cell* y = c2 == at ? &b_.cells[j++] : nullptr;
            if (cellsDiffer(x, rf1, y, rf2, at)) paint(row, row, at, at);
            col = at + 1;
        }
    }

    bool cellsDiffer(const Cell* x, std::optional<std::uint32_t> rf1, const Cell* y,
                     std::optional<std::uint32_t> rf2, std::uint32_t col) {
        return cells_.differ(x, rf1, col, y, rf2, col);
    }

    void paint(std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstCol, std::uint32_t lastCol) {
        const excel::PaintRect cells{firstRow, lastRow, firstCol, lastCol, pace_.criteria().color};
        painter_.cellsDiffer(cells, cells);
    }

    bool progressAfter(std::uint32_t row) {
        const auto point = pace_.after(row, bounds_.rows);
        // Must happen before the next row is compared, so that plain_ and cells_ follow the same
        // criteria.
        if (point == ComparisonPace::Point::Changed) useCriteria();
        return point != ComparisonPace::Point::Stop;
    }

    // The order of these members matters: cells_ is built from a_ and b_, and segments_ from
    // bounds_.
    Walked a_, b_;
    ComparisonPace pace_;
    MarkPainter painter_;
    CellComparer cells_;
    const CompareBounds bounds_;
    // Depends on the sheets' column formats only, so it outlives changes of criteria.
    const std::vector<ColumnFormatRun> segments_;

    bool havePatterns_ = false;
    Ranges plain_;
    std::map<std::pair<std::int64_t, std::int64_t>, Ranges> patterns_;
};

}  // namespace

CompareBounds comparedRectangle(const excel::Worksheet& sheet1, const excel::Worksheet& sheet2) {
    // An empty sheet's used range is A1.
    const auto last = [&](Orientation lines) {
        // Widened to 64 bits before one is added below. Last used rows 10 and 14 give 15 compared
        // rows, and two empty sheets give a 2 by 2 rectangle.
        return std::int64_t(std::max({lastUsed(sheet1.data(), lines), lastUsed(sheet2.data(), lines), 1u}));
    };
    // Past the grid's last row or column there is no cell to compare.
    return CompareBounds{static_cast<std::uint32_t>(MinOf(last(Orientation::Row) + 1, excel::kMaxRows)),
                         static_cast<std::uint32_t>(MinOf(last(Orientation::Column) + 1, excel::kMaxCols))};
}

namespace {

// Keeps what was found in `result` unless it is null.
CompareOutcome compare(excel::Workbook& workbook1, excel::Workbook& workbook2, int sheetNumber1, int sheetNumber2,
                       const ComparisonSettings& settings, RunProgress& progress, PairResult* result,
                       PaintListener* listener, SameFile sameFile) {
    // A pair left out as a whole counts as completed: nothing is painted, `result` stays as it
    // came and `progress` is not touched.
    if (settings.noise.leavesOutCells() &&
        leftOutCells(settings.noise, workbook1.data(), workbook1.Sheets().Item(sheetNumber1).data(), workbook2.data(),
                     workbook2.Sheets().Item(sheetNumber2).data())
            .wholePair)
        return CompareOutcome::Completed;
    // Key columns alone are enough to choose the aligned form, even with alignRowsAndColumns off.
    if (settings.alignRowsAndColumns || !settings.keyColumns.empty())
        return compareAligned(workbook1, workbook2, sheetNumber1, sheetNumber2, settings, progress, result, listener,
                              sameFile);
    Comparison comparison(workbook1, workbook2, sheetNumber1, sheetNumber2, settings, progress, listener, sameFile,
                          result);
    return comparison.run();
}

}  // namespace

CompareOutcome comparePair(excel::Workbook& workbook1, excel::Workbook& workbook2, int sheetNumber1, int sheetNumber2,
                           const ComparisonSettings& settings, RunProgress& progress, PairResult& result,
                           PaintListener* listener, SameFile sameFile) {
    return compare(workbook1, workbook2, sheetNumber1, sheetNumber2, settings, progress, &result, listener, sameFile);
}

CompareOutcome CompareSheets(excel::Workbook& workbook1, excel::Workbook& workbook2, int sheetNumber1,
                             int sheetNumber2, const ComparisonSettings& settings, RunProgress& progress,
                             PaintListener* listener, SameFile sameFile) {
    // Nothing is kept: the listener and the painted sheets are all that is asked for.
    return compare(workbook1, workbook2, sheetNumber1, sheetNumber2, settings, progress, nullptr, listener, sameFile);
}

}  // namespace soronea::engine
