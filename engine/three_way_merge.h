#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "excel/workbook_data.h"
#include "excel/workbook_edits.h"

namespace soronea::engine {

// How the rows of the base face those of each side: aligned as the aligned comparison
// aligns them, or matched by key columns ("A,C", a header's text, or "auto").
struct MergeOptions {
    std::string keys;  // empty: aligned
};

// A place both sides changed apart. Rows are 1-based, 0 where that workbook has no such
// row; `row` and `col` name the place in the merged workbook (OURS with the merge's edits
// applied), which holds OURS' content there until the conflict is resolved.
struct MergeConflict {
    enum class Kind {
        Cell,        // the cell changed on both sides to different contents
        RowDeleted,  // one side deleted a row whose cells the other side changed
        Sheet,       // what the sheets became cannot be merged cell by cell (a column added or removed)
    };
    Kind kind = Kind::Cell;
    std::size_t sheet = 0;  // index in the merged workbook's sheets
    std::string sheetName;
    std::uint32_t row = 0, col = 0;
    std::uint32_t rowBase = 0, rowOurs = 0, rowTheirs = 0;
    std::uint32_t colBase = 0, colOurs = 0, colTheirs = 0;
    excel::CellContent base, ours, theirs;  // Kind::Cell
    std::string detail;                     // what happened, for Kind::RowDeleted and Kind::Sheet
    // The step that takes THEIRS' side of a Cell conflict into the merged workbook (none
    // for the other kinds: OURS stays).
    std::optional<excel::EditStep> takeTheirs;
};

struct MergeResult {
    // What turns OURS into the merged workbook: THEIRS' changes that OURS lacks.
    excel::WorkbookEdits edits;
    std::vector<MergeConflict> conflicts;
    // What the keys said (duplicated keys) and what was left as OURS has it, for the user.
    std::vector<std::string> notes;
    bool clean() const { return conflicts.empty(); }
};

// A cell-level three-way merge. Sheets are paired by name (three workbooks of one sheet
// each pair it whatever its name); a sheet only THEIRS added is added, one only OURS added kept. Per sheet, rows of BASE are matched with each side's;
// a change one side made is taken, the same change on both sides once, different changes
// to one cell are a conflict (OURS' content kept). A row inserted on one side is inserted;
// a row deleted on one side and left alone on the other is deleted. Columns face each
// other as the comparison aligns them. Throws std::runtime_error when a key names no
// column.
MergeResult mergeWorkbooks(const excel::WorkbookData& base, const excel::WorkbookData& ours,
                           const excel::WorkbookData& theirs, const MergeOptions& options = {});

}  // namespace soronea::engine
