#include "engine/compare_sheets.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/cell_criteria.h"
#include "engine/compare_aligned.h"
#include "engine/min_max.h"
#include "engine/progress_points.h"
#include "engine/text_form.h"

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

    const Sheet& sheet;
    const WorkbookData& book;
    const std::span<const Cell> cells;
    std::size_t nextCell = 0;  // the first cell not walked yet
    std::size_t nextRowInfo = 0;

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
        const std::size_t first = nextCell;
        std::size_t end = first;
        while (end < cells.size() && cells[end].row() == row && cells[end].col() <= cols) ++end;
        nextCell = end;
        while (nextCell < cells.size() && cells[nextCell].row() == row) ++nextCell;
        const auto& infos = sheet.rows();
        while (nextRowInfo < infos.size() && infos[nextRowInfo].row <= row) ++nextRowInfo;
        return {first, end};
    }
};

// A run of columns in which both sheets' column formats stay the same.
struct ColumnSegment {
    std::uint32_t first, last;
    std::optional<std::uint32_t> format1, format2;
};

std::vector<ColumnSegment> columnSegments(const Sheet& s1, const Sheet& s2, std::uint32_t cols) {
    // Sheet::colFormat can only change where a column run starts or just after one ends.
    std::vector<std::uint64_t> cuts{1, std::uint64_t(cols) + 1};
    for (const Sheet* s : {&s1, &s2})
        for (const auto& info : s->cols()) {
            cuts.push_back(info.first);
            cuts.push_back(std::uint64_t(info.last) + 1);
        }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<ColumnSegment> out;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        if (cuts[i] < 1 || cuts[i] > cols) continue;
        const auto first = static_cast<std::uint32_t>(cuts[i]);
        const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(cuts[i + 1] - 1, cols));
        ColumnSegment seg{first, last, s1.colFormat(first), s2.colFormat(first)};
        if (!out.empty() && out.back().format1 == seg.format1 && out.back().format2 == seg.format2)
            out.back().last = last;
        else
            out.push_back(seg);
    }
    return out;
}

// Inclusive column ranges, sorted and apart.
using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

class Comparison {
public:
    Comparison(excel::Workbook& wb1, excel::Workbook& wb2, int n1, int n2, const ComparisonSettings& settings,
               RunProgress& progress, PaintListener* listener, SameFile sameFile)
        : wb1_(wb1), n1_(n1), n2_(n2), ws1_(wb1.Sheets().Item(n1)), ws2_(wb2.Sheets().Item(n2)),
          settings_(settings), sameFile_(sameFile), progress_(progress), listener_(listener), a_(ws1_), b_(ws2_),
          cells_(a_.book, a_.sheet, b_.book, b_.sheet),
          bounds_(comparedRectangle(ws1_, ws2_)), segments_(columnSegments(a_.sheet, b_.sheet, bounds_.cols)),
          namesDiffer_(ws1_.Name() != ws2_.Name()) {
        readCriteria();
    }

    CompareOutcome run() {
        const std::uint32_t rows = bounds_.rows;
        std::uint32_t r = 1;
        while (r <= rows) {
            const std::uint32_t next = std::min(a_.nextInterestingRow(), b_.nextInterestingRow());
            // Rows holding no cell and no row format on either side: their marks all follow
            // from the column formats, one run per stretch up to the next progress point.
            while (r < next && r <= rows) {
                const std::uint32_t point = r + (21 - r % 20) % 20;  // rows 1, 21, 41, ...
                if (plain_.empty() && (point >= next || point > rows)) {
                    r = std::min<std::uint32_t>(next, rows + 1);
                    break;
                }
                const std::uint32_t last = std::min({point, next - 1, rows});
                if (!plain_.empty())
                    for (const auto& [first, end] : plain_) paint(r, last, first, end);
                r = last;
                if (!progressAfter(r)) return stop();
                ++r;
            }
            if (r > rows) break;
            compareRow(r);
            if (!progressAfter(r)) return stop();
            ++r;
        }
        progress_.setProgressWidth(0);
        return CompareOutcome::Completed;
    }

private:
    CompareOutcome stop() {
        progress_.setProgressWidth(0);
        return CompareOutcome::Stopped;
    }

    void readCriteria() {
        const Criteria now = Criteria::of(settings_, sameFile_);
        if (haveCriteria_ && now == criteria_) return;
        const bool fontsChanged = !haveCriteria_ || !now.sameFonts(criteria_);
        criteria_ = now;
        haveCriteria_ = true;
        cells_.setCriteria(now);
        if (fontsChanged) {
            patterns_.clear();
            plain_ = backgroundDiffs(std::nullopt, std::nullopt);
        }
    }

    // The columns at which two absent cells differ in a row with these row formats.
    Ranges backgroundDiffs(std::optional<std::uint32_t> rowFormat1, std::optional<std::uint32_t> rowFormat2) {
        Ranges out;
        if (!criteria_.anyFont()) return out;
        for (const auto& seg : segments_) {
            const auto f1 = rowFormat1 ? *rowFormat1 : seg.format1.value_or(0);
            const auto f2 = rowFormat2 ? *rowFormat2 : seg.format2.value_or(0);
            if (!criteria_.fontsDiffer(cells_.fonts1().formatTexts(f1), cells_.fonts2().formatTexts(f2))) continue;
            if (!out.empty() && out.back().second + 1 == seg.first)
                out.back().second = seg.last;
            else
                out.emplace_back(seg.first, seg.last);
        }
        return out;
    }

    const Ranges& patternFor(std::optional<std::uint32_t> rf1, std::optional<std::uint32_t> rf2) {
        if (!rf1 && !rf2) return plain_;
        const auto key = std::make_pair(rf1 ? std::int64_t(*rf1) : -1, rf2 ? std::int64_t(*rf2) : -1);
        auto it = patterns_.find(key);
        if (it == patterns_.end()) it = patterns_.emplace(key, backgroundDiffs(rf1, rf2)).first;
        return it->second;
    }

    // Paints the columns of `ranges` in [from, to) of row `row`.
    void paintRanges(std::uint32_t row, const Ranges& ranges, std::uint32_t from, std::uint32_t to) {
        if (ranges.empty() || from >= to) return;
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
            const std::uint32_t at = std::min(c1, c2);
            if (at == kNone) {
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
        const excel::PaintRect cells{firstRow, lastRow, firstCol, lastCol, criteria_.color};
        ws1_.data().paint(cells);
        if (listener_) listener_->painted(1, n1_, cells);
        ws2_.data().paint(cells);
        if (listener_) listener_->painted(2, n2_, cells);
        if (criteria_.sameFile && namesDiffer_) {
            // Both compared sheets carry the marks in the workbook that stays open.
            if (!third_) third_ = &wb1_.Sheets().Item(n2_);
            third_->data().paint(cells);
            if (listener_) listener_->painted(1, n2_, cells);
        }
    }

    bool progressAfter(std::uint32_t row) {
        if (row % 20 != 1) return true;
        const int width = static_cast<int>(double(row) / double(bounds_.rows) * double(kProgressFullWidth));
        if (!points_.reach(width)) return false;
        readCriteria();
        return true;
    }

    excel::Workbook& wb1_;
    const int n1_, n2_;
    excel::Worksheet& ws1_;
    excel::Worksheet& ws2_;
    excel::Worksheet* third_ = nullptr;
    const ComparisonSettings& settings_;
    const SameFile sameFile_;
    RunProgress& progress_;
    PaintListener* listener_;
    Walked a_, b_;
    CellComparer cells_;
    const CompareBounds bounds_;
    const std::vector<ColumnSegment> segments_;
    const bool namesDiffer_;

    Criteria criteria_;
    bool haveCriteria_ = false;
    Ranges plain_;
    std::map<std::pair<std::int64_t, std::int64_t>, Ranges> patterns_;
    ProgressPoints points_{progress_};
};

std::int64_t lastUsed(std::int64_t first, std::int64_t count) { return first + count - 1; }

}  // namespace

CompareBounds comparedRectangle(const excel::Worksheet& sheet1, const excel::Worksheet& sheet2) {
    const auto u1 = sheet1.UsedRange();
    const auto u2 = sheet2.UsedRange();
    const std::int64_t rows = MaxOf(lastUsed(u1.Row, u1.RowsCount), lastUsed(u2.Row, u2.RowsCount)) + 1;
    const std::int64_t cols = MaxOf(lastUsed(u1.Column, u1.ColumnsCount), lastUsed(u2.Column, u2.ColumnsCount)) + 1;
    // Past the grid's last row or column there is no cell to compare.
    return CompareBounds{static_cast<std::uint32_t>(MinOf(rows, excel::kMaxRows)),
                         static_cast<std::uint32_t>(MinOf(cols, excel::kMaxCols))};
}

CompareOutcome CompareSheets(excel::Workbook& workbook1, excel::Workbook& workbook2, int sheetNumber1,
                             int sheetNumber2, const ComparisonSettings& settings, RunProgress& progress,
                             PaintListener* listener, SameFile sameFile) {
    if (settings.gAlignRowsAndColumns)
        return CompareAligned(workbook1, workbook2, sheetNumber1, sheetNumber2, settings, progress, listener, sameFile);
    Comparison comparison(workbook1, workbook2, sheetNumber1, sheetNumber2, settings, progress, listener, sameFile);
    return comparison.run();
}

}  // namespace soronea::engine
