/*
 * Works out which cells of a pair of sheets are excluded from a comparison, and cuts such areas
 * out of a rectangle. parseLeftOut turns the user's comma-separated list into entries without
 * looking at a workbook; leftOutCells then applies them to two concrete sheets, where a name may
 * turn out to be a sheet or a column heading, and adds the hidden lines if asked to. The result is
 * one list of rectangles per side, as a heading can stand in different columns. withoutCells
 * subtracts such a list. Rows and columns count from 1 throughout, with both ends included.
 */
#include "engine/left_out_cells.h"

#include <algorithm>

#include "engine/text_form.h"
#include "excel/cell_reference.h"

namespace soronea::engine {
namespace {

using excel::PaintRect;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Whether `s` is written as a reference rather than a name: letters, digits, "$" and at
// most one ":" only, with a digit or the colon among them.
bool readsAsRange(std::string_view s) {
    // Letters alone are not enough: "C" is taken as a name, while "C:C" and "C3" are references. A
    // heading such as 2024 or Q1 has to be written in quotes to be read as a name, since a quote
    // makes this function return false.
    bool digitOrColon = false;
    for (const char c : s) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '$' && c != ':') return false;
        digitOrColon = digitOrColon || digit || c == ':';
    }
    return digitOrColon && std::count(s.begin(), s.end(), ':') <= 1;
}

enum class PartKind { Cell, Column, Row };
// A Column leaves `row` at 0 and a Row leaves `col` at 0. These zeros mean "not given", and
// parseRange must not use them as bounds.
struct Part {
    PartKind kind;
    std::uint32_t row = 0, col = 0;
};

std::optional<Part> parsePart(std::string_view s) {
    std::uint32_t row = 0, col = 0;
    if (excel::parseCellRef(s, row, col)) return Part{PartKind::Cell, row, col};
    std::string_view bare = s;
    if (!bare.empty() && bare.front() == '$') bare.remove_prefix(1);
    if (bare.empty()) return std::nullopt;
    if (bare.find_first_not_of("0123456789") == std::string_view::npos) {
        // Eight digits at most fit easily into 32 bits, so neither stoul nor the cast can
        // overflow. Whether the row exists on the grid is checked later, in parseRange.
        if (bare.size() > 8) return std::nullopt;
        return Part{PartKind::Row, static_cast<std::uint32_t>(std::stoul(std::string(bare))), 0};
    }
    // A column alone: the reference of row 1 in it.
    if (excel::parseCellRef(std::string(bare) + "1", row, col) && bare.find_first_of("0123456789") == std::string_view::npos)
        return Part{PartKind::Column, 0, col};
    return std::nullopt;
}

// Accepts a single cell, or two ends of the same kind: "B2", "B2:D3", "C:E" and "2:5" pass, "B2:D"
// does not. A column or row without a colon is refused as well.
std::optional<PaintRect> parseRange(std::string_view s) {
    const auto colon = s.find(':');
    const auto first = parsePart(s.substr(0, colon));
    const auto last = colon == std::string_view::npos ? first : parsePart(s.substr(colon + 1));
    if (!first || !last || first->kind != last->kind) return std::nullopt;
    if (colon == std::string_view::npos && first->kind != PartKind::Cell) return std::nullopt;
    // Starts from the whole grid and narrows only the directions the parts give, so "C:E" keeps
    // all rows and "2:5" all columns.
    PaintRect r{1, excel::kMaxRows, 1, excel::kMaxCols, 0};
    if (first->kind != PartKind::Column) {
        // The ends may come in either order: "D3:B2" gives the same rectangle as "B2:D3".
        r.firstRow = std::min(first->row, last->row);
        r.lastRow = std::max(first->row, last->row);
    }
    if (first->kind != PartKind::Row) {
        r.firstCol = std::min(first->col, last->col);
        r.lastCol = std::max(first->col, last->col);
    }
    // Row 0 and numbers beyond the grid get through parsePart, so this is where "0:5" is turned
    // down.
    if (r.firstRow < 1 || r.lastRow > excel::kMaxRows || r.firstCol < 1 || r.lastCol > excel::kMaxCols)
        return std::nullopt;
    return r;
}

// Splits at commas outside single quotes.
std::vector<std::string_view> entries(std::string_view list) {
    std::vector<std::string_view> out;
    bool quoted = false;
    std::size_t start = 0;
    // Runs one step past the end so that the last piece is pushed without a comma after it. Empty
    // pieces are kept, which lets parseLeftOut report "A1,,B2" or a comma at the end.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        // A doubled quote inside a quoted name flips the flag twice and so leaves it as it was:
        // the comma in 'It''s, new'!A1 does not split.
        if (i < list.size() && list[i] == '\'') quoted = !quoted;
        if (i == list.size() || (list[i] == ',' && !quoted)) {
            out.push_back(list.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

std::optional<std::string> unquoted(std::string_view s) {
    // Text not quoted at both ends is returned unchanged, so the caller need not ask first.
    if (s.size() < 2 || s.front() != '\'' || s.back() != '\'') return std::string(s);
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == '\'') {
            // Inside the quotes a quote must be followed by a second one, and the pair yields one
            // character. The size check keeps the closing quote from serving as that second one:
            // 'a'' is refused.
            if (i + 2 >= s.size() || s[i + 1] != '\'') return std::nullopt;
            ++i;
        }
        out += s[i];
    }
    return out;
}

// Only row 1 is searched, by exact match with the cell's text form. Stopping at the first cell
// below it relies on the cells being ordered by row. 0 means no such heading, which addColumn
// takes as nothing to add.
std::uint32_t columnHeaded(const excel::WorkbookData& book, const excel::Sheet& sheet, std::string_view header) {
    for (const excel::Cell& c : sheet.cells()) {
        if (c.row() > 1) break;
        if (textForm(book.value(c)) == header) return c.col();
    }
    return 0;
}

bool namesSheet(const excel::WorkbookData& book, std::string_view name) {
    for (const auto& sheet : book.sheets)
        if (sheet->name == name) return true;
    return false;
}

void addColumn(std::vector<PaintRect>& to, std::uint32_t col) {
    if (col != 0) to.push_back({1, excel::kMaxRows, col, col, 0});
}

void addHidden(std::vector<PaintRect>& to, const HiddenLines& hidden) {
    for (const auto& [first, last] : hidden.rows) to.push_back({first, last, 1, excel::kMaxCols, 0});
    for (const auto& [first, last] : hidden.cols) to.push_back({1, excel::kMaxRows, first, last, 0});
}

}  // namespace

// An empty list is valid and gives no entries, unlike the empty optional of a failure. The first
// bad entry ends the parse, and the entries read before it are dropped.
std::optional<std::vector<LeftOutEntry>> parseLeftOut(std::string_view list, std::string& error) {
    std::vector<LeftOutEntry> out;
    if (trimmed(list).empty()) return out;
    for (const std::string_view raw : entries(list)) {
        const std::string_view entry = trimmed(raw);
        if (entry.empty()) {
            error = "比較しない範囲に空の項目があります。";
            return std::nullopt;
        }
        LeftOutEntry e;
        std::string_view target = entry;
        // The last "!" outside quotes parts the sheet from what is left out of it.
        bool quoted = false;
        std::size_t bang = std::string_view::npos;
        for (std::size_t i = 0; i < entry.size(); ++i) {
            if (entry[i] == '\'') quoted = !quoted;
            if (entry[i] == '!' && !quoted) bang = i;
        }
        // An unclosed quote also keeps `entries` from splitting at the commas after it, so the
        // message quotes the rest of the list along with the entry.
        if (quoted) {
            error = "比較しない範囲「" + std::string(entry) + "」の引用符が閉じていません。";
            return std::nullopt;
        }
        if (bang != std::string_view::npos) {
            // Quotes are taken off only after the "!" has been found, so a sheet name may itself
            // contain one, as in 'a!b'!C:C.
            const auto sheet = unquoted(trimmed(entry.substr(0, bang)));
            target = trimmed(entry.substr(bang + 1));
            if (!sheet || sheet->empty() || target.empty()) {
                error = "比較しない範囲「" + std::string(entry) + "」が正しくありません。";
                return std::nullopt;
            }
            e.sheet = *sheet;
        }
        if (readsAsRange(target)) {
            const auto area = parseRange(target);
            if (!area) {
                error = "比較しない範囲「" + std::string(entry) + "」のセル範囲が正しくありません。";
                return std::nullopt;
            }
            e.area = *area;
        } else {
            const auto name = unquoted(target);
            if (!name || name->empty()) {
                error = "比較しない範囲「" + std::string(entry) + "」が正しくありません。";
                return std::nullopt;
            }
            // With a sheet in front the name can only be a column heading. Without one it stays
            // open until leftOutCells sees the workbooks.
            e.what = e.sheet ? LeftOutEntry::What::Header : LeftOutEntry::What::Name;
            e.name = *name;
        }
        out.push_back(std::move(e));
    }
    return out;
}

HiddenLines hiddenLinesOf(const excel::Sheet& sheet) {
    HiddenLines out;
    for (const excel::LineRun& r : sheet.hiddenRows()) out.rows.emplace_back(r.first, r.last);
    for (const excel::LineRun& r : sheet.hiddenCols()) out.cols.emplace_back(r.first, r.last);
    return out;
}

LeftOutCells leftOutCells(const NoiseOptions& options, const excel::WorkbookData& book1, const excel::Sheet& sheet1,
                          const excel::WorkbookData& book2, const excel::Sheet& sheet2, const HiddenLines& hidden1,
                          const HiddenLines& hidden2) {
    LeftOutCells out;
    std::string error;
    // The settings hold only lists that parse: what reaches here from elsewhere and does
    // not leaves nothing out.
    const auto list = parseLeftOut(options.ignoredCells, error);
    for (const LeftOutEntry& e : list ? *list : std::vector<LeftOutEntry>{}) {
        // An entry without a sheet applies to both sides. One with a sheet is tested per side, so
        // where the paired sheets have different names it can affect one side alone.
        const bool on1 = !e.sheet || *e.sheet == sheet1.name;
        const bool on2 = !e.sheet || *e.sheet == sheet2.name;
        switch (e.what) {
        case LeftOutEntry::What::Cells:
            if (on1) out.one.push_back(e.area);
            if (on2) out.two.push_back(e.area);
            break;
        case LeftOutEntry::What::Name:
            // A sheet of that name in either workbook settles the meaning, even if this pair is
            // not the one named. With a sheet "Total" in one book, the entry excludes the pair
            // containing it, and a column headed "Total" in other pairs is still compared.
            if (namesSheet(book1, e.name) || namesSheet(book2, e.name)) {
                out.wholePair = out.wholePair || e.name == sheet1.name || e.name == sheet2.name;
                break;
            }
            [[fallthrough]];
        case LeftOutEntry::What::Header:
            // The heading is looked up in each sheet separately: it may stand in column 3 on one
            // side and column 4 on the other, and a side without it gets no rectangle.
            if (on1) addColumn(out.one, columnHeaded(book1, sheet1, e.name));
            if (on2) addColumn(out.two, columnHeaded(book2, sheet2, e.name));
            break;
        }
    }
    if (options.ignoreHidden) {
        addHidden(out.one, hidden1);
        addHidden(out.two, hidden2);
    }
    return out;
}

LeftOutCells leftOutCells(const NoiseOptions& options, const excel::WorkbookData& book1, const excel::Sheet& sheet1,
                          const excel::WorkbookData& book2, const excel::Sheet& sheet2) {
    return leftOutCells(options, book1, sheet1, book2, sheet2, hiddenLinesOf(sheet1), hiddenLinesOf(sheet2));
}

// Subtracts the areas one after another, each from the pieces the earlier ones left. The pieces
// never overlap, and areas that overlap or repeat do no harm, since the second finds those cells
// already gone.
std::vector<PaintRect> withoutCells(const PaintRect& cells, const std::vector<PaintRect>& out) {
    std::vector<PaintRect> pieces{cells}, next;
    for (const PaintRect& o : out) {
        next.clear();
        for (const PaintRect& p : pieces) {
            if (o.lastRow < p.firstRow || o.firstRow > p.lastRow || o.lastCol < p.firstCol || o.firstCol > p.lastCol) {
                next.push_back(p);
                continue;
            }
            // Above, below, then left and right of the overlap.
            if (o.firstRow > p.firstRow) next.push_back({p.firstRow, o.firstRow - 1, p.firstCol, p.lastCol, p.color});
            if (o.lastRow < p.lastRow) next.push_back({o.lastRow + 1, p.lastRow, p.firstCol, p.lastCol, p.color});
            // The side pieces are limited to the rows of the overlap, because the pieces above and
            // below already cover the full width; taller ones would return cells twice.
            const std::uint32_t top = std::max(p.firstRow, o.firstRow), bottom = std::min(p.lastRow, o.lastRow);
            if (o.firstCol > p.firstCol) next.push_back({top, bottom, p.firstCol, o.firstCol - 1, p.color});
            if (o.lastCol < p.lastCol) next.push_back({top, bottom, o.lastCol + 1, p.lastCol, p.color});
        }
        pieces.swap(next);
        // Once everything is cut away, further areas have nothing to act on and the result is an
        // empty list.
        if (pieces.empty()) break;
    }
    return pieces;
}

}  // namespace soronea::engine
