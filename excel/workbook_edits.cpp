/*
 * Applies cell, row, column and sheet edits to a workbook in memory and returns for each the
 * opposite step, for undo. applyEdit picks the handler by the kind of step; what an edit
 * overwrites or deletes is read into CellContent before the sheet changes. Single cells go through
 * putCell and eraseCell, whole rows and columns through shiftLines. Contents carry formulas as A1
 * text and formats as values instead of indexes. An undo step fits the state right after its own
 * edit, so a chain of them has to run in reverse order.
 */
#include "excel/workbook_edits.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "excel/formula_shift.h"
#include "excel/formula_text.h"

namespace soronea::excel {

// Resolves the format's indexes into values that can be compared and put back later. Pattern,
// borders and alignment are not passed on, so formats that differ only there come out equal.
CarriedFormat carriedFormat(const StyleTable& styles, std::uint32_t index) {
    const CellFormat& f = styles.format(index);
    return CarriedFormat{styles.fontOf(index), f.fill, styles.numFmtCode(f.numFmt)};
}

CellContent cellContent(const WorkbookData& book, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    CellContent c;
    const Value v = book.value(sheet, row, col);
    c.kind = v.kind;
    c.number = v.number;
    c.errorCode = v.errorCode;
    if (v.kind == ValueKind::Text) c.text = std::string(v.text);
    // The formula is held relative to its cell, so the place is needed to write it as A1 text. One
    // with a recorded problem is not carried, and the content then has the value alone.
    if (const auto index = sheet.formulas().at(row, col); index && !sheet.formulas().problem(*index)) {
        c.formula = sheet.formulas().a1(*index, row, col);
        if (SheetFormulas::isArray(sheet.formulas().held(*index))) c.formula.clear();  // an array stands on its range only
    }
    c.format = carriedFormat(book.styles, sheet.effectiveFormat(row, col));
    return c;
}

namespace {

// Rows and columns count from 1, so 0 is refused like a place past the last. The insert and delete
// handlers need this check before they subtract a position from kMaxRows or kMaxCols, which would
// otherwise wrap around.
void checkPlace(std::uint32_t row, std::uint32_t col) {
    if (row < 1 || row > kMaxRows || col < 1 || col > kMaxCols)
        throw std::out_of_range("edit outside the grid: row " + std::to_string(row) + ", column " + std::to_string(col));
}

Sheet& sheetOf(WorkbookData& book, std::size_t index) {
    if (index >= book.sheets.size()) throw std::out_of_range("edit of sheet " + std::to_string(index) + ", which is not there");
    return *book.sheets[index];
}

// Looks for the code among the custom ones, then among the built-in ids that no custom code
// overrides, and only then adds it. With no custom codes "0.00" gives 2, and "yyyy/m/d" gives 14,
// the lowest id that reads so. A new id is at least 164 and above all custom ones: after 164 and
// 170 comes 171.
std::uint32_t numFmtIdOf(StyleTable& styles, const std::string& code) {
    // Answered first because ids missing from the built-in list also read as "General", so the
    // search below could stop at 5.
    if (code == "General") return 0;
    for (const auto& [id, text] : styles.numFmtCodes)
        if (text == code) return id;
    for (std::uint32_t id = 1; id < 164; ++id) {
        const bool custom = std::any_of(styles.numFmtCodes.begin(), styles.numFmtCodes.end(),
                                        [&](const auto& e) { return e.first == id; });
        if (!custom && styles.numFmtCode(id) == code) return id;
    }
    std::uint32_t id = 164;
    for (const auto& e : styles.numFmtCodes) id = std::max(id, e.first + 1);
    styles.numFmtCodes.emplace_back(id, code);
    return id;
}

// The index of a cell format of `styles` that is `format`, added when none is: `current`
// first, so that a cell whose format the model sees alike keeps its own (with the borders
// and alignment the model does not hold).
std::uint32_t formatIndexOf(StyleTable& styles, const CarriedFormat& format, std::uint32_t current) {
    if (carriedFormat(styles, current) == format) return current;
    for (std::uint32_t i = 0; i < styles.formats.size(); ++i)
        if (carriedFormat(styles, i) == format) return i;
    CellFormat f;
    const auto font = std::find(styles.fonts.begin(), styles.fonts.end(), format.font);
    // For a font not found the search stops at end(), whose offset is the index that push_back is
    // about to give it: 3 in a table of three. The index is taken first because push_back can
    // invalidate the iterator.
    f.font = static_cast<std::uint32_t>(font - styles.fonts.begin());
    if (font == styles.fonts.end()) styles.fonts.push_back(format.font);
    f.fill = format.fill;
    f.numFmt = numFmtIdOf(styles, format.numFmtCode);
    // Asked after numFmtIdOf, which may just have added the code. putCell reads this flag to
    // choose between number and date.
    f.isDate = styles.isDateFormat(f.numFmt);
    styles.formats.push_back(f);
    return static_cast<std::uint32_t>(styles.formats.size() - 1);
}

// The cell's formula as the model holds it, or none; formulas are set after the cell.
void putFormula(Sheet& sheet, std::uint32_t row, std::uint32_t col, const std::string& formula) {
    // The sheet's formula places are rebuilt whole: the others are collected, all are cleared,
    // then they are set again, with the new formula if there is one. The kept ids are reused as
    // they are, so clearPlaces must leave the interned formulas alone. Each call walks all
    // formulas of the sheet.
    SheetFormulas& formulas = sheet.formulas();
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> kept;
    formulas.forEach([&](std::uint32_t r, std::uint32_t c, std::uint32_t i) {
        if (r != row || c != col) kept.emplace_back(r, c, i);
    });
    formulas.clearPlaces();
    for (const auto& [r, c, i] : kept) formulas.set(r, c, i);
    if (!formula.empty()) formulas.set(row, col, formulas.intern(relativeFormula(formula, row, col)));
    formulas.finish();
}

void putCell(WorkbookData& book, Sheet& sheet, std::uint32_t row, std::uint32_t col, const CellContent& content) {
    checkPlace(row, col);
    const Cell* existing = sheet.find(row, col);
    CellEntry e;
    e.row = row;
    e.col = col;
    const std::uint32_t current = existing ? existing->format() : sheet.effectiveFormat(row, col);
    e.format = content.format ? formatIndexOf(book.styles, *content.format, current) : current;
    e.kind = content.kind;
    switch (content.kind) {
    case ValueKind::Text: e.string = book.strings.add(content.text); break;
    case ValueKind::Error: e.error = content.errorCode; break;
    case ValueKind::Empty: break;
    default: e.number = content.number; break;
    }
    // A number is a date by its format, as a reader reads the saved cell: the file stores
    // the number itself, which the 1904 system reads 1462 days later.
    const double shift = book.date1904 ? 1462 : 0;
    // In a 1904 book, Number 0 under a date format becomes Date 1462, and Date 1462 under a plain
    // format becomes Number 0. In a 1900 book only the kind changes. This needs the final format,
    // so it comes after the format is chosen.
    const bool date = book.styles.format(e.format).isDate;
    if (e.kind == ValueKind::Number && date) {
        e.kind = ValueKind::Date;
        e.number = content.number + shift;
    } else if (e.kind == ValueKind::Date && !date) {
        e.kind = ValueKind::Number;
        e.number = content.number - shift;
    }
    auto& cells = sheet.cellsForEdit();
    const std::size_t at = sheet.lowerBound(row, col);
    // The old pointer serves only as a yes or no here, since the cells may have changed hands for
    // editing; the position comes from lowerBound, which keeps them in order.
    if (existing) cells[at] = Cell(e);
    else cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(at), Cell(e));
    sheet.finishEdit();
    putFormula(sheet, row, col, content.formula);
}

// The formula is cleared even where no cell is stored; the result tells only whether a cell was
// there.
bool eraseCell(Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    checkPlace(row, col);
    const bool had = sheet.find(row, col) != nullptr;
    if (had) {
        auto& cells = sheet.cellsForEdit();
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(sheet.lowerBound(row, col)));
    }
    sheet.finishEdit();
    putFormula(sheet, row, col, {});
    return had;
}

// Lines (rows or columns) from `at` on moved by `count` (< 0: -count lines from `at`
// deleted, their cells gone), with their formats, merged areas and formulas, whose
// references follow as the office suite makes them follow.
void shiftLines(Sheet& sheet, LineAxis axis, std::uint32_t at, std::int64_t count) {
    const bool rowsMove = axis == LineAxis::Rows;
    std::vector<Cell> cells;
    cells.reserve(sheet.cells().size());
    for (const Cell& c : sheet.cells()) {
        // 0 marks a deleted line, which no real line can be, as they count from 1. Inserting 2 at
        // row 5 takes row 5 to 7 and leaves row 4; deleting 2 at row 5 drops 5 and 6 and takes 7
        // to 5.
        const std::uint32_t line = shiftedLine(axis, rowsMove ? c.row() : c.col(), at, count);
        if (line == 0) continue;
        if (line == (rowsMove ? c.row() : c.col())) {
            cells.push_back(c);
            continue;
        }
        CellEntry e;
        e.row = rowsMove ? line : c.row();
        e.col = rowsMove ? c.col() : line;
        e.format = c.format();
        e.kind = c.kind();
        e.number = c.number;
        cells.push_back(Cell(e));
    }
    sheet.cellsForEdit() = std::move(cells);

    if (rowsMove) {
        std::vector<RowInfo> rows;
        for (RowInfo info : sheet.rows())
            if (const std::uint32_t r = shiftedRow(info.row, at, count); r != 0) {
                info.row = r;
                rows.push_back(info);
            }
        sheet.rowsForEdit() = std::move(rows);
    } else {
        std::vector<ColInfo> cols;
        // An entry covers a range of columns, so both ends are replaced together, and no span back
        // means the entry is dropped. Hidden runs and merged areas follow the same rule.
        for (ColInfo info : sheet.cols())
            if (const auto span = shiftedSpan(axis, info.first, info.last, at, count)) {
                std::tie(info.first, info.last) = *span;
                cols.push_back(info);
            }
        sheet.colsForEdit() = std::move(cols);
        std::vector<LineRun> hidden;
        for (LineRun run : sheet.hiddenCols())
            if (const auto span = shiftedSpan(axis, run.first, run.last, at, count)) {
                std::tie(run.first, run.last) = *span;
                hidden.push_back(run);
            }
        sheet.hiddenColsForEdit() = std::move(hidden);
    }

    std::vector<Sheet::MergedArea> merged;
    for (Sheet::MergedArea m : sheet.merged) {
        auto& first = rowsMove ? m.firstRow : m.firstCol;
        auto& last = rowsMove ? m.lastRow : m.lastCol;
        const auto span = shiftedSpan(axis, first, last, at, count);
        if (!span) continue;
        std::tie(first, last) = *span;
        merged.push_back(m);
    }
    sheet.merged = std::move(merged);

    // Each formula is written as A1 text at its old place, shifted, and made relative again to its
    // new place. With a row inserted at 3, =A1 in row 5 moves to row 6 and still reads A1, but now
    // points 5 rows up instead of 4. The results wait in a list because the places cannot be
    // cleared while forEach walks them.
    SheetFormulas& formulas = sheet.formulas();
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> moved;
    formulas.forEach([&](std::uint32_t r, std::uint32_t c, std::uint32_t i) {
        const std::uint32_t line = shiftedLine(axis, rowsMove ? r : c, at, count);
        if (line == 0) return;
        const std::uint32_t toRow = rowsMove ? line : r, toCol = rowsMove ? c : line;
        const std::string_view held = formulas.held(i);
        if (SheetFormulas::isBad(held)) {
            moved.emplace_back(toRow, toCol, std::string(held));
            return;
        }
        const bool array = SheetFormulas::isArray(held);
        // An array formula holds a marker character ahead of its relative text. It is taken off
        // for the conversion and put back after, so that internHeld gets the held form again.
        const std::string_view relative = array ? held.substr(1) : held;
        const std::string shifted = shiftFormulaLines(a1Formula(relative, r, c), sheet.name, axis, at, count);
        std::string text = relativeFormula(shifted, toRow, toCol);
        if (array) text.insert(text.begin(), '\x02');
        moved.emplace_back(toRow, toCol, std::move(text));
    });
    formulas.clearPlaces();
    for (const auto& [r, c, text] : moved) formulas.set(r, c, formulas.internHeld(text));
    sheet.finishEdit();
}

EditStep applyInsert(WorkbookData& book, std::size_t index, const edit::InsertRows& step) {
    Sheet& sheet = sheetOf(book, index);
    checkPlace(step.at, 1);
    if (step.rows.empty()) return EditStep{index, edit::DeleteRows{step.at, 0}};
    // Clipped to what is left of the grid: at the last row just one row fits, however many the
    // step holds. The undo step uses the clipped count too.
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(step.rows.size(), kMaxRows - step.at + 1));
    // The gap is opened before the contents go in, so their formulas are taken as written for the
    // final place and are not shifted.
    shiftLines(sheet, LineAxis::Rows, step.at, count);
    for (std::uint32_t k = 0; k < count; ++k)
        for (const auto& [col, content] : step.rows[k]) putCell(book, sheet, step.at + k, col, content);
    return EditStep{index, edit::DeleteRows{step.at, count}};
}

EditStep applyDelete(WorkbookData& book, std::size_t index, const edit::DeleteRows& step) {
    Sheet& sheet = sheetOf(book, index);
    edit::InsertRows undo{step.first, {}};
    if (step.count == 0) return EditStep{index, undo};
    checkPlace(step.first, 1);
    const std::uint32_t count = std::min<std::uint32_t>(step.count, kMaxRows - step.first + 1);
    // Empty rows get an entry too, so that undo inserts as many as were deleted: for rows 5 to 7
    // there are three, and a cell in row 6 goes to entry 1.
    undo.rows.resize(count);
    // The cells are ordered by row, so the walk starts at the first deleted row and stops past the
    // last. It has to run before shiftLines drops these cells.
    for (std::size_t i = sheet.lowerBound(step.first, 1); i < sheet.cells().size(); ++i) {
        const Cell& c = sheet.cells()[i];
        if (c.row() >= step.first + count) break;
        undo.rows[c.row() - step.first].emplace_back(c.col(), cellContent(book, sheet, c.row(), c.col()));
    }
    shiftLines(sheet, LineAxis::Rows, step.first, -static_cast<std::int64_t>(count));
    return EditStep{index, undo};
}

EditStep applyInsertColumns(WorkbookData& book, std::size_t index, const edit::InsertColumns& step) {
    Sheet& sheet = sheetOf(book, index);
    checkPlace(1, step.at);
    if (step.columns.empty()) return EditStep{index, edit::DeleteColumns{step.at, 0}};
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(step.columns.size(), kMaxCols - step.at + 1));
    shiftLines(sheet, LineAxis::Columns, step.at, count);
    for (std::uint32_t k = 0; k < count; ++k)
        for (const auto& [row, content] : step.columns[k]) putCell(book, sheet, row, step.at + k, content);
    return EditStep{index, edit::DeleteColumns{step.at, count}};
}

EditStep applyDeleteColumns(WorkbookData& book, std::size_t index, const edit::DeleteColumns& step) {
    Sheet& sheet = sheetOf(book, index);
    edit::InsertColumns undo{step.first, {}};
    if (step.count == 0) return EditStep{index, undo};
    checkPlace(1, step.first);
    const std::uint32_t count = std::min<std::uint32_t>(step.count, kMaxCols - step.first + 1);
    undo.columns.resize(count);
    // A column's cells are scattered through the row order, so the whole list is walked.
    for (const Cell& c : sheet.cells())
        if (c.col() >= step.first && c.col() < step.first + count)
            undo.columns[c.col() - step.first].emplace_back(c.row(), cellContent(book, sheet, c.row(), c.col()));
    shiftLines(sheet, LineAxis::Columns, step.first, -static_cast<std::int64_t>(count));
    return EditStep{index, undo};
}

}  // namespace

EditStep applyEdit(WorkbookData& book, const EditStep& step) {
    if (const auto* set = std::get_if<edit::SetCell>(&step.edit)) {
        Sheet& sheet = sheetOf(book, step.sheet);
        checkPlace(set->row, set->col);
        EditStep undo{step.sheet, edit::ClearCell{set->row, set->col}};
        // A formula without a stored cell counts as content too. The old content must be read
        // before putCell replaces it.
        if (sheet.find(set->row, set->col) || sheet.formulas().at(set->row, set->col))
            undo.edit = edit::SetCell{set->row, set->col, cellContent(book, sheet, set->row, set->col)};
        putCell(book, sheet, set->row, set->col, set->content);
        return undo;
    }
    if (const auto* clear = std::get_if<edit::ClearCell>(&step.edit)) {
        Sheet& sheet = sheetOf(book, step.sheet);
        checkPlace(clear->row, clear->col);
        EditStep undo{step.sheet, edit::ClearCell{clear->row, clear->col}};
        if (sheet.find(clear->row, clear->col))
            undo.edit = edit::SetCell{clear->row, clear->col, cellContent(book, sheet, clear->row, clear->col)};
        eraseCell(sheet, clear->row, clear->col);
        return undo;
    }
    if (const auto* insert = std::get_if<edit::InsertRows>(&step.edit)) return applyInsert(book, step.sheet, *insert);
    if (const auto* del = std::get_if<edit::DeleteRows>(&step.edit)) return applyDelete(book, step.sheet, *del);
    if (const auto* insert = std::get_if<edit::InsertColumns>(&step.edit)) return applyInsertColumns(book, step.sheet, *insert);
    if (const auto* del = std::get_if<edit::DeleteColumns>(&step.edit)) return applyDeleteColumns(book, step.sheet, *del);
    if (const auto* add = std::get_if<edit::AddSheet>(&step.edit)) {
        // A new sheet goes only to the index one past the end, so the indexes of the existing
        // sheets do not change: with 3 sheets the step must say 3.
        if (step.sheet != book.sheets.size())
            throw std::out_of_range("a sheet is added after the last one, not at " + std::to_string(step.sheet));
        book.addSheet(add->name).finish();
        return EditStep{step.sheet, edit::RemoveSheet{}};
    }
    if (step.sheet + 1 != book.sheets.size()) throw std::out_of_range("only the last sheet is removed");
    // The name is copied before pop_back destroys the sheet.
    EditStep undo{step.sheet, edit::AddSheet{book.sheets.back()->name}};
    book.sheets.pop_back();
    return undo;
}

// Each step works on the rows, columns and sheets as the steps before it left them, so the order
// matters. If one throws, those before it stay applied.
void applyEdits(WorkbookData& book, const WorkbookEdits& edits) {
    for (const EditStep& step : edits.steps) applyEdit(book, step);
}

}  // namespace soronea::excel
