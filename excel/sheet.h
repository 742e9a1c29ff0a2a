#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <span>
#include <string>
#include <vector>

#include "excel/paint_marks.h"
#include "excel/sheet_formulas.h"
#include "excel/style.h"
#include "excel/value.h"

namespace soronea::excel {

constexpr std::uint32_t kMaxRows = 1048576;
constexpr std::uint32_t kMaxCols = 16384;

// One cell as a reader finds it, before the sheet builder has judged its place: every
// field is as wide as a file can state it, so that nothing is cut short unseen.
struct CellEntry {
    std::uint32_t row = 0;     // 1-based
    std::uint32_t col = 0;     // 1-based
    std::uint32_t format = 0;  // index into StyleTable::formats
    ValueKind kind = ValueKind::Empty;
    union {
        double number;
        std::uint32_t string;
        std::int32_t error;
    };
    CellEntry() : number(0) {}
};

// One cell present in a sheet. 16 bytes: its place, kind and format packed in one word
// (row 21 bits, column 15, kind 3, format 25; row and column highest, so that the word
// orders cells by place), then the payload: a number, a string-pool index or an error
// code, by kind.
class Cell {
public:
    // A format index past what a cell can hold is kept as this one, which no style table
    // reaches (a styles part is bounded far below it), so it reads as the default format
    // as any index past the table does.
    static constexpr std::uint32_t kFormatPastTable = (1u << 25) - 1;

    Cell() : number(0) {}
    // Throws std::out_of_range for a place outside the grid: readers check places through
    // the sheet builder before they get here.
    explicit Cell(const CellEntry& entry);

    std::uint32_t row() const { return static_cast<std::uint32_t>(bits_ >> 43); }
    std::uint32_t col() const { return static_cast<std::uint32_t>(bits_ >> 28) & 0x7fffu; }
    ValueKind kind() const { return static_cast<ValueKind>((bits_ >> 25) & 7u); }
    std::uint32_t format() const { return static_cast<std::uint32_t>(bits_) & kFormatPastTable; }
    // Row and column in one number that orders cells by row, then column. A probe past
    // the grid orders as the farthest place a cell could hold, which is past every cell.
    std::uint64_t place() const { return bits_ >> 28; }
    // The cell `rows` rows further down, for a reader that read its rows apart from the
    // ones before them; the row must stay in the grid.
    void moveDown(std::uint32_t rows) { bits_ += std::uint64_t(rows) << 43; }
    static std::uint64_t placeOf(std::uint32_t row, std::uint32_t col) {
        return (std::uint64_t(std::min(row, (1u << 21) - 1)) << 15) | std::min(col, (1u << 15) - 1);
    }

    union {
        double number;
        std::uint32_t string;
        std::int32_t error;
    };

private:
    std::uint64_t bits_ = 0;
};
// Two workbooks of the largest sheets a reader takes are held at once: a cell may not grow.
static_assert(sizeof(Cell) == 16);
static_assert(kMaxRows < (1u << 21) && kMaxCols < (1u << 15));

enum class SheetKind : std::uint8_t { Worksheet, Chartsheet, Macrosheet, Dialogsheet };

// A row's own format and height (only rows that have one are listed).
struct RowInfo {
    std::uint32_t row = 0;
    std::optional<std::uint32_t> format;  // set when the row has a custom format
    std::optional<double> height;         // points
};

// A run of columns with a format and a width.
struct ColInfo {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::optional<std::uint32_t> format;
    std::optional<double> width;  // in characters of the default font, as xlsx stores it
};

// A note on a cell: a legacy comment, or the first comment of a thread with its replies.
struct Note {
    enum class Kind : std::uint8_t { Legacy, Threaded };
    struct Reply {
        std::string author;
        std::string text;
        bool operator==(const Reply&) const = default;
    };
    std::uint32_t row = 1, col = 1;  // 1-based
    Kind kind = Kind::Legacy;
    std::string author;  // empty when the file names none
    std::string text;    // plain text, runs joined, line breaks as '\n'
    std::vector<Reply> replies;  // a thread's later comments, in order
};

// A run of rows or columns, 1-based and inclusive.
struct LineRun {
    std::uint32_t first = 1, last = 1;
    bool operator==(const LineRun&) const = default;
};

struct Extent {
    bool empty = true;
    std::uint32_t firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
};

class Sheet {
public:
    std::string name;
    SheetKind kind = SheetKind::Worksheet;
    bool hidden = false;
    std::optional<double> defaultColWidth;   // characters
    std::optional<double> defaultRowHeight;  // points
    // Of a workbook written as a report: the rows kept in view above those that scroll, and
    // the range an autofilter covers ("A1:F9"; empty for none). No reader sets them.
    std::uint32_t frozenRows = 0;
    std::string autoFilter;
    // Areas shown as one cell, rows and columns 1-based and inclusive, as the file lists them.
    struct MergedArea {
        std::uint32_t firstRow = 1, lastRow = 1, firstCol = 1, lastCol = 1;
        bool operator==(const MergedArea&) const = default;
    };
    std::vector<MergedArea> merged;

    // Readers add cells in any order; finish() sorts them, keeps the last of
    // duplicates and computes the extent. Nothing reads cells before finish().
    void addCell(const CellEntry& cell) { cells_.emplace_back(cell); }
    void addCell(const Cell& cell) { cells_.push_back(cell); }
    void reserve(std::size_t n) { cells_.reserve(n); }
    std::size_t cellCapacity() const { return cells_.capacity(); }
    void addRow(const RowInfo& info) { rows_.push_back(info); }
    // Readers add notes and hidden lines in any order; finish() sorts them, keeps the last
    // note of one cell and joins runs that touch.
    void addNote(Note note) { notes_.push_back(std::move(note)); }
    void hideRows(std::uint32_t first, std::uint32_t last) { hiddenRows_.push_back({first, last}); }
    void hideCols(std::uint32_t first, std::uint32_t last) { hiddenCols_.push_back({first, last}); }
    void addCols(const ColInfo& info) { cols_.push_back(info); }
    void finish();
    // What finish() does for notes alone, for a reader that adds them once the cells are
    // finished.
    void finishNotes();
    // Holds nothing again, keeping the room its cells took: for a reader that fills one
    // sheet after the other with pieces of a part.
    void clearKeepingRoom();

    // Cells present, sorted by row, then column.
    std::span<const Cell> cells() const { return cells_; }
    const Cell* find(std::uint32_t row, std::uint32_t col) const;
    // Index of the first cell at or after (row, col) in cells().
    std::size_t lowerBound(std::uint32_t row, std::uint32_t col) const;
    const Extent& extent() const { return extent_; }
    // For a reader that settles cell payloads (string indices) once a part is read; the
    // places of the cells must not change.
    std::span<Cell> cellsForUpdate() { return cells_; }
    // For an edit of the model (workbook_edits.h): the cells, formulas and row infos are
    // changed in place and finishEdit() sorts them again and recomputes the extent.
    std::vector<Cell>& cellsForEdit() { return cells_; }
    std::vector<RowInfo>& rowsForEdit() { return rows_; }
    std::vector<ColInfo>& colsForEdit() { return cols_; }
    std::vector<LineRun>& hiddenColsForEdit() { return hiddenCols_; }
    void finishEdit() { finish(); }

    // The formulas of the cells that have one (readers fill them beside the cells).
    SheetFormulas& formulas() { return formulas_; }
    const SheetFormulas& formulas() const { return formulas_; }
    // The A1 form of the formula at (row, col), with its "="; nullopt for none.
    std::optional<std::string> formulaAt(std::uint32_t row, std::uint32_t col) const {
        const auto i = formulas_.at(row, col);
        if (!i) return std::nullopt;
        return formulas_.a1(*i, row, col);
    }

    const std::vector<RowInfo>& rows() const { return rows_; }
    const std::vector<ColInfo>& cols() const { return cols_; }
    std::optional<std::uint32_t> rowFormat(std::uint32_t row) const;
    std::optional<std::uint32_t> colFormat(std::uint32_t col) const;
    // The format that governs (row, col): the cell's own, else its row's, else its
    // column's, else the default format 0.
    std::uint32_t effectiveFormat(std::uint32_t row, std::uint32_t col) const;

    // Notes sorted by row, then column; one per cell at most.
    const std::vector<Note>& notes() const { return notes_; }
    const Note* noteAt(std::uint32_t row, std::uint32_t col) const;
    // Hidden rows and columns as sorted runs that neither overlap nor touch.
    const std::vector<LineRun>& hiddenRows() const { return hiddenRows_; }
    const std::vector<LineRun>& hiddenCols() const { return hiddenCols_; }
    bool rowHidden(std::uint32_t row) const;
    bool colHidden(std::uint32_t col) const;

    // Painted backgrounds, which override the format's fill.
    void paint(std::uint32_t row, std::uint32_t col, Rgb color) { marks_.paint(PaintRect{row, row, col, col, color}); }
    void paint(const PaintRect& rect) { marks_.paint(rect); }
    std::optional<Rgb> painted(std::uint32_t row, std::uint32_t col) const { return marks_.at(row, col); }
    const PaintMarks& marks() const { return marks_; }
    // No marks and no lines marked, for a sheet about to be compared again after an edit.
    void clearMarks() {
        marks_ = {};
        rowChanges_.clear();
        colChanges_.clear();
    }

    // Rows and columns an aligned comparison found in this sheet only, so that the viewer
    // can say why their cells are painted.
    enum class LineChange : std::uint8_t { Inserted, Deleted };
    void markRow(std::uint32_t row, LineChange change) { rowChanges_[row] = change; }
    void markCol(std::uint32_t col, LineChange change) { colChanges_[col] = change; }
    std::optional<LineChange> rowChange(std::uint32_t row) const {
        const auto it = rowChanges_.find(row);
        return it == rowChanges_.end() ? std::nullopt : std::optional<LineChange>(it->second);
    }
    std::optional<LineChange> colChange(std::uint32_t col) const {
        const auto it = colChanges_.find(col);
        return it == colChanges_.end() ? std::nullopt : std::optional<LineChange>(it->second);
    }

private:
    std::vector<Cell> cells_;
    // Where each row's cells start, from the extent's first row to one past its last, for
    // a sheet with at least as many cells as rows: a look-up by place then searches one
    // row instead of the whole sheet. Valid while the cells are the ones finish() indexed.
    std::vector<std::uint32_t> rowStarts_;
    std::size_t indexedCells_ = 0;
    SheetFormulas formulas_;
    std::vector<RowInfo> rows_;  // sorted by row after finish()
    std::vector<ColInfo> cols_;  // sorted by first after finish()
    std::vector<Note> notes_;
    std::vector<LineRun> hiddenRows_, hiddenCols_;
    Extent extent_;
    PaintMarks marks_;
    std::unordered_map<std::uint32_t, LineChange> rowChanges_, colChanges_;
};

}  // namespace soronea::excel
