#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/read_watch.h"
#include "excel/sheet.h"

namespace soronea::excel {

// The bounds of limits.h as every reader meets them. A reader fills its sheets through a
// SheetBuilder and asks these checks about what it holds outside a sheet (shared strings,
// the sheet list), so that a bound changes in limits.h and nowhere else.

// A text of this many bytes fits in a cell.
constexpr bool textFits(std::uint64_t bytes) { return bytes <= limits::kMaxStringBytes; }
// TooLarge for a text past the bound; `where` names it ("xl/sharedStrings.xml: string 12").
void requireTextFits(std::uint64_t bytes, const std::string& path, const std::string& where);
// TooLarge once a workbook lists more sheets than it may; `count` is how many it has.
void requireSheetCount(std::uint64_t count, const std::string& path, const std::string& where);

// TooLarge once a workbook lists more style records of one kind than it may.
void requireStyleCount(std::uint64_t count, const std::string& path, const std::string& where);
// TooLarge once a sheet lists more notes than it may; `count` is how many it has.
void requireNoteCount(std::uint64_t count, const std::string& path, const std::string& where);
constexpr bool rowInGrid(std::uint64_t row) { return row >= 1 && row <= kMaxRows; }
constexpr bool colInGrid(std::uint64_t col) { return col >= 1 && col <= kMaxCols; }
// The last row (column) of a run that starts in the grid, cut at the grid's edge: runs
// of filler and column records commonly reach past it.
constexpr std::uint32_t clipRow(std::uint64_t row) { return static_cast<std::uint32_t>(row < kMaxRows ? row : kMaxRows); }
constexpr std::uint32_t clipCol(std::uint64_t col) { return static_cast<std::uint32_t>(col < kMaxCols ? col : kMaxCols); }

// The cells one workbook's sheets have taken together; one per workbook read.
struct WorkbookCells {
    std::uint64_t count = 0;
    ReadWatch* watch = nullptr;  // asked now and then whether to stop
};

// Fills one sheet and holds it to the bounds: the grid, the cells a sheet and its workbook
// may have, the length of a text. Failures name the file and `where` (a part, a sheet).
class SheetBuilder {
public:
    // What a place past the grid means: Corrupt where the file names the place (a cell
    // reference, a record's row), TooLarge where the place comes from how much text
    // there is (the lines and fields of a CSV file).
    SheetBuilder(Sheet& sheet, const std::string& path, std::string where, WorkbookCells* workbook = nullptr,
                 OpenFailure pastTheGrid = OpenFailure::Corrupt);

    Sheet& sheet() { return sheet_; }
    const std::string& where() const { return where_; }
    std::uint64_t cells() const { return cells_; }

    // Adds a cell after checking its place and counting it.
    void add(const CellEntry& cell) {
        requirePlace(cell.row, cell.col);
        take(1);
        sheet_.addCell(cell);
    }
    // Adds a cell whose place was checked and which was counted already (by take() for
    // a block of cells).
    void addTaken(const CellEntry& cell) { sheet_.addCell(cell); }
    void addTaken(const Cell& cell) { sheet_.addCell(cell); }

    // Counts n cells to come against the sheet's and the workbook's bounds; TooLarge past them.
    void take(std::uint64_t n);
    // The same for cells a reader may leave out (empty cells kept only for a style): false,
    // counting nothing, when they do not fit.
    bool tryTake(std::uint64_t n);
    // Cells that were counted by another builder of the same sheet (the other half of a
    // part read on two threads), against this sheet's bound and the workbook's.
    void adopt(std::uint64_t n) { take(n); }

    // The failure for a place past the grid unless (row, col) is in it; 0 is outside too.
    void requirePlace(std::uint64_t row, std::uint64_t col) const {
        if (!rowInGrid(row) || !colInGrid(col)) pastTheGrid(row, col);
    }
    void requireRow(std::uint64_t row) const {
        if (!rowInGrid(row)) pastTheGrid(row, 1);
    }
    void requireCol(std::uint64_t col) const {
        if (!colInGrid(col)) pastTheGrid(1, col);
    }
    // TooLarge unless a cell can hold a text of this many bytes.
    void requireText(std::uint64_t bytes, std::uint32_t row, std::uint32_t col) const;

    // A run of columns that starts in the grid (requireCol) and may close past it.
    void addCols(ColInfo info) {
        requireCol(info.first);
        info.last = clipCol(info.last);
        sheet_.addCols(info);
    }
    void addRow(const RowInfo& info) {
        requireRow(info.row);
        sheet_.addRow(info);
    }
    // Hidden lines that start in the grid; a run may close past it.
    void hideRows(std::uint64_t first, std::uint64_t last) {
        requireRow(first);
        sheet_.hideRows(static_cast<std::uint32_t>(first), clipRow(last));
    }
    void hideCols(std::uint64_t first, std::uint64_t last) {
        requireCol(first);
        sheet_.hideCols(static_cast<std::uint32_t>(first), clipCol(last));
    }
    // The cell at (row, col), added or to be added, has this formula as the office suite
    // writes it in A1 form (with or without its "="): held in its relative form.
    void addFormula(std::uint32_t row, std::uint32_t col, std::string_view a1);
    // The same for an array formula or data table, shown in braces.
    void addArrayFormula(std::uint32_t row, std::uint32_t col, std::string_view a1);
    // A formula that did not decode: the cell keeps its value and reads #FORMULA?.
    void addBadFormula(std::uint32_t row, std::uint32_t col, std::string_view reason);

    void finish() { sheet_.finish(); }

private:
    [[noreturn]] void pastTheGrid(std::uint64_t row, std::uint64_t col) const;
    [[noreturn]] void tooMany(std::uint64_t n) const;
    // Capacity in the sheet for n more cells, just counted.
    void makeRoom(std::uint64_t n);

    Sheet& sheet_;
    const std::string& path_;
    std::string where_;
    WorkbookCells* workbook_;
    OpenFailure pastTheGrid_;
    std::uint64_t cells_ = 0;
};

}  // namespace soronea::excel
