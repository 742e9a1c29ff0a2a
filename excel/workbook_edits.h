#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "excel/style.h"
#include "excel/value.h"
#include "excel/workbook_data.h"

namespace soronea::excel {

// The format a cell takes to another workbook: what the model knows of its cell format,
// by value, since two workbooks number their formats apart.
struct CarriedFormat {
    Font font;
    std::optional<Rgb> fill;
    std::string numFmtCode = "General";
    bool operator==(const CarriedFormat&) const = default;
};

// Cell format `index` of `styles` as a carried format.
CarriedFormat carriedFormat(const StyleTable& styles, std::uint32_t index);

// What one cell holds, by value: what a copy puts into the other workbook.
struct CellContent {
    ValueKind kind = ValueKind::Empty;
    double number = 0;  // Number; Date as a 1900-system serial; Boolean 0 or 1
    std::string text;   // Text
    std::int32_t errorCode = 0;  // Error, as Value holds it (2007 for #DIV/0!)
    // The formula in A1 form as it reads at the cell it is put in ("=" optional), its
    // references already re-targeted; empty for none. The value is its cached result.
    std::string formula;
    // Empty: the cell keeps the format it has (or none, for a cell not there yet).
    std::optional<CarriedFormat> format;
    bool operator==(const CellContent&) const = default;
};

// The cell at (row, col) of `sheet` as content, its format carried and its formula in A1
// form at its own place; an absent cell is Empty with the default format.
CellContent cellContent(const WorkbookData& book, const Sheet& sheet, std::uint32_t row, std::uint32_t col);

// The steps an edit of one sheet is made of; rows and columns 1-based, each step read
// against the sheet as the steps before it left it.
namespace edit {
struct SetCell {
    std::uint32_t row = 0, col = 0;
    CellContent content;
    bool operator==(const SetCell&) const = default;
};
// The cell gone: value, formula and format.
struct ClearCell {
    std::uint32_t row = 0, col = 0;
    bool operator==(const ClearCell&) const = default;
};
// rows.size() new rows put at row `at`, the rows from `at` down moving below them; each
// new row's cells as (column, content).
struct InsertRows {
    std::uint32_t at = 0;
    std::vector<std::vector<std::pair<std::uint32_t, CellContent>>> rows;
    bool operator==(const InsertRows&) const = default;
};
// Rows first .. first + count - 1 gone, the rows below moving up.
struct DeleteRows {
    std::uint32_t first = 0, count = 0;
    bool operator==(const DeleteRows&) const = default;
};
// columns.size() new columns put at column `at`, the columns from `at` on moving right of
// them; each new column's cells as (row, content).
struct InsertColumns {
    std::uint32_t at = 0;
    std::vector<std::vector<std::pair<std::uint32_t, CellContent>>> columns;
    bool operator==(const InsertColumns&) const = default;
};
// Columns first .. first + count - 1 gone, the columns right of them moving left.
struct DeleteColumns {
    std::uint32_t first = 0, count = 0;
    bool operator==(const DeleteColumns&) const = default;
};
// A new empty worksheet after the last sheet; its step's `sheet` is the index it gets
// (the workbook's sheet count before it), and later steps fill it. Undone by RemoveSheet.
struct AddSheet {
    std::string name;
    bool operator==(const AddSheet&) const = default;
};
// The last sheet gone, when it is one an AddSheet added: only an undo removes a sheet.
struct RemoveSheet {
    bool operator==(const RemoveSheet&) const = default;
};
}  // namespace edit

using SheetEdit =
    std::variant<edit::SetCell, edit::ClearCell, edit::InsertRows, edit::DeleteRows, edit::AddSheet, edit::RemoveSheet,
                 edit::InsertColumns, edit::DeleteColumns>;

// One step of an edit of a workbook: `sheet` is the 0-based index in WorkbookData::sheets.
struct EditStep {
    std::size_t sheet = 0;
    SheetEdit edit;
    bool operator==(const EditStep&) const = default;
};

// The edits of one workbook since it was read, in the order they were made.
struct WorkbookEdits {
    std::vector<EditStep> steps;
    bool empty() const { return steps.empty(); }
};

// Applies a step to the model, so that the workbook can be compared again, and returns the
// step that undoes it. Rows (columns) and formats a row (column) insertion shifts move with
// it, column widths and hidden columns with the columns; the paint of
// the sheet is left as it was (the next comparison paints anew). Throws std::out_of_range
// for a sheet, row or column outside the workbook's grid.
EditStep applyEdit(WorkbookData& book, const EditStep& step);
void applyEdits(WorkbookData& book, const WorkbookEdits& edits);

}  // namespace soronea::excel
