#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "excel/formula_shift.h"
#include "excel/workbook_edits.h"

namespace soronea::excel::writer {

// The steps of one sheet's edit turned into what a writer needs: where each row of the
// file ends up, the rows added and the cells to write, each at its final place.
class SheetEditPlan {
public:
    // A cell to write: its content (none: the cell is removed) and how many of the row
    // shifts came before it was set, so that its formula follows those after.
    struct Planned {
        std::optional<CellContent> content;
        std::size_t shiftsBefore = 0;
    };
    using RowCells = std::map<std::uint32_t, Planned>;
    // One insertion (count > 0) or deletion (count < 0) of rows or columns at `at`, in step order.
    struct Shift {
        LineAxis axis;
        std::uint32_t at;
        std::int64_t count;
    };

    void add(const SheetEdit& step);

    const std::vector<Shift>& shifts() const { return shifts_; }
    // The final row of row `row` of the file; 0 when it was deleted.
    std::uint32_t finalRow(std::uint32_t row) const;
    std::uint32_t finalCol(std::uint32_t col) const;
    bool columnsMove() const;
    // The cells to write in row `row` of the file (null for none), by their final column.
    const RowCells* originalRow(std::uint32_t row) const;
    // Every row of the file with cells to write.
    const std::map<std::uint32_t, RowCells>& originalRows() const { return original_; }
    // The rows added that are still there: their final row and their cells, in row order.
    std::vector<std::pair<std::uint32_t, const RowCells*>> addedRows() const;
    bool empty() const { return shifts_.empty() && original_.empty() && added_.empty(); }

private:
    RowCells& rowAt(std::uint32_t row);
    void shift(LineAxis axis, std::uint32_t at, std::int64_t count);

    std::vector<Shift> shifts_;
    std::map<std::uint32_t, RowCells> original_;
    struct Added {
        std::uint32_t row;  // where it stands now; 0 once deleted
        RowCells cells;
    };
    std::vector<Added> added_;
};

}  // namespace soronea::excel::writer
