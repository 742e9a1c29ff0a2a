#include "engine/compare_aligned.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/cell_criteria.h"
#include "engine/progress_points.h"
#include "engine/sheet_alignment.h"

namespace soronea::engine {
namespace {

using excel::Cell;
using excel::PaintRect;
using excel::Sheet;

// A stretch of columns in which both sheets' partners run on one by one: [first, last] of
// sheet 1 faces [partner, partner + last - first] of sheet 2.
struct ColumnRun {
    std::uint32_t first, last, partner;
};

class AlignedComparison {
public:
    AlignedComparison(excel::Workbook& wb1, excel::Workbook& wb2, int n1, int n2, const ComparisonSettings& settings,
                      RunProgress& progress, PaintListener* listener, SameFile sameFile)
        : n1_(n1), n2_(n2), ws1_(wb1.Sheets().Item(n1)), ws2_(wb2.Sheets().Item(n2)), s1_(ws1_.data()),
          s2_(ws2_.data()), settings_(settings), sameFile_(sameFile), progress_(progress), listener_(listener),
          cells_(wb1.data(), s1_, wb2.data(), s2_) {
        if (sameFile == SameFile::Yes && ws1_.Name() != ws2_.Name()) third_ = &wb1.Sheets().Item(n2);
        readCriteria();
    }

    CompareOutcome run() {
        auto aligned = alignSheets(ws1_.Parent().data(), s1_, ws2_.Parent().data(), s2_, [this] { return pause(); });
        if (!aligned) return stop();
        alignment_ = std::move(*aligned);
        lastCol1_ = lastOf(s1_, false);
        lastCol2_ = lastOf(s2_, false);
        partner1_.assign(std::size_t(lastCol1_) + 1, 0);
        partner2_.assign(std::size_t(lastCol2_) + 1, 0);
        for (const AlignmentStep& c : alignment_.cols)
            if (c.first != kUnpaired && c.second != kUnpaired) {
                partner1_[c.first + 1] = static_cast<std::uint32_t>(c.second + 1);
                partner2_[c.second + 1] = static_cast<std::uint32_t>(c.first + 1);
            }
        runs_ = columnRuns();

        const std::vector<AlignmentStep>& rows = alignment_.rows;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const AlignmentStep& step = rows[k];
            if (step.second == kUnpaired) {
                flushBackground();
                lineOnlyIn(1, true, static_cast<std::uint32_t>(step.first + 1), lastCol1_);
            } else if (step.first == kUnpaired) {
                flushBackground();
                lineOnlyIn(2, true, static_cast<std::uint32_t>(step.second + 1), lastCol2_);
            } else if (!alikeByValue(k)) {
                compareRows(static_cast<std::uint32_t>(step.first + 1), static_cast<std::uint32_t>(step.second + 1));
            }
            if (!progressAfter(k, rows.size())) return stop();
        }
        flushBackground();
        for (const AlignmentStep& c : alignment_.cols) {
            if (c.second == kUnpaired)
                lineOnlyIn(1, false, static_cast<std::uint32_t>(c.first + 1), lastOf(s1_, true));
            else if (c.first == kUnpaired)
                lineOnlyIn(2, false, static_cast<std::uint32_t>(c.second + 1), lastOf(s2_, true));
        }
        progress_.setProgressWidth(0);
        return CompareOutcome::Completed;
    }

private:
    static std::uint32_t lastOf(const Sheet& s, bool rows) {
        const excel::Extent& e = s.extent();
        return e.empty ? 0 : rows ? e.lastRow : e.lastCol;
    }

    CompareOutcome stop() {
        progress_.setProgressWidth(0);
        return CompareOutcome::Stopped;
    }

    // Rows the alignment paired for their alike values cannot differ by the value alone:
    // comparing them by it would find nothing.
    bool alikeByValue(std::size_t step) const {
        return !cells_.criteria().anyFont() &&
               (step < alignment_.alikeTop || step >= alignment_.rows.size() - alignment_.alikeBottom);
    }

    // Lets the window's events through now and then while the alignment works.
    bool pause() { return !points_.pause(); }

    void readCriteria() { cells_.setCriteria(Criteria::of(settings_, sameFile_)); }

    bool progressAfter(std::size_t k, std::size_t steps) {
        if (k % 20 != 0) return true;
        const int width = static_cast<int>(double(k + 1) / double(steps) * double(kProgressFullWidth));
        if (!points_.reach(width)) return false;
        const Criteria before = cells_.criteria();
        readCriteria();
        if (!(before == cells_.criteria())) {
            flushBackground();
            runs_ = columnRuns();
        }
        return true;
    }

    // Columns whose partners follow on one by one, cut where either side's column format
    // changes, with whether two absent cells there differ by their column formats alone.
    struct BackgroundRun {
        ColumnRun cols;
        bool differs;
    };
    std::vector<BackgroundRun> columnRuns() {
        std::vector<BackgroundRun> out;
        const Criteria& c = cells_.criteria();
        for (std::uint32_t col = 1; col <= lastCol1_; ++col) {
            const std::uint32_t p = partner1_[col];
            if (p == 0) continue;
            const auto f1 = s1_.colFormat(col).value_or(0), f2 = s2_.colFormat(p).value_or(0);
            const bool differs =
                c.anyFont() && c.fontsDiffer(cells_.fonts1().formatTexts(f1), cells_.fonts2().formatTexts(f2));
            if (!out.empty()) {
                BackgroundRun& last = out.back();
                const bool follows = last.cols.last + 1 == col && last.cols.partner + (col - last.cols.first) == p;
                if (follows && last.differs == differs && s1_.colFormat(col) == s1_.colFormat(last.cols.last) &&
                    s2_.colFormat(p) == s2_.colFormat(last.cols.partner + (last.cols.last - last.cols.first))) {
                    last.cols.last = col;
                    continue;
                }
            }
            out.push_back({{col, col, p}, differs});
        }
        return out;
    }

    // Each side's rows come in increasing order, so its cells are walked once from `next`,
    // the first cell not passed yet, rather than searched for row by row.
    static std::span<const Cell> rowCells(const Sheet& s, std::uint32_t row, std::size_t& next) {
        const auto cells = s.cells();
        while (next < cells.size() && cells[next].row() < row) ++next;
        std::size_t end = next;
        while (end < cells.size() && cells[end].row() == row) ++end;
        return cells.subspan(next, end - next);
    }

    void compareRows(std::uint32_t r1, std::uint32_t r2) {
        const auto rf1 = s1_.rowFormat(r1), rf2 = s2_.rowFormat(r2);
        const auto x = rowCells(s1_, r1, next1_), y = rowCells(s2_, r2, next2_);
        const bool anyFont = cells_.criteria().anyFont();
        if (x.empty() && y.empty() && !rf1 && !rf2) {
            // Only column formats decide here: rows like it are painted together.
            if (band_ && band_->row1 + band_->rows == r1 && band_->row2 + band_->rows == r2) {
                ++band_->rows;
            } else {
                flushBackground();
                band_ = Band{r1, r2, 1};
            }
            return;
        }
        flushBackground();
        // Matched cells by column of sheet 1; a cell in a column only one side has is painted
        // with its column.
        std::size_t i = 0, j = 0;
        std::vector<std::uint32_t>& present = present_;
        present.clear();
        while (true) {
            while (i < x.size() && partner1_[x[i].col()] == 0) ++i;
            while (j < y.size() && partner2_[y[j].col()] == 0) ++j;
            if (i == x.size() && j == y.size()) break;
            const std::uint32_t c1 = i < x.size() ? x[i].col() : kNoColumn;
            const std::uint32_t c2 = j < y.size() ? partner2_[y[j].col()] : kNoColumn;
            const std::uint32_t at = std::min(c1, c2);
            const Cell* a = c1 == at ? &x[i++] : nullptr;
            const Cell* b = c2 == at ? &y[j++] : nullptr;
            const std::uint32_t p = partner1_[at];
            if (anyFont) present.push_back(at);
            if (cells_.differ(a, rf1, at, b, rf2, p)) paintPair(r1, at, r2, p);
        }
        if (!anyFont) return;
        // Absent cells on both sides differ by their row or column formats.
        for (const BackgroundRun& run : runs_) {
            for (std::uint32_t col = run.cols.first; col <= run.cols.last; ++col) {
                if (std::binary_search(present.begin(), present.end(), col)) continue;
                const std::uint32_t p = run.cols.partner + (col - run.cols.first);
                if (!rf1 && !rf2 && !run.differs) break;
                if (cells_.differ(nullptr, rf1, col, nullptr, rf2, p)) paintPair(r1, col, r2, p);
            }
        }
    }

    static constexpr std::uint32_t kNoColumn = 0xFFFFFFFFu;

    // Matched rows that hold nothing and no row format: their marks follow from the columns.
    struct Band {
        std::uint32_t row1, row2, rows;
    };
    void flushBackground() {
        if (!band_) return;
        const Band b = *band_;
        band_.reset();
        for (const BackgroundRun& run : runs_) {
            if (!run.differs) continue;
            const std::uint32_t width = run.cols.last - run.cols.first;
            const PaintRect one{b.row1, b.row1 + b.rows - 1, run.cols.first, run.cols.last, color()};
            const PaintRect two{b.row2, b.row2 + b.rows - 1, run.cols.partner, run.cols.partner + width, color()};
            if (listener_) listener_->cellsDiffer(one, two);
            paint1(one);
            paint2(two);
        }
    }

    excel::Rgb color() const { return cells_.criteria().color; }

    void paintPair(std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2) {
        const PaintRect one{r1, r1, c1, c1, color()}, two{r2, r2, c2, c2, color()};
        if (listener_) listener_->cellsDiffer(one, two);
        paint1(one);
        paint2(two);
    }

    // A row (or column) one sheet has alone, painted across that sheet's used columns (rows).
    void lineOnlyIn(int side, bool isRow, std::uint32_t n, std::uint32_t extent) {
        Sheet& s = side == 1 ? ws1_.data() : ws2_.data();
        const auto change = side == 1 ? Sheet::LineChange::Deleted : Sheet::LineChange::Inserted;
        if (isRow)
            s.markRow(n, change);
        else
            s.markCol(n, change);
        if (third_ && side == 2) {
            if (isRow)
                third_->data().markRow(n, change);
            else
                third_->data().markCol(n, change);
        }
        if (listener_) listener_->lineOnlyIn(side, isRow, n);
        if (extent == 0) return;
        const PaintRect rect = isRow ? PaintRect{n, n, 1, extent, color()} : PaintRect{1, extent, n, n, color()};
        if (side == 1)
            paint1(rect);
        else
            paint2(rect);
    }

    void paint1(const PaintRect& r) {
        ws1_.data().paint(r);
        if (listener_) listener_->painted(1, n1_, r);
    }
    void paint2(const PaintRect& r) {
        ws2_.data().paint(r);
        if (listener_) listener_->painted(2, n2_, r);
        // Both compared sheets carry the marks in the workbook that stays open, each at its own place.
        if (third_) {
            third_->data().paint(r);
            if (listener_) listener_->painted(1, n2_, r);
        }
    }

    const int n1_, n2_;
    excel::Worksheet& ws1_;
    excel::Worksheet& ws2_;
    const Sheet& s1_;
    const Sheet& s2_;
    excel::Worksheet* third_ = nullptr;
    const ComparisonSettings& settings_;
    const SameFile sameFile_;
    RunProgress& progress_;
    PaintListener* listener_;
    CellComparer cells_;
    SheetAlignment alignment_;
    std::uint32_t lastCol1_ = 0, lastCol2_ = 0;
    std::vector<std::uint32_t> partner1_, partner2_;  // by column number; 0: no partner
    std::size_t next1_ = 0, next2_ = 0;  // each side's first cell in a row not compared yet
    std::vector<BackgroundRun> runs_;
    std::optional<Band> band_;
    // Sheet-1 columns of the row pair in hand that hold a cell on either side; kept from row
    // to row so that the cell loop allocates nothing.
    std::vector<std::uint32_t> present_;
    ProgressPoints points_{progress_};
};

}  // namespace

CompareOutcome CompareAligned(excel::Workbook& workbook1, excel::Workbook& workbook2, int sheetNumber1,
                              int sheetNumber2, const ComparisonSettings& settings, RunProgress& progress,
                              PaintListener* listener, SameFile sameFile) {
    AlignedComparison comparison(workbook1, workbook2, sheetNumber1, sheetNumber2, settings, progress, listener,
                                 sameFile);
    return comparison.run();
}

}  // namespace soronea::engine
