/*
 * Collects the steps of one sheet's edit into a single plan kept in terms of the sheet as it
 * stands after the latest step. Steps arrive through add, which appends each insertion or deletion
 * to shifts_ and files each cell under the row it belongs to. Rows of the file are keyed in
 * original_ by their number in the file and placed only when finalRow replays the shifts; rows
 * that came from insertions live in added_ with their current number. Columns work the other way
 * round: planned cells are re-keyed at each column shift. Steps must therefore be added in the
 * order they were made.
 */
#include "excel/writer/sheet_edit_plan.h"

#include <algorithm>
#include <stdexcept>

#include "excel/formula_shift.h"
#include "excel/sheet.h"

namespace soronea::excel::writer {

// Replays the row shifts in step order, each one reading the position the one before it left. With
// rows 5 and 6 deleted and then one row inserted at 3, file row 8 becomes 6 and then 7. A 0 ends
// the walk, as it marks a lost row and is no position to shift further.
std::uint32_t SheetEditPlan::finalRow(std::uint32_t row) const {
    for (const Shift& s : shifts_) {
        if (s.axis != LineAxis::Rows) continue;
        row = shiftedRow(row, s.at, s.count);
        if (row == 0) return 0;
    }
    return row;
}

std::uint32_t SheetEditPlan::finalCol(std::uint32_t col) const {
    for (const Shift& s : shifts_) {
        if (s.axis != LineAxis::Columns) continue;
        col = shiftedColumn(col, s.at, s.count);
        if (col == 0) return 0;
    }
    return col;
}

bool SheetEditPlan::columnsMove() const {
    return std::any_of(shifts_.begin(), shifts_.end(), [](const Shift& s) { return s.axis == LineAxis::Columns; });
}

const SheetEditPlan::RowCells* SheetEditPlan::originalRow(std::uint32_t row) const {
    const auto it = original_.find(row);
    return it == original_.end() ? nullptr : &it->second;
}

// The pointers lead into added_, so they hold only until the plan is changed again.
std::vector<std::pair<std::uint32_t, const SheetEditPlan::RowCells*>> SheetEditPlan::addedRows() const {
    std::vector<std::pair<std::uint32_t, const RowCells*>> rows;
    for (const Added& a : added_)
        if (a.row != 0) rows.emplace_back(a.row, &a.cells);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return rows;
}

// The row that stands at `row` now: an added one, or the file's row it came from, found by
// undoing the shifts from the last.
SheetEditPlan::RowCells& SheetEditPlan::rowAt(std::uint32_t row) {
    if (row < 1 || row > kMaxRows) throw std::out_of_range("edit of row " + std::to_string(row));
    for (Added& a : added_)
        if (a.row == row) return a.cells;
    // After 2 rows inserted at 5, row 8 undoes to file row 6; after 3 rows deleted at 5, row 5
    // undoes to file row 8.
    std::uint64_t r = row;
    for (auto s = shifts_.rbegin(); s != shifts_.rend(); ++s) {
        if (s->axis != LineAxis::Rows || r < s->at) continue;
        if (s->count > 0) r -= static_cast<std::uint64_t>(s->count);  // at or past the rows it added, which are not this one
        else r += static_cast<std::uint64_t>(-s->count);
    }
    if (r > kMaxRows) {
        // a row pulled up from past the grid's bottom: nothing of the file is there
        added_.push_back({row, {}});
        return added_.back().cells;
    }
    return original_[static_cast<std::uint32_t>(r)];
}

void SheetEditPlan::shift(LineAxis axis, std::uint32_t at, std::int64_t count) {
    if (count == 0) return;
    shifts_.push_back({axis, at, count});
    // The keys of original_ are file row numbers and stay as they are; only added rows carry a
    // current number to update.
    if (axis == LineAxis::Rows) {
        for (Added& a : added_)
            if (a.row != 0) a.row = shiftedRow(a.row, at, count);
        return;
    }
    // the cells planned so far are kept by the column they stand in now
    const auto moved = [&](RowCells& cells) {
        // Map keys cannot change in place, so the cells go into a new map, and those whose column
        // is gone are left behind.
        RowCells out;
        for (auto& [col, p] : cells)
            if (const std::uint32_t to = shiftedColumn(col, at, count); to != 0) out.emplace(to, std::move(p));
        cells = std::move(out);
    };
    for (auto& [row, cells] : original_) moved(cells);
    for (Added& a : added_) moved(a.cells);
}

void SheetEditPlan::add(const SheetEdit& step) {
    if (const auto* set = std::get_if<edit::SetCell>(&step)) {
        rowAt(set->row)[set->col] = Planned{set->content, shifts_.size()};
    } else if (const auto* clear = std::get_if<edit::ClearCell>(&step)) {
        rowAt(clear->row)[clear->col] = Planned{std::nullopt, shifts_.size()};
    } else if (const auto* insert = std::get_if<edit::InsertRows>(&step)) {
        if (insert->at < 1 || insert->at > kMaxRows) throw std::out_of_range("rows inserted at " + std::to_string(insert->at));
        // Rows that would fall past the grid's bottom are cut off: five rows inserted at kMaxRows
        // - 1 leave a count of 2.
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(insert->rows.size(), kMaxRows - insert->at + 1));
        // Shifting comes before the new rows join added_, or they would be moved by their own
        // insertion. Their shiftsBefore then counts it too, so their formulas follow later shifts
        // only.
        shift(LineAxis::Rows, insert->at, count);
        for (std::uint32_t k = 0; k < count; ++k) {
            Added a{insert->at + k, {}};
            for (const auto& [col, content] : insert->rows[k]) a.cells[col] = Planned{content, shifts_.size()};
            added_.push_back(std::move(a));
        }
    } else if (const auto* del = std::get_if<edit::DeleteRows>(&step)) {
        if (del->count == 0) return;
        if (del->first < 1 || del->first > kMaxRows) throw std::out_of_range("rows deleted at " + std::to_string(del->first));
        shift(LineAxis::Rows, del->first, -static_cast<std::int64_t>(std::min<std::uint32_t>(del->count, kMaxRows - del->first + 1)));
    } else if (const auto* insert = std::get_if<edit::InsertColumns>(&step)) {
        if (insert->at < 1 || insert->at > kMaxCols) throw std::out_of_range("columns inserted at " + std::to_string(insert->at));
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(insert->columns.size(), kMaxCols - insert->at + 1));
        shift(LineAxis::Columns, insert->at, count);
        // Each cell goes through rowAt, so it may land in a row of the file or in one added by an
        // earlier step.
        for (std::uint32_t k = 0; k < count; ++k)
            for (const auto& [row, content] : insert->columns[k]) rowAt(row)[insert->at + k] = Planned{content, shifts_.size()};
    } else if (const auto* del = std::get_if<edit::DeleteColumns>(&step)) {
        if (del->count == 0) return;
        if (del->first < 1 || del->first > kMaxCols) throw std::out_of_range("columns deleted at " + std::to_string(del->first));
        shift(LineAxis::Columns, del->first, -static_cast<std::int64_t>(std::min<std::uint32_t>(del->count, kMaxCols - del->first + 1)));
    }
}

}  // namespace soronea::excel::writer
