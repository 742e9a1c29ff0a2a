/*
 * Turns one table element of an OpenDocument spreadsheet into a Sheet: cell values, formulas,
 * notes, merged areas, hidden rows and columns, sizes and formats. read() walks the table once;
 * column() records format runs and widths, and row() gathers a row's cells as runs before writing
 * them, because the row's own format can depend on its last run. Columns have to be seen before
 * the rows below them, since colFormat() and columnsAllHave() answer from the runs recorded so
 * far. Sizes wait until the table has ended, when the most common one becomes the sheet's default
 * and the others are stored as exceptions. Cells kept only for their look draw on a style budget
 * that read() does not reset between tables.
 */
#include "excel/ods/ods_table.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "excel/ods/ods_formula.h"
#include "excel/ods/ods_text.h"
#include "excel/ods/ods_values.h"

namespace soronea::excel::ods {
namespace {

// Empty cells and row formats kept only for their style; past this the styles of
// further empty areas are left out, which changes no value.
constexpr std::uint64_t kMaxStyleOnly = 2'000'000;
// LibreOffice ends every row with a run of empty cells to its last column, 1024 (or
// 16384); a styled run that reaches that far is the row's own format.
constexpr std::uint64_t kRowEndColumn = 1024;
// A ceiling for running row and column positions, 2^41, so that a series of huge repeat counts
// cannot push a position on without bound.
constexpr std::uint64_t kFar = 1ull << 41;

// Positions saturate instead of growing: 5 advanced by 3 is 8, while a position already at kFar
// stays there.
std::uint64_t advance(std::uint64_t at, std::uint64_t by) { return std::min(at + by, kFar); }

// These three types carry their value in the same attribute, so setTypedValue() parses them alike.
bool isNumberType(std::string_view vt) { return vt == "float" || vt == "percentage" || vt == "currency"; }

}  // namespace

TableReader::TableReader(WorkbookData& wb, OdsStyles& styles, Budget& budget, std::string part)
    : wb_(wb), styles_(styles), budget_(budget), part_(std::move(part)), texts_(styles) {}

// Until read() has set sheet_, the message carries an empty table name.
void TableReader::fail(OpenFailure failure, const std::string& what) const {
    throw OpenError(failure, wb_.path, part_ + ": table \"" + (sheet_ ? sheet_->name : std::string()) + "\": " + what);
}

// Row and column positions, spans and the note count start afresh for each table, so one reader
// can serve several in turn. The cell writer is rebuilt for the sheet but charges the same cell
// budget as before.
void TableReader::read(PullParser& p, Sheet& sheet) {
    sheet_ = &sheet;
    notes_ = 0;
    cells_.emplace(sheet, wb_.path, part_ + ": table \"" + sheet.name + "\"", &budget_.cells);
    nextRow_ = 1;
    nextCol_ = 1;
    colRuns_.clear();
    colSpans_.clear();
    rowSpans_.clear();
    // Taken once, before the loop: groups are entered without a loop of their own, and the walk
    // ends with the table rather than with a group inside it.
    const std::size_t depth = p.depth();
    while (p.nextChild(depth)) {
        const std::string_view n = p.name();
        if (n == "table:table-row") {
            row(p);
        } else if (n == "table:table-column") {
            column(p);
        } else if (n == "table:table-rows" || n == "table:table-header-rows" || n == "table:table-row-group" ||
                   n == "table:table-columns" || n == "table:table-header-columns" || n == "table:table-column-group") {
            // walked into: their rows and columns follow
        } else {
            p.skip();
        }
    }
    // Both need the spans of the whole table to find the most common size, so they cannot run
    // earlier.
    finishColumns(sheet);
    finishRows(sheet);
    sheet.finish();
}

void TableReader::column(PullParser& p) {
    const std::uint64_t n = parseRepeat(p.attr("table:number-columns-repeated"));
    const std::uint64_t first = nextCol_;
    // Moves on even when the columns turn out to lie past the grid, so that whatever follows keeps
    // its true position.
    nextCol_ = advance(nextCol_, n);
    const bool styled = p.has("table:default-cell-style-name");
    const std::uint32_t f = styled ? styles_.cellFormat(p.attr("table:default-cell-style-name")) : 0;
    // In points here; the span below stores characters. A width of 72 pt is 96 pixels, and 96 / 7
    // gives about 13.71.
    const std::optional<double> width = styles_.columnWidth(p.attr("table:style-name"));
    const std::string_view visibility = p.attr("table:visibility");
    const bool hidden = visibility == "collapse" || visibility == "filter";
    // The attributes have all been turned into values by now, as this moves the parser past the
    // element.
    p.skip();
    // A run that starts past the grid is dropped whole; one that starts inside is cut at the last
    // column. First 3 with a count of 4 ends at column 6.
    if (!colInGrid(first)) return;
    const std::uint32_t last = clipCol(first + n - 1);
    if (hidden && sheet_) sheet_->hideCols(static_cast<std::uint32_t>(first), last);
    // Widths are kept as the model keeps them: in characters of a 7-pixel digit at 96 DPI.
    colSpans_.push_back(Span{static_cast<std::uint32_t>(first), last, f ? std::optional<std::uint32_t>(f) : std::nullopt,
                             width ? std::optional<double>(*width * 96.0 / 72.0 / 7.0) : std::nullopt});
    // Format 0 is not stored as a run: a gap between runs means the same, and columnsAllHave()
    // relies on that.
    if (f == 0) return;
    // Touching runs of one format become one. Columns arrive left to right, so colRuns_ stays
    // sorted and free of overlaps, which the binary searches below need.
    if (!colRuns_.empty() && colRuns_.back().format == f && colRuns_.back().last + 1 == first)
        colRuns_.back().last = last;
    else
        colRuns_.push_back(ColRun{static_cast<std::uint32_t>(first), last, f});
}

// Finds the first run that starts after the column and steps back to the one candidate that can
// hold it. With runs 1-3 (format 5) and 6-8 (format 7), column 7 gives 7, while column 4 steps
// back to 1-3, lies past its end and gives 0.
std::uint32_t TableReader::colFormat(std::uint64_t col) const {
    auto it = std::upper_bound(colRuns_.begin(), colRuns_.end(), col,
                               [](std::uint64_t v, const ColRun& r) { return v < r.first; });
    if (it == colRuns_.begin()) return 0;
    --it;
    return col <= it->last ? it->format : 0;
}

// Whether every column of the range, cut to the grid, has this format, with gaps counting as
// format 0. With runs 1-3 (format 5) and 4-8 (format 7), asking for 5 over 2 to 6 passes the first
// run, moves on to column 4 and fails on the second.
bool TableReader::columnsAllHave(std::uint64_t first, std::uint64_t last, std::uint32_t format) const {
    last = clipCol(last);
    std::uint64_t pos = first;
    // Starts at the first run that ends at or after the range's first column; earlier runs cannot
    // touch it.
    auto it = std::lower_bound(colRuns_.begin(), colRuns_.end(), first,
                               [](const ColRun& r, std::uint64_t v) { return r.last < v; });
    while (pos <= last) {
        if (it == colRuns_.end() || it->first > last) return format == 0;  // the rest has no column style
        if (it->first > pos && format != 0) return false;                  // a gap without one
        if (it->format != format) return false;
        pos = std::uint64_t(it->last) + 1;
        ++it;
    }
    return true;
}

// Neighbouring cells mostly share a style: the last name asked for is answered without a
// lookup.
std::uint32_t TableReader::cellFormatNamed(std::string_view name) {
    // The flag tells "nothing asked yet" from a remembered empty name. The name is copied because
    // the caller's view does not outlast the cell being read.
    if (!lastStyleKnown_ || name != lastStyle_) {
        lastFormat_ = styles_.cellFormat(name);
        lastStyle_.assign(name);
        lastStyleKnown_ = true;
    }
    return lastFormat_;
}

// A null `runs` means plain text. The result is the pool index that goes into the cell's string
// field.
std::uint32_t TableReader::addText(const std::string& text, const std::vector<RunFont>* runs) {
    if (runs) return wb_.strings.addRich(text, *runs);
    return wb_.strings.add(text);
}

// Sets kind and number only when the value parses. Otherwise the cell is left as it came, still
// Empty, and parseCell() takes that as the sign to fall back on the text. Dates and times both
// become ValueKind::Date.
void TableReader::setTypedValue(const OfficeValue& a, CellEntry& c) {
    if (isNumberType(a.type)) {
        if (auto v = parseNumber(a.value)) {
            c.kind = ValueKind::Number;
            c.number = *v;
        }
    } else if (a.type == "date") {
        if (auto v = parseDateValue(a.date)) {
            c.kind = ValueKind::Date;
            c.number = *v;
        }
    } else if (a.type == "time") {
        if (auto v = parseDuration(a.time)) {
            c.kind = ValueKind::Date;
            c.number = *v;
        }
    } else if (a.type == "boolean") {
        // LibreOffice has written a number here ("1.2345"): any non-zero is true.
        const std::string_view b = a.boolean;
        // Stays empty for text that is neither a word nor a number, so the cell keeps no typed
        // value; "0" gives false.
        std::optional<bool> v;
        if (b == "true") v = true;
        else if (b == "false") v = false;
        else if (const auto n = parseNumber(b)) v = *n != 0;
        if (v) {
            c.kind = ValueKind::Boolean;
            c.number = *v ? 1 : 0;
        }
    }
}

// Reads one cell through its End. An error comes before a typed value, that before the
// string-value attribute, and the paragraphs' text comes last. `present` tells row() whether there
// is a value to store or only a possible style; `format` supplies the base font for the text and
// the date check.
TableReader::Parsed TableReader::parseCell(PullParser& p, std::uint32_t format) {
    Parsed out;
    CellEntry& c = out.cell;
    // One pass over the attributes: a cell has a handful, and there are millions of cells.
    // The views live until the cell's content is read; what is wanted after that is kept.
    std::string stringValue;
    std::string_view vt, calc, value, dateValue, timeValue, booleanValue;
    bool formula = false, hasStringValue = false;
    for (std::size_t i = 0; i < p.attrCount(); ++i) {
        const std::string_view n = p.attrName(i);
        if (n.starts_with("office:")) {
            const std::string_view local = n.substr(7);
            if (local == "value-type") vt = p.attrValue(i);
            else if (local == "value") value = p.attrValue(i);
            else if (local == "date-value") dateValue = p.attrValue(i);
            else if (local == "time-value") timeValue = p.attrValue(i);
            else if (local == "boolean-value") booleanValue = p.attrValue(i);
            else if (local == "string-value") hasStringValue = true, stringValue = p.attrValue(i);
        } else if (n == "calcext:value-type") {
            calc = p.attrValue(i);
        } else if (n == "table:formula") {
            formula = true;
            out.formula = odsFormulaToA1(p.attrValue(i));
        } else if (n == "table:number-matrix-columns-spanned") {
            // Only the attribute's presence counts here: it makes addCells() store the formula as
            // an array formula.
            out.matrix = true;
        }
    }

    // Has to run before the content is read, while the attribute views still hold.
    setTypedValue({vt, value, dateValue, timeValue, booleanValue}, c);

    // A writer that leaves out the calcext type (the other office suite's export) caches
    // an error result as the cell's text over a dummy value; for the rest the text is
    // only wanted where no typed value was read.
    const bool calcError = calc == "error", typeString = vt == "string", typeless = vt.empty();
    // A formula typed float with value 0, no calcext type and an error such as "#DIV/0!" as its
    // text is read as a number first, then turned into that error below.
    const bool errorByText = calcError || (formula && calc.empty());
    const bool wantText = errorByText || (c.kind == ValueKind::Empty && !(typeString && hasStringValue));
    // The text is passed over without being built, but the children are still walked, since a note
    // may be among them.
    if (!wantText) {
        std::string_view passed;
        while (p.plainParagraph(passed)) {
        }
        const std::size_t depth = p.depth();
        while (p.nextChild(depth)) {
            if (p.name() == "office:annotation") readAnnotation(p, out.note.emplace());
            else p.skip();
        }
    }
    // Stands in where no text was read, so the code below sees empty text instead of needing a
    // second path.
    static const CellText kNoText;
    const CellText& text = wantText ? texts_.read(p, styles_.table().fontOf(format)) : kNoText;
    if (wantText && texts_.note()) out.note = texts_.note();

    // The shown text is tried first, then string-value, and that only for a declared error or a
    // string type. A declared error that neither can name becomes kErrValue. A formula whose text
    // is no error falls through to its typed value.
    if (errorByText) {
        std::int32_t code = errorCodeFromText(text.text);
        if (!code && (calcError || typeString)) code = errorCodeFromText(stringValue);
        if (!code && calcError) code = kErrValue;
        if (code) {
            c.kind = ValueKind::Error;
            c.error = code;
            out.present = true;
            return out;
        }
    }
    if (c.kind != ValueKind::Empty) {
        // A number under a date or time format is a date, whatever type the writer gave.
        if (c.kind == ValueKind::Number && styles_.table().format(format).isDate) c.kind = ValueKind::Date;
        out.present = true;
        return out;
    }
    // A string, a type we do not know, or a value that did not parse: the cell's text.
    if (typeString && hasStringValue) {
        // This text comes from an attribute and not from the text reader, so its length is checked
        // here, before it enters the string pool.
        if (!textFits(stringValue.size())) p.fail(OpenFailure::TooLarge, "text longer than a cell holds");
        c.kind = ValueKind::Text;
        c.string = addText(stringValue, nullptr);
        out.present = true;
        return out;
    }
    // Only a cell without a declared type counts as empty here. One typed as a string but with no
    // text is still present, as an empty text.
    if (typeless && text.text.empty()) return out;  // no value (a formula without a cached one, too)
    c.kind = ValueKind::Text;
    c.string = addText(text.text, text.rich ? &text.runs : nullptr);
    out.present = true;
    return out;
}

// Works in three steps: gather the cells as runs, settle the row's own format, then write the
// cells against that format. Nothing is written during the first step, because a styled empty run
// at the end may turn out to be the format of the whole row.
void TableReader::row(PullParser& p) {
    const std::uint64_t rows = parseRepeat(p.attr("table:number-rows-repeated"));
    const std::uint64_t first = nextRow_;
    nextRow_ = advance(nextRow_, rows);
    // Optional so that a default style resolving to format 0 still differs from having no default
    // at all.
    std::optional<std::uint32_t> rowDefault;
    if (p.has("table:default-cell-style-name")) rowDefault = styles_.cellFormat(p.attr("table:default-cell-style-name"));
    const std::optional<double> height = styles_.rowHeight(p.attr("table:style-name"));
    if (const std::string_view v = p.attr("table:visibility"); (v == "collapse" || v == "filter") && rowInGrid(first) && sheet_)
        sheet_->hideRows(static_cast<std::uint32_t>(first), clipRow(first + rows - 1));

    runs_.clear();
    std::uint64_t col = 1;
    const std::size_t depth = p.depth();
    const bool scan = !p.selfClosing() && odsCellScanOn();
    for (;;) {
        // Gets its turn before each child, with the current column; cells it leaves are read in
        // full below.
        if (scan) readPlainCells(p, rowDefault, col);
        if (!p.nextChild(depth)) break;
        const std::string_view n = p.name();
        if (n != "table:table-cell" && n != "table:covered-table-cell") {
            p.skip();
            continue;
        }
        // One pass over the attributes, the first of a name counting, as for every cell.
        std::string_view repeated, styleName, spannedCols, spannedRows;
        // Flags, and not a test for an empty view, so that a first attribute with an empty value
        // still counts as the first.
        bool sawRepeated = false, styled = false, sawCols = false, sawRows = false;
        for (std::size_t i = 0; i < p.attrCount(); ++i) {
            const std::string_view a = p.attrName(i);
            if (!a.starts_with("table:")) continue;
            const std::string_view local = a.substr(6);
            if (local == "number-columns-repeated" && !sawRepeated) sawRepeated = true, repeated = p.attrValue(i);
            else if (local == "style-name" && !styled) styled = true, styleName = p.attrValue(i);
            else if (local == "number-columns-spanned" && !sawCols) sawCols = true, spannedCols = p.attrValue(i);
            else if (local == "number-rows-spanned" && !sawRows) sawRows = true, spannedRows = p.attrValue(i);
        }
        Run run;
        run.col = col;
        run.count = parseRepeat(repeated);
        run.styled = styled;
        // The cell's own style, else the row's default; left empty, the style is that of each
        // column the run covers.
        run.own = styled ? std::optional<std::uint32_t>(cellFormatNamed(styleName)) : rowDefault;
        // A cell spanning others is a merged area; repeated rows or cells repeat no area.
        const std::uint64_t acrossCols = std::max<std::uint64_t>(1, parseRepeat(spannedCols));
        // At least 1, so a missing or zero span means the cell alone.
        const std::uint64_t downRows = std::max<std::uint64_t>(1, parseRepeat(spannedRows));
        // The area is first row, last row, first column, last column: a cell at row 5, column 2
        // spanning 3 columns and 2 rows gives 5, 6, 2, 4.
        if ((acrossCols > 1 || downRows > 1) && first <= kMaxRows && col <= kMaxCols && sheet_)
            sheet_->merged.push_back({static_cast<std::uint32_t>(first), clipRow(first + downRows - 1),
                                      static_cast<std::uint32_t>(col), clipCol(col + acrossCols - 1)});
        run.parsed = parseCell(p, run.own ? *run.own : colFormat(col));
        // a repeated cell or row repeats no note: it stays with the first
        if (run.parsed.note && rowInGrid(first) && colInGrid(col) && sheet_) {
            // Counted before it is stored, so the limit is checked ahead of the note that would
            // pass it. The count is per table.
            requireNoteCount(++notes_, wb_.path, part_);
            run.parsed.note->row = static_cast<std::uint32_t>(first);
            run.parsed.note->col = static_cast<std::uint32_t>(col);
            sheet_->addNote(std::move(*run.parsed.note));
            // Clears the moved-from note, so the copy of the run kept in runs_ carries none.
            run.parsed.note.reset();
        }
        col = advance(col, run.count);
        runs_.push_back(run);
    }

    // The row's own format: its default cell style, or a styled empty run to the row's end.
    std::optional<std::uint32_t> rowFormat;
    bool trailingIsRowFormat = false;
    if (rowDefault) {
        // A default that matches every column's style already needs no row format, as empty cells
        // fall back to their columns anyway.
        if (!columnsAllHave(1, kMaxCols, *rowDefault)) rowFormat = rowDefault;
    } else if (!runs_.empty()) {
        const Run& last = runs_.back();
        // A run from column 5 with a count of 1020 ends at 1024 and qualifies. `own` is set here,
        // because a styled run always has one.
        if (last.styled && !last.parsed.present && last.col + last.count - 1 >= kRowEndColumn &&
            !columnsAllHave(last.col, last.col + last.count - 1, *last.own)) {
            rowFormat = last.own;
            trailingIsRowFormat = true;
        }
    }
    if (rowFormat) {
        const std::uint64_t lastRow = clipRow(first + rows - 1);
        // A row that starts past the grid gives 0 here instead of an unsigned subtraction that
        // wraps.
        const std::uint64_t count = first <= lastRow ? lastRow - first + 1 : 0;
        if (count > 0 && budget_.styleOnly + count <= kMaxStyleOnly) {
            budget_.styleOnly += count;
        } else {
            // With the budget spent the row format is given up, and the last run is handled like
            // any other empty run again.
            rowFormat.reset();
            trailingIsRowFormat = false;
        }
    }
    if (rowInGrid(first))
        rowSpans_.push_back(Span{static_cast<std::uint32_t>(first), clipRow(first + rows - 1), rowFormat, height});

    for (std::size_t i = 0; i < runs_.size(); ++i) {
        // The row format already gives this run its look, so it needs no cells.
        if (trailingIsRowFormat && i + 1 == runs_.size()) break;
        const Run& run = runs_[i];
        if (run.parsed.present)
            addCells(run, first, rows);
        else if (run.own || rowFormat)
            addEmptyStyled(first, rows, run, rowFormat);
    }
}

// Weighs each size by the rows or columns it covers, not by the number of spans: one span of 5
// columns at 8 beats two of 2 at 10. On a tie the smaller size wins, since the map runs upward and
// only a larger count replaces the choice. Empty when no span states a size.
std::optional<double> TableReader::mostCommonExtent(const std::vector<Span>& spans) {
    std::map<double, std::uint64_t> counts;
    for (const Span& span : spans)
        if (span.extent) counts[*span.extent] += std::uint64_t(span.last) - span.first + 1;
    std::optional<double> common;
    std::uint64_t most = 0;
    for (const auto& [extent, n] : counts)
        if (n > most) common = extent, most = n;
    return common;
}

void TableReader::finishColumns(Sheet& sheet) {
    const std::optional<double> common = mostCommonExtent(colSpans_);
    sheet.defaultColWidth = common;
    std::optional<ColInfo> pending;
    for (const Span& c : colSpans_) {
        // A width equal to the default is dropped, so a column with no format of its own then
        // needs no entry.
        const std::optional<double> width = c.extent != common ? c.extent : std::nullopt;
        if (!c.format && !width) continue;
        // Held back until a span differs, so neighbours that now look alike are joined: 1-2 and
        // 3-5 with the same width and format go out as 1-5.
        if (pending && pending->last + 1 == c.first && pending->format == c.format && pending->width == width) {
            pending->last = c.last;
            continue;
        }
        if (pending) sheet.addCols(*pending);
        pending = ColInfo{c.first, c.last, c.format, width};
    }
    // The last group has no successor to push it out.
    if (pending) sheet.addCols(*pending);
}

// Like finishColumns(), but the model takes one entry per row, so a long repeat costs as many
// entries as it has rows. That is why sizes without a format are charged to the style budget.
void TableReader::finishRows(Sheet& sheet) {
    const std::optional<double> common = mostCommonExtent(rowSpans_);
    sheet.defaultRowHeight = common;
    for (const Span& r : rowSpans_) {
        std::optional<double> height = r.extent != common ? r.extent : std::nullopt;
        const std::uint64_t count = std::uint64_t(r.last) - r.first + 1;
        // Row formats took their share of the budget as they were read; heights alone
        // are left out once it is spent.
        if (height && !r.format) {
            // Passes over this span only; a shorter one later may still fit.
            if (budget_.styleOnly + count > kMaxStyleOnly) continue;
            budget_.styleOnly += count;
        }
        if (!r.format && !height) continue;
        for (std::uint64_t row = r.first; row <= r.last; ++row)
            sheet.addRow(RowInfo{static_cast<std::uint32_t>(row), r.format, height});
    }
}

void TableReader::addCells(const Run& run, std::uint64_t row, std::uint64_t rows) {
    const std::uint64_t lastRow = row + rows - 1;
    const std::uint64_t lastCol = run.col + run.count - 1;
    // Unlike empty styled cells, a block of values is not cut to the grid: its far corner is
    // checked before anything is counted or written.
    cells_->requirePlace(lastRow, lastCol);
    // The whole block is charged at once, 3 rows by 4 cells as 12, which is why the loop uses
    // addTaken().
    cells_->take(rows * run.count);
    CellEntry c = run.parsed.cell;
    for (std::uint64_t r = row; r <= lastRow; ++r) {
        for (std::uint64_t col = run.col; col <= lastCol; ++col) {
            c.row = static_cast<std::uint32_t>(r);
            c.col = static_cast<std::uint32_t>(col);
            // Looked up per column, since a repeated cell without a style may cross columns of
            // different formats.
            c.format = run.own ? *run.own : colFormat(col);
            cells_->addTaken(c);
            if (run.parsed.formula.empty()) continue;
            if (run.parsed.matrix) cells_->addArrayFormula(c.row, c.col, run.parsed.formula);
            else cells_->addFormula(c.row, c.col, run.parsed.formula);
        }
    }
}

void TableReader::addEmptyStyled(std::uint64_t row, std::uint64_t rows, const Run& run,
                                 std::optional<std::uint32_t> rowFormat) {
    // True for an unstyled cell in a row without a default. It still matters under a row format
    // taken from the trailing run: if that is 7 and the cell's column has 0, a cell with format 0
    // must be written, or the 7 would show through.
    const bool ownPerColumn = !run.own;
    const std::uint32_t own = run.own.value_or(0);
    if (!rowInGrid(row) || !colInGrid(run.col)) return;  // empty cells past the grid are filler
    const std::uint64_t lastRow = clipRow(row + rows - 1);
    const std::uint64_t lastCol = clipCol(run.col + run.count - 1);
    // Without a row format an empty cell falls back to its column's style: only a style
    // that differs from that one needs a cell.
    if (!rowFormat && (ownPerColumn || columnsAllHave(run.col, lastCol, own))) return;
    if (rowFormat && !ownPerColumn && own == *rowFormat) return;
    const std::uint64_t rowCount = lastRow - row + 1;
    // Counts first, so that the run is written whole or not at all and the budgets are checked
    // before any cell exists.
    std::uint64_t needed = 0;
    for (std::uint64_t col = run.col; col <= lastCol; ++col) {
        const std::uint32_t o = ownPerColumn ? colFormat(col) : own;
        const std::uint32_t fallback = rowFormat ? *rowFormat : colFormat(col);
        if (o != fallback) ++needed;
    }
    const std::uint64_t n = needed * rowCount;
    // tryTake() comes last because it draws on the cell budget; the style budget is charged only
    // once it has succeeded.
    if (n == 0 || budget_.styleOnly + n > kMaxStyleOnly || !cells_->tryTake(n)) return;
    budget_.styleOnly += n;
    CellEntry c;
    for (std::uint64_t r = row; r <= lastRow; ++r) {
        for (std::uint64_t col = run.col; col <= lastCol; ++col) {
            const std::uint32_t o = ownPerColumn ? colFormat(col) : own;
            const std::uint32_t fallback = rowFormat ? *rowFormat : colFormat(col);
            // The same test as in the counting loop. The two must agree, or the number of cells
            // written would differ from the number taken.
            if (o == fallback) continue;
            c.row = static_cast<std::uint32_t>(r);
            c.col = static_cast<std::uint32_t>(col);
            c.format = o;
            cells_->addTaken(c);
        }
    }
}

}  // namespace soronea::excel::ods
