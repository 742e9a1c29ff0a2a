#include "excel/ods/ods_table.h"

#include <algorithm>
#include <cstring>

#include "excel/limits.h"
#include "excel/ods/ods_text.h"
#include "excel/ods/ods_values.h"
#include "excel/ods/ods_xml.h"

namespace soronea::excel::ods {
namespace {

// Copies made by repeat counts, past which a small file asking for a huge sheet is
// refused (a real workbook repeats little: identical neighbouring rows, mostly).
constexpr std::uint64_t kMaxRepeatedCopies = 5'000'000;
// Empty cells and row formats kept only for their style; past this the styles of
// further empty areas are left out, which changes no value.
constexpr std::uint64_t kMaxStyleOnly = 2'000'000;
// LibreOffice ends every row with a run of empty cells to its last column, 1024 (or
// 16384); a styled run that reaches that far is the row's own format.
constexpr std::uint64_t kRowEndColumn = 1024;
constexpr std::uint64_t kFar = 1ull << 41;

bool is(pugi::xml_node n, const char* name) { return std::strcmp(n.name(), name) == 0; }
std::uint64_t advance(std::uint64_t at, std::uint64_t by) { return std::min(at + by, kFar); }

// Whether a cell holds anything beside its style, without reading its text.
bool mayHoldValue(pugi::xml_node cell) {
    if (cell.attribute("office:value-type") || cell.attribute("calcext:value-type")) return true;
    for (pugi::xml_node c : cell.children())
        if (c.type() == pugi::node_element && std::strncmp(c.name(), "text:", 5) == 0) return true;
    return false;
}

bool isNumberType(std::string_view vt) { return vt == "float" || vt == "percentage" || vt == "currency"; }

}  // namespace

TableReader::TableReader(WorkbookData& wb, OdsStyles& styles, Budget& budget, std::string part)
    : wb_(wb), styles_(styles), budget_(budget), part_(std::move(part)) {}

void TableReader::fail(OpenFailure failure, const std::string& what) const {
    throw OpenError(failure, wb_.path, part_ + ": table \"" + (sheet_ ? sheet_->name : std::string()) + "\": " + what);
}

void TableReader::read(pugi::xml_node table, Sheet& sheet) {
    sheet_ = &sheet;
    nextRow_ = 1;
    nextCol_ = 1;
    sheetCells_ = 0;
    colRuns_.clear();
    walk(table);
    for (const ColRun& r : colRuns_) sheet.addCols(ColInfo{r.first, r.last, r.format, std::nullopt});
    sheet.finish();
}

void TableReader::walk(pugi::xml_node parent) {
    for (pugi::xml_node c : parent.children()) {
        if (c.type() != pugi::node_element) continue;
        if (is(c, "table:table-row")) {
            row(c);
        } else if (is(c, "table:table-column")) {
            column(c);
        } else if (is(c, "table:table-rows") || is(c, "table:table-header-rows") || is(c, "table:table-row-group") ||
                   is(c, "table:table-columns") || is(c, "table:table-header-columns") ||
                   is(c, "table:table-column-group")) {
            walk(c);
        }
    }
}

void TableReader::column(pugi::xml_node col) {
    const std::uint64_t n = parseRepeat(attr(col, "table:number-columns-repeated"));
    const std::uint64_t first = nextCol_;
    nextCol_ = advance(nextCol_, n);
    const pugi::xml_attribute style = col.attribute("table:default-cell-style-name");
    if (!style || first > kMaxCols) return;
    const std::uint32_t f = styles_.cellFormat(style.value());
    if (f == 0) return;
    const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(first + n - 1, kMaxCols));
    if (!colRuns_.empty() && colRuns_.back().format == f && colRuns_.back().last + 1 == first)
        colRuns_.back().last = last;
    else
        colRuns_.push_back(ColRun{static_cast<std::uint32_t>(first), last, f});
}

std::uint32_t TableReader::colFormat(std::uint64_t col) const {
    auto it = std::upper_bound(colRuns_.begin(), colRuns_.end(), col,
                               [](std::uint64_t v, const ColRun& r) { return v < r.first; });
    if (it == colRuns_.begin()) return 0;
    --it;
    return col <= it->last ? it->format : 0;
}

bool TableReader::columnsAllHave(std::uint64_t first, std::uint64_t last, std::uint32_t format) const {
    last = std::min<std::uint64_t>(last, kMaxCols);
    std::uint64_t pos = first;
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

std::uint32_t TableReader::addText(const std::string& text, const std::vector<RunFont>* runs) {
    if (runs) return wb_.strings.addRich(text, *runs);
    return wb_.strings.add(text);
}

TableReader::Parsed TableReader::parse(pugi::xml_node node, std::uint32_t format) {
    Parsed p;
    Cell& c = p.cell;
    const std::string_view vt = attr(node, "office:value-type");
    const std::string_view calc = attr(node, "calcext:value-type");
    const bool formula = !node.attribute("table:formula").empty();
    const pugi::xml_attribute stringValue = node.attribute("office:string-value");
    std::optional<CellText> text;
    const auto paragraphs = [&]() -> CellText& {
        if (!text) text = cellText(node, styles_, styles_.table().fontOf(format));
        return *text;
    };

    if (calc == "error") {
        std::int32_t code = errorCodeFromText(paragraphs().text);
        if (!code) code = errorCodeFromText(stringValue.value());
        c.kind = ValueKind::Error;
        c.error = code ? code : kErrValue;
        p.present = true;
        return p;
    }
    if (isNumberType(vt)) {
        if (auto v = parseNumber(attr(node, "office:value"))) {
            c.kind = ValueKind::Number;
            c.number = *v;
        }
    } else if (vt == "date") {
        if (auto v = parseDateValue(attr(node, "office:date-value"))) {
            c.kind = ValueKind::Date;
            c.number = *v;
        }
    } else if (vt == "time") {
        if (auto v = parseDuration(attr(node, "office:time-value"))) {
            c.kind = ValueKind::Date;
            c.number = *v;
        }
    } else if (vt == "boolean") {
        // LibreOffice has written a number here ("1.2345"): any non-zero is true.
        const std::string_view b = attr(node, "office:boolean-value");
        std::optional<bool> v;
        if (b == "true") v = true;
        else if (b == "false") v = false;
        else if (const auto n = parseNumber(b)) v = *n != 0;
        if (v) {
            c.kind = ValueKind::Boolean;
            c.number = *v ? 1 : 0;
        }
    }

    // A writer that leaves out the calcext type (the other office suite's export) caches
    // an error result as the cell's text over a dummy value.
    if (formula && calc.empty()) {
        std::int32_t code = errorCodeFromText(paragraphs().text);
        if (!code && vt == "string") code = errorCodeFromText(stringValue.value());
        if (code) {
            c.kind = ValueKind::Error;
            c.error = code;
            p.present = true;
            return p;
        }
    }
    if (c.kind != ValueKind::Empty) {
        // A number under a date or time format is a date, whatever type the writer gave.
        if (c.kind == ValueKind::Number && styles_.table().format(format).isDate) c.kind = ValueKind::Date;
        p.present = true;
        return p;
    }
    // A string, a type we do not know, or a value that did not parse: the cell's text.
    if (vt == "string" && stringValue) {
        std::string s = stringValue.value();
        if (s.size() > limits::kMaxStringBytes) s.resize(limits::kMaxStringBytes);
        c.kind = ValueKind::Text;
        c.string = addText(s, nullptr);
        p.present = true;
        return p;
    }
    CellText& t = paragraphs();
    if (vt.empty() && t.text.empty()) return p;  // no value (a formula without a cached one, too)
    c.kind = ValueKind::Text;
    c.string = addText(t.text, t.rich ? &t.runs : nullptr);
    p.present = true;
    return p;
}

void TableReader::row(pugi::xml_node rowNode) {
    const std::uint64_t rows = parseRepeat(attr(rowNode, "table:number-rows-repeated"));
    const std::uint64_t first = nextRow_;
    nextRow_ = advance(nextRow_, rows);

    runs_.clear();
    std::uint64_t col = 1;
    for (pugi::xml_node c : rowNode.children()) {
        if (c.type() != pugi::node_element) continue;
        if (!is(c, "table:table-cell") && !is(c, "table:covered-table-cell")) continue;
        const std::uint64_t n = parseRepeat(attr(c, "table:number-columns-repeated"));
        runs_.push_back(Run{col, n, c});
        col = advance(col, n);
    }

    std::optional<std::uint32_t> rowDefault;
    if (const pugi::xml_attribute d = rowNode.attribute("table:default-cell-style-name"))
        rowDefault = styles_.cellFormat(d.value());

    // The row's own format: its default cell style, or a styled empty run to the row's end.
    std::optional<std::uint32_t> rowFormat;
    bool trailingIsRowFormat = false;
    if (rowDefault) {
        if (!columnsAllHave(1, kMaxCols, *rowDefault)) rowFormat = rowDefault;
    } else if (!runs_.empty()) {
        const Run& last = runs_.back();
        const pugi::xml_attribute style = last.node.attribute("table:style-name");
        if (style && last.col + last.count - 1 >= kRowEndColumn) {
            const std::uint32_t f = styles_.cellFormat(style.value());
            if (!mayHoldValue(last.node) && !columnsAllHave(last.col, last.col + last.count - 1, f)) {
                rowFormat = f;
                trailingIsRowFormat = true;
            }
        }
    }
    if (rowFormat) {
        const std::uint64_t lastRow = std::min<std::uint64_t>(first + rows - 1, kMaxRows);
        const std::uint64_t count = first <= lastRow ? lastRow - first + 1 : 0;
        if (count > 0 && budget_.styleOnly + count <= kMaxStyleOnly) {
            budget_.styleOnly += count;
            for (std::uint64_t r = first; r <= lastRow; ++r)
                sheet_->addRow(RowInfo{static_cast<std::uint32_t>(r), *rowFormat, std::nullopt});
        } else {
            rowFormat.reset();
            trailingIsRowFormat = false;
        }
    }

    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (trailingIsRowFormat && i + 1 == runs_.size()) break;
        const Run& run = runs_[i];
        std::optional<std::uint32_t> own;
        if (const pugi::xml_attribute style = run.node.attribute("table:style-name"))
            own = styles_.cellFormat(style.value());
        else
            own = rowDefault;
        const Parsed p = parse(run.node, own ? *own : colFormat(run.col));
        if (p.present)
            addCells(p, first, rows, run, own);
        else if (own || rowFormat)
            addEmptyStyled(first, rows, run, own.value_or(0), !own, rowFormat);
    }
}

void TableReader::addCells(const Parsed& p, std::uint64_t row, std::uint64_t rows, const Run& run,
                           std::optional<std::uint32_t> explicitFormat) {
    const std::uint64_t lastRow = row + rows - 1;
    const std::uint64_t lastCol = run.col + run.count - 1;
    if (lastRow > kMaxRows || lastCol > kMaxCols)
        fail(OpenFailure::Corrupt, "cell beyond the grid (row " + std::to_string(lastRow) + ", column " +
                                       std::to_string(lastCol) + ")");
    const std::uint64_t n = rows * run.count;
    if (sheetCells_ + n > limits::kMaxCellsPerSheet || budget_.workbookCells + n > limits::kMaxCellsPerWorkbook)
        fail(OpenFailure::TooLarge, "too many cells");
    budget_.repeatedCopies += n - 1;
    if (budget_.repeatedCopies > kMaxRepeatedCopies) fail(OpenFailure::TooLarge, "repeats make too many cells");
    sheetCells_ += n;
    budget_.workbookCells += n;
    Cell c = p.cell;
    for (std::uint64_t r = row; r <= lastRow; ++r) {
        for (std::uint64_t col = run.col; col <= lastCol; ++col) {
            c.row = static_cast<std::uint32_t>(r);
            c.col = static_cast<std::uint32_t>(col);
            c.format = explicitFormat ? *explicitFormat : colFormat(col);
            sheet_->addCell(c);
        }
    }
}

void TableReader::addEmptyStyled(std::uint64_t row, std::uint64_t rows, const Run& run, std::uint32_t own,
                                 bool ownPerColumn, std::optional<std::uint32_t> rowFormat) {
    if (row > kMaxRows || run.col > kMaxCols) return;  // empty cells past the grid are filler
    const std::uint64_t lastRow = std::min<std::uint64_t>(row + rows - 1, kMaxRows);
    const std::uint64_t lastCol = std::min<std::uint64_t>(run.col + run.count - 1, kMaxCols);
    // Without a row format an empty cell falls back to its column's style: only a style
    // that differs from that one needs a cell.
    if (!rowFormat && (ownPerColumn || columnsAllHave(run.col, lastCol, own))) return;
    if (rowFormat && !ownPerColumn && own == *rowFormat) return;
    const std::uint64_t rowCount = lastRow - row + 1;
    std::uint64_t needed = 0;
    for (std::uint64_t col = run.col; col <= lastCol; ++col) {
        const std::uint32_t o = ownPerColumn ? colFormat(col) : own;
        const std::uint32_t fallback = rowFormat ? *rowFormat : colFormat(col);
        if (o != fallback) ++needed;
    }
    const std::uint64_t n = needed * rowCount;
    if (n == 0 || budget_.styleOnly + n > kMaxStyleOnly || sheetCells_ + n > limits::kMaxCellsPerSheet ||
        budget_.workbookCells + n > limits::kMaxCellsPerWorkbook)
        return;
    budget_.styleOnly += n;
    sheetCells_ += n;
    budget_.workbookCells += n;
    Cell c;
    for (std::uint64_t r = row; r <= lastRow; ++r) {
        for (std::uint64_t col = run.col; col <= lastCol; ++col) {
            const std::uint32_t o = ownPerColumn ? colFormat(col) : own;
            const std::uint32_t fallback = rowFormat ? *rowFormat : colFormat(col);
            if (o == fallback) continue;
            c.row = static_cast<std::uint32_t>(r);
            c.col = static_cast<std::uint32_t>(col);
            c.format = o;
            sheet_->addCell(c);
        }
    }
}

}  // namespace soronea::excel::ods
