#include "engine/copy_steps.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>

#include "engine/formula_retarget.h"
#include "excel/gcc_false_positive.h"

namespace soronea::engine {
namespace {

using excel::CellAt;
using excel::EditStep;
using excel::PaintRect;

// Which column (row) of one side faces a column (row) of the other. Without an alignment
// every line faces its namesake; aligned, a line only one side has faces none.
class ColumnMap {
public:
    ColumnMap(const std::optional<SheetAlignment>& alignment, Side from, Orientation line = Orientation::Column) {
        if (!alignment) return;
        aligned_ = true;
        for (const AlignmentStep& s : line == Orientation::Column ? alignment->cols : alignment->rows) {
            const std::size_t src = from == Side::One ? s.first : s.second;
            const std::size_t dst = from == Side::One ? s.second : s.first;
            if (src == kUnpaired) continue;
            if (facing_.size() <= src) facing_.resize(src + 1, 0);
            facing_[src] = dst == kUnpaired ? 0 : static_cast<std::uint32_t>(dst + 1);
        }
    }
    // 0 for none.
    std::uint32_t operator()(std::uint32_t col) const {
        if (!aligned_ || col > facing_.size()) return col;
        return facing_[col - 1];
    }

private:
    bool aligned_ = false;
    std::vector<std::uint32_t> facing_;  // by column - 1: the other side's column, 0 for none
};

// Where the cells of a difference land on the other side: rows by an offset, columns by
// an offset too (two runs of one shape) or as the columns face each other (a moved run).
struct Landing {
    std::int64_t rowOffset = 0;
    std::optional<std::int64_t> colOffset;
    const ColumnMap* forward = nullptr;
    const ColumnMap* back = nullptr;

    std::optional<CellAt> to(CellAt c) const { return map(c, rowOffset, colOffset, *forward); }
    std::optional<CellAt> from(CellAt c) const {
        return map(c, -rowOffset, colOffset ? std::optional<std::int64_t>(-*colOffset) : std::nullopt, *back);
    }

private:
    static std::optional<CellAt> map(CellAt c, std::int64_t rows, std::optional<std::int64_t> cols,
                                     const ColumnMap& columns) {
        const std::int64_t r = std::int64_t(c.row) + rows;
        const std::int64_t k = cols ? std::int64_t(c.col) + *cols : std::int64_t(columns(c.col));
        if (r < 1 || r > excel::kMaxRows || k < 1 || k > excel::kMaxCols) return std::nullopt;
        return CellAt{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(k)};
    }
};

void add(std::vector<EditStep>& steps, std::size_t sheet, excel::SheetEdit edit) {
    SORONEA_GCC_FALSE_POSITIVE_BEGIN
    steps.push_back(EditStep{sheet, std::move(edit)});
    SORONEA_GCC_FALSE_POSITIVE_END
}

// The cell of the source as it is to read at `at` on the other side.
excel::CellContent carried(const PairSheet& from, CellAt cell, CellAt at) {
    excel::CellContent content = excel::cellContent(*from.book, *from.sheet, cell.row, cell.col);
    if (!content.formula.empty()) content.formula = retargetedFormula(content.formula, cell, at);
    return content;
}

// Calls f for each cell present in the rectangle.
template <typename F>
void eachCellIn(const excel::Sheet& sheet, const PaintRect& r, F&& f) {
    const auto cells = sheet.cells();
    const std::size_t end = r.lastRow >= excel::kMaxRows ? cells.size() : sheet.lowerBound(r.lastRow + 1, 1);
    for (std::size_t i = sheet.lowerBound(r.firstRow, r.firstCol); i < end; ++i) {
        const excel::Cell& c = cells[i];
        if (c.col() >= r.firstCol && c.col() <= r.lastCol) f(CellAt{c.row(), c.col()});
    }
}

// A cell of the source to put at a place of the other side (as that side stands before
// any row moves), or, without a source, a cell there to clear.
struct CellMove {
    std::optional<CellAt> source;
    CellAt at;
};

// The cells of the source rectangle `source` put over the other side's `target`: each
// source cell set there, each target cell that faces an absent source cell cleared.
void copyCells(const PairSheet& from, const PairSheet& to, const PaintRect& source, const PaintRect& target,
               const Landing& landing, std::vector<CellMove>& moves) {
    std::set<std::pair<std::uint32_t, std::uint32_t>> set;
    eachCellIn(*from.sheet, source, [&](CellAt c) {
        const auto at = landing.to(c);
        if (!at) return;
        moves.push_back({c, *at});
        set.emplace(at->row, at->col);
    });
    eachCellIn(*to.sheet, target, [&](CellAt c) {
        if (set.count({c.row, c.col})) return;
        const auto back = landing.from(c);
        if (!back || back->row < source.firstRow || back->row > source.lastRow || back->col < source.firstCol ||
            back->col > source.lastCol)
            return;
        moves.push_back({std::nullopt, c});
    });
}

// A row to insert (before row `place` of the side copied to) or to delete (row `place`).
struct RowChange {
    std::uint32_t place = 0;
    bool insert = false;
    std::uint32_t sourceRow = 0;  // of an insertion
};

// The insertions and deletions of one axis as steps: at one place the line there goes
// before the lines put before it, which keep the source's order, and the steps run from
// the last place to the first, so that each step's place holds against the sheet as the
// steps before it left it.
struct LineMoves {
    struct Step {
        std::uint32_t place, count;
        bool insert;
    };
    std::vector<Step> steps;
    // the source line of each inserted line, by the step that puts it and its place in that step
    std::vector<std::vector<std::uint32_t>> insertedFrom;

    explicit LineMoves(std::vector<RowChange> changes) {
        std::sort(changes.begin(), changes.end(), [](const RowChange& a, const RowChange& b) {
            return std::tuple(-std::int64_t(a.place), a.insert, a.sourceRow) <
                   std::tuple(-std::int64_t(b.place), b.insert, b.sourceRow);
        });
        for (std::size_t i = 0; i < changes.size();) {
            const RowChange& r = changes[i];
            if (!r.insert) {
                steps.push_back({r.place, 1, false});
                insertedFrom.emplace_back();
                ++i;
                continue;
            }
            std::vector<std::uint32_t> sources;
            for (; i < changes.size() && changes[i].insert && changes[i].place == r.place; ++i) sources.push_back(changes[i].sourceRow);
            steps.push_back({r.place, static_cast<std::uint32_t>(sources.size()), true});
            insertedFrom.push_back(std::move(sources));
        }
    }
    // Where a line of the side copied to stands once the steps from `first` on are made.
    std::uint32_t finalLine(std::uint32_t line, std::size_t first = 0) const {
        for (std::size_t k = first; k < steps.size(); ++k) {
            const Step& m = steps[k];
            if (m.insert && line >= m.place) line += m.count;
            else if (!m.insert && line > m.place) line -= 1;
        }
        return line;
    }
};

// The row (column) of side `to` before which a row only the other side has is put: just
// below the nearest row above it that faces a row of `to`, or first.
std::uint32_t insertionPlace(const std::vector<AlignmentStep>& steps, Side from, std::uint32_t row) {
    std::uint32_t place = 1;
    for (const AlignmentStep& s : steps) {
        const std::size_t src = from == Side::One ? s.first : s.second;
        const std::size_t dst = from == Side::One ? s.second : s.first;
        if (src == row - 1) break;
        if (dst != kUnpaired) place = static_cast<std::uint32_t>(dst + 2);
    }
    return place;
}

}  // namespace

CopyPlan copySteps(std::span<const Found> found, Side to, const PairSheet& one, const PairSheet& two,
                   const std::optional<SheetAlignment>& alignment) {
    const Side fromSide = to == Side::One ? Side::Two : Side::One;
    const PairSheet& from = to == Side::One ? two : one;
    const PairSheet& target = to == Side::One ? one : two;
    const ColumnMap forward(alignment, fromSide), back(alignment, to);
    CopyPlan plan;
    std::vector<CellMove> cells;
    std::vector<RowChange> rows, cols;
    for (const Found& f : found) {
        const PaintRect& source = fromSide == Side::One ? f.cells1 : f.cells2;
        const PaintRect& landed = fromSide == Side::One ? f.cells2 : f.cells1;
        switch (f.kind) {
        case Found::Kind::Cells:
            copyCells(from, target, source, landed,
                      {std::int64_t(landed.firstRow) - source.firstRow, std::int64_t(landed.firstCol) - source.firstCol,
                       &forward, &back},
                      cells);
            break;
        case Found::Kind::Moved:
            copyCells(from, target, source, landed,
                      {std::int64_t(landed.firstRow) - source.firstRow, std::nullopt, &forward, &back}, cells);
            break;
        case Found::Kind::Line: {
            if (!alignment) {
                ++plan.notCopied;
                break;
            }
            const bool column = f.line == Orientation::Column;
            auto& changes = column ? cols : rows;
            if (f.side == to) changes.push_back({f.number, false, 0});
            else changes.push_back({insertionPlace(column ? alignment->cols : alignment->rows, fromSide, f.number), true, f.number});
            break;
        }
        }
    }
    // The rows move first, then the columns, each from the last place to the first. The
    // lines come in empty: their cells, like every other cell copied, are put once the rows
    // and columns stand where they end, so that a formula's references are those of the
    // sheet as it ends, not of lines still to go.
    const LineMoves rowMoves(std::move(rows)), colMoves(std::move(cols));
    using InsertedRows = decltype(excel::edit::InsertRows::rows);
    using InsertedColumns = decltype(excel::edit::InsertColumns::columns);
    for (const auto& m : rowMoves.steps) {
        if (m.insert)
            add(plan.steps, target.index, excel::edit::InsertRows{m.place, InsertedRows(m.count)});
        else
            add(plan.steps, target.index, excel::edit::DeleteRows{m.place, 1});
    }
    for (const auto& m : colMoves.steps) {
        if (m.insert)
            add(plan.steps, target.index, excel::edit::InsertColumns{m.place, InsertedColumns(m.count)});
        else
            add(plan.steps, target.index, excel::edit::DeleteColumns{m.place, 1});
    }
    // the cells of the differences, from the places they had to those they end at
    for (CellMove& m : cells) m.at = CellAt{rowMoves.finalLine(m.at.row), colMoves.finalLine(m.at.col)};
    // where each inserted column ends, by its source column
    std::map<std::uint32_t, std::uint32_t> insertedCols;
    for (std::size_t k = 0; k < colMoves.steps.size(); ++k)
        for (std::size_t n = 0; n < colMoves.insertedFrom[k].size(); ++n)
            insertedCols[colMoves.insertedFrom[k][n]] =
                colMoves.finalLine(colMoves.steps[k].place + static_cast<std::uint32_t>(n), k + 1);
    // an inserted row takes the source's cells in the columns that face columns of this side
    // and in those inserted with it
    for (std::size_t k = 0; k < rowMoves.steps.size(); ++k) {
        for (std::size_t n = 0; n < rowMoves.insertedFrom[k].size(); ++n) {
            const std::uint32_t sourceRow = rowMoves.insertedFrom[k][n];
            const std::uint32_t row = rowMoves.finalLine(rowMoves.steps[k].place + static_cast<std::uint32_t>(n), k + 1);
            eachCellIn(*from.sheet, PaintRect{sourceRow, sourceRow, 1, excel::kMaxCols}, [&](CellAt c) {
                if (const std::uint32_t col = forward(c.col)) cells.push_back({c, CellAt{row, colMoves.finalLine(col)}});
                else if (const auto it = insertedCols.find(c.col); it != insertedCols.end())
                    cells.push_back({c, CellAt{row, it->second}});
            });
        }
    }
    // an inserted column takes the source's cells in the rows that face rows of this side
    const ColumnMap rowsForward(alignment, fromSide, Orientation::Row);
    for (const auto& [sourceCol, col] : insertedCols) {
        const std::uint32_t at = col;
        eachCellIn(*from.sheet, PaintRect{1, excel::kMaxRows, sourceCol, sourceCol}, [&](CellAt c) {
            if (const std::uint32_t row = rowsForward(c.row)) cells.push_back({c, CellAt{rowMoves.finalLine(row), at}});
        });
    }
    for (const CellMove& m : cells) {
        if (m.source)
            add(plan.steps, target.index, excel::edit::SetCell{m.at.row, m.at.col, carried(from, *m.source, m.at)});
        else
            add(plan.steps, target.index, excel::edit::ClearCell{m.at.row, m.at.col});
    }
    return plan;
}

}  // namespace soronea::engine
