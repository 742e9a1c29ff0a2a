#include "engine/compare_aligned.h"

#include <algorithm>
#include <vector>

#include "engine/cell_criteria.h"
#include "engine/column_format_runs.h"
#include "engine/comparison_pace.h"
#include "engine/last_used.h"
#include "engine/mark_painter.h"
#include "engine/place_differences.h"
#include "engine/sheet_alignment.h"

namespace soronea::engine {
namespace {

using excel::Cell;
using excel::PaintRect;
using excel::Sheet;

class AlignedComparison {
public:
    AlignedComparison(excel::Workbook& wb1, excel::Workbook& wb2, int n1, int n2, const ComparisonSettings& settings,
                      RunProgress& progress, PaintListener* listener, SameFile sameFile, PairResult* result)
        : s1_(wb1.Sheets().Item(n1).data()), s2_(wb2.Sheets().Item(n2).data()), book1_(wb1.data()),
          book2_(wb2.data()), settings_(settings), pace_(settings, sameFile, progress), painter_(wb1, wb2, n1, n2, sameFile, listener, result),
          result_(result), cells_(book1_, s1_, book2_, s2_) {
        cells_.setCriteria(pace_.criteria());
        if (settings.noise.leavesOutCells()) painter_.leaveOut(leftOutCells(settings.noise, book1_, s1_, book2_, s2_));
    }

    CompareOutcome run() {
        const CompareOutcome outcome = compare();
        if (result_) result_->alignment = std::move(alignment_);
        return outcome;
    }

private:
    CompareOutcome compare() {
        const AlignmentWatch watch{[this] { return !pace_.pause(); }, [this](ProgressShare s) { pace_.aligning(s); }};
        if (!settings_.keyColumns.empty()) {
            std::string error;
            alignment_ = alignSheetsByKey(book1_, s1_, book2_, s2_, settings_.keyColumns, watch, error);
            // Keys that name no column leave the rows aligned in order, saying so.
            if (!alignment_ && !error.empty()) {
                alignment_ = alignSheets(book1_, s1_, book2_, s2_, watch);
                if (alignment_) alignment_->notes.push_back(error);
            }
        } else {
            alignment_ = alignSheets(book1_, s1_, book2_, s2_, watch);
        }
        if (!alignment_) return pace_.end(CompareOutcome::Stopped);
        pace_.aligned();
        const SheetAlignment& alignment = *alignment_;
        lastCol1_ = lastUsed(s1_, Orientation::Column);
        const std::uint32_t lastCol2 = lastUsed(s2_, Orientation::Column);
        partner1_.assign(std::size_t(lastCol1_) + 1, 0);
        partner2_.assign(std::size_t(lastCol2) + 1, 0);
        for (const AlignmentStep& c : alignment.cols)
            if (c.first != kUnpaired && c.second != kUnpaired) {
                partner1_[c.first + 1] = static_cast<std::uint32_t>(c.second + 1);
                partner2_[c.second + 1] = static_cast<std::uint32_t>(c.first + 1);
            }
        for (std::uint32_t c = 1, last = 0; c <= lastCol2; ++c) {
            if (partner2_[c] == 0) continue;
            if (partner2_[c] < last) partnersInOrder_ = false;
            last = partner2_[c];
        }
        if (alignment.byKey) starts2_ = rowStarts(s2_);
        formats_ = columnFormatRuns(s1_, s2_, facingStretches());
        runs_ = columnRuns();

        for (const SheetAlignment::MovedRows& m : alignment.moves)
            painter_.rowsMoved(PaintRect{std::uint32_t(m.first1 + 1), std::uint32_t(m.last1 + 1), 1,
                                         std::max<std::uint32_t>(lastCol1_, 1), color()},
                               PaintRect{std::uint32_t(m.first2 + 1), std::uint32_t(m.last2 + 1), 1,
                                         std::max<std::uint32_t>(lastCol2, 1), color()});
        const std::vector<AlignmentStep>& rows = alignment.rows;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const AlignmentStep& step = rows[k];
            if (step.second == kUnpaired) {
                flushBackground();
                painter_.lineOnlyIn(Side::One, Orientation::Row, static_cast<std::uint32_t>(step.first + 1), lastCol1_,
                                    color());
            } else if (step.first == kUnpaired) {
                flushBackground();
                painter_.lineOnlyIn(Side::Two, Orientation::Row, static_cast<std::uint32_t>(step.second + 1), lastCol2,
                                    color());
            } else if (!alikeByValue(alignment, k)) {
                compareRows(static_cast<std::uint32_t>(step.first + 1), static_cast<std::uint32_t>(step.second + 1));
            }
            if (!progressAfter(k + 1, rows.size())) return pace_.end(CompareOutcome::Stopped);
        }
        flushBackground();
        for (const AlignmentStep& c : alignment.cols) {
            if (c.second == kUnpaired)
                painter_.lineOnlyIn(Side::One, Orientation::Column, static_cast<std::uint32_t>(c.first + 1),
                                    lastUsed(s1_, Orientation::Row), color());
            else if (c.first == kUnpaired)
                painter_.lineOnlyIn(Side::Two, Orientation::Column, static_cast<std::uint32_t>(c.second + 1),
                                    lastUsed(s2_, Orientation::Row), color());
        }
        comparePlaces(cells_.criteria(), book1_, s1_, book2_, s2_, facing(alignment), painter_);
        return pace_.end(CompareOutcome::Completed);
    }

    // The pairs of the alignment by line number, for what is compared where it stands.
    LineFacing facing(const SheetAlignment& alignment) const {
        LineFacing f;
        f.byPosition = false;
        f.cols1 = partner1_;
        f.cols2 = partner2_;
        for (const AlignmentStep& r : alignment.rows) {
            if (r.first == kUnpaired || r.second == kUnpaired) continue;
            const auto n1 = static_cast<std::uint32_t>(r.first + 1), n2 = static_cast<std::uint32_t>(r.second + 1);
            if (f.rows1.size() <= n1) f.rows1.resize(n1 + 1, 0);
            if (f.rows2.size() <= n2) f.rows2.resize(n2 + 1, 0);
            f.rows1[n1] = n2;
            f.rows2[n2] = n1;
        }
        return f;
    }

    // Rows the alignment paired for their alike values cannot differ by the value alone:
    // comparing them by it would find nothing.
    bool alikeByValue(const SheetAlignment& alignment, std::size_t step) const {
        return cells_.criteria().byValueAlone() &&
               (step < alignment.alikeTop || step >= alignment.rows.size() - alignment.alikeBottom ||
                (step < alignment.alikeSteps.size() && alignment.alikeSteps[step]));
    }

    bool progressAfter(std::size_t done, std::size_t steps) {
        const auto point = pace_.after(done, steps);
        if (point == ComparisonPace::Point::Changed) {
            cells_.setCriteria(pace_.criteria());
            flushBackground();
            runs_ = columnRuns();
        }
        return point != ComparisonPace::Point::Stop;
    }

    // The stretches of sheet-1 columns whose partners follow on one by one.
    std::vector<ColumnStretch> facingStretches() const {
        std::vector<ColumnStretch> out;
        for (std::uint32_t col = 1; col <= lastCol1_; ++col) {
            const std::uint32_t p = partner1_[col];
            if (p == 0) continue;
            if (!out.empty() && out.back().last + 1 == col && out.back().partner + (col - out.back().first) == p)
                out.back().last = col;
            else
                out.push_back({col, col, p});
        }
        return out;
    }

    // The facing columns' format runs with whether two absent cells there differ by their
    // column formats alone.
    struct BackgroundRun {
        ColumnStretch cols;
        bool differs;
    };
    std::vector<BackgroundRun> columnRuns() {
        std::vector<BackgroundRun> out;
        out.reserve(formats_.size());
        const Criteria& c = cells_.criteria();
        for (const ColumnFormatRun& run : formats_) {
            const auto f1 = run.format1.value_or(0), f2 = run.format2.value_or(0);
            out.push_back({run.cols, c.anyFormat() && c.formatsDiffer(cells_.fonts1().formatTexts(f1),
                                                                  cells_.fonts2().formatTexts(f2))});
        }
        return out;
    }

    // Where each row's cells start in sheet 2 (the last entry: where they end), for rows
    // matched by key, which come in any order: looked up rather than searched for.
    static std::vector<std::size_t> rowStarts(const Sheet& s) {
        const auto cells = s.cells();
        const std::uint32_t last = cells.empty() ? 0 : cells.back().row();
        std::vector<std::size_t> starts(std::size_t(last) + 1, cells.size());
        for (std::size_t k = cells.size(); k-- > 0;) starts[cells[k].row() - 1] = k;
        for (std::size_t r = last; r-- > 0;) starts[r] = std::min(starts[r], starts[r + 1]);
        return starts;
    }

    // Each side's rows come in increasing order, so its cells are walked once from `next`,
    // the first cell not passed yet, rather than searched for row by row; rows moved come
    // in any order on sheet 2, and so do rows matched by key, found by `starts` if given.
    static std::span<const Cell> rowCells(const Sheet& s, const std::vector<std::size_t>& starts, std::uint32_t row,
                                          std::size_t& next) {
        const auto cells = s.cells();
        if (!starts.empty()) {
            if (row >= starts.size()) return {};
            next = starts[row - 1];
            return cells.subspan(next, starts[row] - next);
        }
        // Back, or a jump past the next row: searched for rather than walked to.
        if ((next > 0 && next <= cells.size() && cells[next - 1].row() >= row) ||
            (next < cells.size() && cells[next].row() + 1 < row))
            next = s.lowerBound(row, 1);
        while (next < cells.size() && cells[next].row() < row) ++next;
        std::size_t end = next;
        while (end < cells.size() && cells[end].row() == row) ++end;
        return cells.subspan(next, end - next);
    }

    void compareRows(std::uint32_t r1, std::uint32_t r2) {
        const auto rf1 = s1_.rowFormat(r1), rf2 = s2_.rowFormat(r2);
        const auto x = rowCells(s1_, {}, r1, next1_);
        auto y = rowCells(s2_, starts2_, r2, next2_);
        if (!partnersInOrder_) y = byPartner(y);
        const bool anyFont = cells_.criteria().anyFormat();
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

    // A sheet-2 row's cells in the order of the sheet-1 columns they face, for the walk in
    // step with sheet 1's row: a moved column puts that order out of sheet 2's own.
    std::span<const Cell> byPartner(std::span<const Cell> y) {
        reordered_.assign(y.begin(), y.end());
        std::stable_sort(reordered_.begin(), reordered_.end(), [this](const Cell& p, const Cell& q) {
            return partner2_[p.col()] < partner2_[q.col()];
        });
        return reordered_;
    }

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
            painter_.cellsDiffer(PaintRect{b.row1, b.row1 + b.rows - 1, run.cols.first, run.cols.last, color()},
                                 PaintRect{b.row2, b.row2 + b.rows - 1, run.cols.partner, run.cols.partner + width,
                                           color()});
        }
    }

    excel::Rgb color() const { return cells_.criteria().color; }

    void paintPair(std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2) {
        painter_.cellsDiffer(PaintRect{r1, r1, c1, c1, color()}, PaintRect{r2, r2, c2, c2, color()});
    }

    const Sheet& s1_;
    const Sheet& s2_;
    const excel::WorkbookData& book1_;
    const excel::WorkbookData& book2_;
    const ComparisonSettings& settings_;
    ComparisonPace pace_;
    MarkPainter painter_;
    PairResult* result_;
    CellComparer cells_;
    std::optional<SheetAlignment> alignment_;
    std::uint32_t lastCol1_ = 0;
    std::vector<std::uint32_t> partner1_, partner2_;  // by column number; 0: no partner
    bool partnersInOrder_ = true;  // sheet 2's paired columns face sheet 1's in their order
    std::vector<Cell> reordered_;  // byPartner's cells, kept from row to row
    std::size_t next1_ = 0, next2_ = 0;  // each side's first cell in a row not compared yet
    std::vector<std::size_t> starts2_;   // rowStarts of sheet 2 where rows were matched by key
    std::vector<ColumnFormatRun> formats_;
    std::vector<BackgroundRun> runs_;
    std::optional<Band> band_;
    // Sheet-1 columns of the row pair in hand that hold a cell on either side; kept from row
    // to row so that the cell loop allocates nothing.
    std::vector<std::uint32_t> present_;
};

}  // namespace

CompareOutcome compareAligned(excel::Workbook& workbook1, excel::Workbook& workbook2, int sheetNumber1,
                              int sheetNumber2, const ComparisonSettings& settings, RunProgress& progress,
                              PairResult* result, PaintListener* listener, SameFile sameFile) {
    AlignedComparison comparison(workbook1, workbook2, sheetNumber1, sheetNumber2, settings, progress, listener,
                                 sameFile, result);
    return comparison.run();
}

}  // namespace soronea::engine
