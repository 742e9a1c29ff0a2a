#include <algorithm>
#include <iterator>
#include <optional>

#include "excel/cell_reference.h"
#include "excel/gcc_false_positive.h"
#include "excel/writer/package_paint.h"
#include "excel/writer/xml_splice.h"

namespace soronea::excel::writer {
namespace {

// The painted runs of a stretch of rows, as PaintMarks::rects() gives them.
struct Band {
    std::uint32_t firstRow, lastRow;
    std::vector<PaintRect> runs;
    std::uint32_t rowCount() const { return lastRow - firstRow + 1; }
    // One run across the grid's every column is written as a row style.
    const PaintRect* wholeRow() const {
        return runs.size() == 1 && runs[0].firstCol == 1 && runs[0].lastCol == kMaxCols ? &runs[0] : nullptr;
    }
};

std::vector<Band> bandsOf(const PaintMarks& marks) {
    std::vector<Band> out;
    marks.forEachRect([&](const PaintRect& r) {
        if (out.empty() || out.back().firstRow != r.firstRow) out.push_back(Band{r.firstRow, r.lastRow, {}});
        out.back().runs.push_back(r);
    });
    return out;
}

struct ColElement {
    std::uint32_t min, max;
    std::optional<std::uint32_t> style;
    std::string text;  // the element as written, an empty-element tag
};

// Columns to be given cells of their own in one row, or given a painted column style:
// each range with its colour. A cell without one keeps its column's format unpainted,
// where a painted column style would otherwise show through.
struct AddedRange {
    std::uint32_t first, last;
    std::optional<Rgb> color;
};
using Ranges = std::vector<AddedRange>;

// The colour `ranges` give a column; empty outside them.
std::optional<Rgb> colorIn(const Ranges& ranges, std::uint32_t col) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), col,
                               [](std::uint32_t c, const AddedRange& r) { return c < r.first; });
    if (it == ranges.begin() || col > std::prev(it)->last) return std::nullopt;
    return std::prev(it)->color;
}

// The columns whose empty cells a painted column style stands for: those of a band of at
// least half the grid's rows. The other rows, fewer than the band's, say where they differ
// from it with cells of their own.
Ranges paintedColumns(const std::vector<Band>& bands) {
    Ranges out;
    for (const Band& b : bands)
        if (b.rowCount() >= kMaxRows / 2)
            for (const PaintRect& run : b.runs) out.push_back({run.firstCol, run.lastCol, run.color});
    return out;
}

// `ranges` less the columns `painted` gives the same colour.
Ranges withoutPainted(const Ranges& ranges, const Ranges& painted) {
    Ranges out;
    for (const AddedRange& r : ranges) {
        std::uint32_t col = r.first;
        for (const AddedRange& p : painted) {
            if (p.last < col || p.first > r.last) continue;
            if (p.color != r.color) continue;
            if (p.first > col) out.push_back({col, p.first - 1, r.color});
            col = p.last + 1;
            if (col > r.last) break;
        }
        if (col <= r.last && col >= r.first) out.push_back({col, r.last, r.color});
    }
    return out;
}

// The columns of `painted` that `runs` leaves out, without a colour.
Ranges unpaintedIn(const Ranges& painted, const Ranges& runs) {
    Ranges out;
    for (const AddedRange& p : painted) {
        std::uint32_t col = p.first;
        for (const AddedRange& r : runs) {
            if (r.last < col || r.first > p.last) continue;
            if (r.first > col) out.push_back({col, r.first - 1, std::nullopt});
            col = r.last + 1;
            if (col > p.last) break;
        }
        if (col <= p.last && col >= p.first) out.push_back({col, p.last, std::nullopt});
    }
    return out;
}

void sortByColumn(Ranges& ranges) {
    std::sort(ranges.begin(), ranges.end(), [](const AddedRange& a, const AddedRange& b) { return a.first < b.first; });
}

}  // namespace

std::string paintSheetPart(std::string_view xml, const Sheet& sheet, const PaintedFormatIndex& indexOf) {
    const PaintMarks& marks = sheet.marks();
    const std::vector<Band> bands = bandsOf(marks);
    const Ranges columns = paintedColumns(bands);
    auto bandAt = [&](std::uint32_t row) -> const Band* {
        auto it = std::upper_bound(bands.begin(), bands.end(), row,
                                   [](std::uint32_t r, const Band& b) { return r < b.firstRow; });
        if (it == bands.begin()) return nullptr;
        --it;
        return row <= it->lastRow ? &*it : nullptr;
    };

    Splice splice;
    XmlTagScanner scan(xml);
    XmlTag tag;
    std::vector<ColElement> cols;
    std::optional<std::pair<std::size_t, std::size_t>> colsSection;  // the bytes of <cols>...</cols>
    std::string colsPrefix;
    std::optional<std::string> defaultColWidth;
    int depth = 0;
    int sheetDataDepth = -1;
    std::string prefix;
    std::uint32_t rowNumber = 0, colNumber = 0;
    std::uint32_t nextNewRow = 1;  // rows before it were written or considered
    std::optional<std::uint32_t> rowStyle;
    bool inRow = false;

    auto colStyle = [&](std::uint32_t col) -> std::uint32_t {
        for (auto it = cols.rbegin(); it != cols.rend(); ++it)
            if (col >= it->min && col <= it->max) return it->style.value_or(0);
        return 0;
    };
    std::uint32_t addedLastRow = 0, addedLastCol = 0;
    std::optional<XmlTag> dimension;
    std::string dimensionText;

    // What a row with this row style (none: the row has none of its own) needs: the row
    // style painted, and cells of their own for the columns where what the row and column
    // styles show would not be the paint.
    struct RowPlan {
        std::optional<PaintedFormat> rowFormat;
        Ranges cells;
    };
    auto planFor = [&](const Band* band, std::optional<std::uint32_t> style) {
        RowPlan plan;
        Ranges runs;
        if (band)
            for (const auto& run : band->runs) runs.push_back({run.firstCol, run.lastCol, run.color});
        const PaintRect* whole = band ? band->wholeRow() : nullptr;
        if (style) {
            // The row's own style stands for its empty cells, whatever the columns say.
            if (whole)
                plan.rowFormat = PaintedFormat{*style, whole->color};
            else
                plan.cells = std::move(runs);
            return plan;
        }
        Ranges cells = withoutPainted(runs, columns);
        if (whole && !cells.empty()) {
            plan.rowFormat = PaintedFormat{0, whole->color};
            // A row style stands for the empty cells of the row, not for those of a styled column.
            for (const auto& c : cols)
                if (c.style.value_or(0) != 0) plan.cells.push_back({c.min, c.max, whole->color});
            sortByColumn(plan.cells);
            return plan;
        }
        const Ranges unpainted = unpaintedIn(columns, runs);
        cells.insert(cells.end(), unpainted.begin(), unpainted.end());
        sortByColumn(cells);
        plan.cells = std::move(cells);
        return plan;
    };
    // The plan of each band's rows that the part lacks, made once a band, and of the rows
    // no band holds.
    std::vector<std::optional<RowPlan>> newRowPlans(bands.size());
    const RowPlan unmarkedRow = planFor(nullptr, std::nullopt);

    // The cells of the current row still to be added: a range index and the next column.
    std::vector<AddedRange> pending;
    std::size_t pendingRange = 0;
    std::uint32_t pendingCol = 0;
    auto startCells = [&](std::vector<AddedRange> ranges) {
        pending = std::move(ranges);
        pendingRange = 0;
        pendingCol = 0;
    };
    auto cellsBefore = [&](std::uint32_t row, std::uint32_t before) {
        std::string out;
        while (pendingRange < pending.size()) {
            const AddedRange& range = pending[pendingRange];
            const std::uint32_t col = std::max(pendingCol, range.first);
            if (col > range.last) {
                ++pendingRange;
                continue;
            }
            if (before != 0 && col >= before) break;
            addedLastRow = std::max(addedLastRow, row);
            addedLastCol = std::max(addedLastCol, col);
            const std::uint32_t base = rowStyle ? *rowStyle : colStyle(col);
            SORONEA_GCC_FALSE_POSITIVE_BEGIN
            const std::uint32_t s = range.color ? indexOf({base, *range.color}) : base;
            out += "<" + qualifiedName(prefix, "c") + " r=\"" + cellReference(row, col) + "\" s=\"" +
                   std::to_string(s) + "\"/>";
            SORONEA_GCC_FALSE_POSITIVE_END
            pendingCol = col + 1;
        }
        return out;
    };
    // A row the part lacks, when its marks need one.
    auto newRow = [&](std::uint32_t row, RowPlan plan) {
        rowStyle.reset();
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        std::string out = "<" + qualifiedName(prefix, "row") + " r=\"" + std::to_string(row) + "\"";
        SORONEA_GCC_FALSE_POSITIVE_END
        if (plan.rowFormat) {
            out += " s=\"" + std::to_string(indexOf(*plan.rowFormat)) + "\" customFormat=\"1\"";
            addedLastRow = std::max(addedLastRow, row);
        }
        startCells(std::move(plan.cells));
        const std::string cells = cellsBefore(row, 0);
        if (cells.empty()) return out + "/>";
        return out + ">" + cells + "</" + qualifiedName(prefix, "row") + ">";
    };
    // New rows for the marks before row `before` (0: all that are left).
    auto newRows = [&](std::uint32_t before) {
        std::string out;
        const std::uint64_t end = before == 0 ? std::uint64_t(kMaxRows) + 1 : before;
        auto it = std::lower_bound(bands.begin(), bands.end(), nextNewRow,
                                   [](const Band& b, std::uint32_t r) { return b.lastRow < r; });
        std::uint64_t row = nextNewRow;
        while (row < end) {
            const bool inBand = it != bands.end() && it->firstRow <= row;
            const std::uint64_t last = std::min<std::uint64_t>(
                inBand ? it->lastRow : (it != bands.end() ? it->firstRow - 1 : kMaxRows), end - 1);
            const RowPlan* plan = &unmarkedRow;
            if (inBand) {
                auto& made = newRowPlans[static_cast<std::size_t>(it - bands.begin())];
                if (!made) made = planFor(&*it, std::nullopt);
                plan = &*made;
            }
            // the column styles stand for such rows
            if (plan->rowFormat || !plan->cells.empty())
                for (std::uint64_t r = row; r <= last; ++r) out += newRow(static_cast<std::uint32_t>(r), *plan);
            if (inBand && last == it->lastRow) ++it;
            row = last + 1;
        }
        if (end > nextNewRow) nextNewRow = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, kMaxRows + 1ull));
        return out;
    };
    // The columns with their painted column styles, each original element split where a
    // painted range starts or ends.
    auto paintedCols = [&] {
        std::vector<std::uint64_t> cuts;
        for (const auto& run : columns) {
            cuts.push_back(run.first);
            cuts.push_back(std::uint64_t(run.last) + 1);
        }
        auto colorOf = [&](std::uint32_t col) { return colorIn(columns, col); };
        const std::string width = defaultColWidth.value_or("9.140625");
        std::vector<std::pair<std::uint32_t, std::string>> out;  // by first column
        auto piece = [&](const ColElement* e, std::uint32_t min, std::uint32_t max) {
            SORONEA_GCC_FALSE_POSITIVE_BEGIN
            std::string text = e ? e->text : "<" + qualifiedName(colsPrefix, "col") + " width=\"" + width + "\"/>";
            SORONEA_GCC_FALSE_POSITIVE_END
            text = setAttribute(setAttribute(text, "min", std::to_string(min)), "max", std::to_string(max));
            if (const auto color = colorOf(min))
                text = setAttribute(text, "style", std::to_string(indexOf({e ? e->style.value_or(0) : 0, *color})));
            out.emplace_back(min, std::move(text));
        };
        auto split = [&](const ColElement* e, std::uint32_t min, std::uint32_t max) {
            std::uint32_t from = min;
            for (std::uint64_t cut : cuts)
                if (cut > from && cut <= max) {
                    piece(e, from, static_cast<std::uint32_t>(cut - 1));
                    from = static_cast<std::uint32_t>(cut);
                }
            piece(e, from, max);
        };
        for (const auto& e : cols) split(&e, e.min, e.max);
        // Painted columns no element describes get one of their own.
        for (const auto& run : columns) {
            std::uint32_t col = run.first;
            while (col <= run.last) {
                const auto covering = std::find_if(cols.begin(), cols.end(),
                                                   [&](const ColElement& e) { return col >= e.min && col <= e.max; });
                if (covering != cols.end()) {
                    if (covering->max >= run.last) break;
                    col = covering->max + 1;
                    continue;
                }
                std::uint32_t last = run.last;
                for (const auto& e : cols)
                    if (e.min > col && e.min <= last) last = e.min - 1;
                split(nullptr, col, last);
                col = last + 1;
            }
        }
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string text;
        for (const auto& [first, element] : out) text += element;
        return text;
    };
    auto writeCols = [&](std::size_t beforeSheetData) {
        if (columns.empty()) return;
        const std::string name = qualifiedName(colsSection ? colsPrefix : prefix, "cols");
        if (!colsSection) colsPrefix = prefix;
        const std::string text = "<" + name + ">" + paintedCols() + "</" + name + ">";
        if (colsSection)
            splice.replace(colsSection->first, colsSection->second, text);
        else
            splice.insert(beforeSheetData, text);
    };

    std::size_t colsBegin = 0;
    while (scan.next(tag)) {
        const std::string_view local = tag.local();
        const std::string_view text = scan.text(tag);
        if (tag.kind == XmlTag::End) {
            --depth;
            if (sheetDataDepth >= 0 && depth == sheetDataDepth + 1 && local == "row" && inRow) {
                if (const std::string cells = cellsBefore(rowNumber, 0); !cells.empty()) splice.insert(tag.begin, cells);
                inRow = false;
            } else if (depth == sheetDataDepth && local == "sheetData") {
                if (const std::string rows = newRows(0); !rows.empty()) splice.insert(tag.begin, rows);
                sheetDataDepth = -2;  // done
            } else if (sheetDataDepth == -1 && depth == 1 && local == "cols") {
                colsSection = {colsBegin, tag.end};
            }
            continue;
        }
        const int here = depth;
        if (tag.kind == XmlTag::Start) ++depth;

        if (sheetDataDepth == -1 && local == "dimension" && here == 1) {
            dimension = tag;
            dimensionText = std::string(text);
        } else if (sheetDataDepth == -1 && local == "sheetFormatPr" && here == 1) {
            defaultColWidth = attribute(text, "defaultColWidth");
        } else if (sheetDataDepth == -1 && local == "cols" && here == 1) {
            colsBegin = tag.begin;
            colsPrefix = std::string(tag.prefix());
            if (tag.kind == XmlTag::Empty) colsSection = {tag.begin, tag.end};
        } else if (sheetDataDepth == -1 && local == "col" && here == 2) {
            const auto min = unsignedNumber(attribute(text, "min")), max = unsignedNumber(attribute(text, "max"));
            if (min && max && *min <= *max) {
                std::string element(text);
                if (tag.kind == XmlTag::Start) {
                    // a col holds nothing; written back as an empty element
                    element.pop_back();
                    element += "/>";
                }
                cols.push_back({*min, *max, unsignedNumber(attribute(text, "style")), std::move(element)});
            }
        } else if (sheetDataDepth == -1 && local == "sheetData" && here == 1) {
            prefix = std::string(tag.prefix());
            writeCols(tag.begin);
            if (tag.kind == XmlTag::Empty) {
                const std::string q = qualifiedName(prefix, "sheetData");
                std::string open(text.substr(0, text.size() - 2));
                while (!open.empty() && (open.back() == ' ' || open.back() == '\t')) open.pop_back();
                splice.replace(tag.begin, tag.end, open + ">" + newRows(0) + "</" + q + ">");
                sheetDataDepth = -2;
            } else {
                sheetDataDepth = here;
            }
        } else if (sheetDataDepth >= 0 && here == sheetDataDepth + 1 && local == "row") {
            const auto r = unsignedNumber(attribute(text, "r"));
            rowNumber = r ? *r : rowNumber + 1;
            colNumber = 0;
            if (const std::string rows = newRows(rowNumber); !rows.empty()) splice.insert(tag.begin, rows);
            nextNewRow = std::max<std::uint32_t>(nextNewRow, rowNumber + 1);
            rowStyle = truthy(attribute(text, "customFormat")) ? unsignedNumber(attribute(text, "s")) : std::nullopt;
            const Band* band = rowNumber >= 1 && rowNumber <= kMaxRows ? bandAt(rowNumber) : nullptr;
            RowPlan plan = planFor(band, rowStyle);
            std::string rowTag(text);
            if (plan.rowFormat) {
                rowTag = setAttribute(setAttribute(rowTag, "s", std::to_string(indexOf(*plan.rowFormat))),
                                      "customFormat", "1");
            }
            // The row's spans hint must cover the cells it gains.
            if (const auto spans = attribute(text, "spans"); spans && !plan.cells.empty()) {
                const std::uint32_t lo = plan.cells.front().first, hi = plan.cells.back().last;
                const auto colon = spans->find(':');
                const auto a = unsignedNumber(spans->substr(0, colon));
                const auto b = unsignedNumber(colon == std::string::npos ? "" : spans->substr(colon + 1));
                if (a && b && (lo < *a || hi > *b))
                    rowTag = setAttribute(rowTag, "spans", std::to_string(std::min(lo, *a)) + ":" + std::to_string(std::max(hi, *b)));
            }
            startCells(std::move(plan.cells));
            if (tag.kind == XmlTag::Empty) {
                const std::string cells = cellsBefore(rowNumber, 0);
                if (!cells.empty()) {
                    std::string open(rowTag.substr(0, rowTag.size() - 2));
                    while (!open.empty() && (open.back() == ' ' || open.back() == '\t')) open.pop_back();
                    rowTag = open + ">" + cells + "</" + qualifiedName(tag.prefix(), "row") + ">";
                }
            } else {
                inRow = true;
            }
            if (rowTag != text) splice.replace(tag.begin, tag.end, rowTag);
        } else if (sheetDataDepth >= 0 && inRow && here == sheetDataDepth + 2 && local == "c") {
            const auto ref = attribute(text, "r");
            const auto [refRow, refCol] = ref ? parseReference(*ref) : std::pair<std::uint32_t, std::uint32_t>{0, 0};
            colNumber = refCol ? refCol : colNumber + 1;
            if (const std::string cells = cellsBefore(rowNumber, colNumber); !cells.empty()) splice.insert(tag.begin, cells);
            pendingCol = std::max(pendingCol, colNumber + 1);
            if (const auto color = marks.at(rowNumber, colNumber)) {
                const std::uint32_t base = unsignedNumber(attribute(text, "s")).value_or(0);
                splice.replace(tag.begin, tag.end, setAttribute(text, "s", std::to_string(indexOf({base, *color}))));
            }
        }
    }
    // The used range a reader may size its grid by takes in the cells added.
    if (dimension && addedLastRow > 0) {
        if (const auto ref = attribute(dimensionText, "ref")) {
            const auto colon = ref->find(':');
            auto [r1, c1] = parseReference(ref->substr(0, colon));
            auto [r2, c2] = colon == std::string::npos ? std::pair(r1, c1) : parseReference(ref->substr(colon + 1));
            if (r1 && c1 && r2 && c2 && (addedLastRow > r2 || addedLastCol > c2)) {
                r2 = std::max(r2, addedLastRow);
                c2 = std::max(c2, std::max(addedLastCol, c1));
                splice.replace(dimension->begin, dimension->end,
                               setAttribute(dimensionText, "ref", cellReference(r1, c1) + ":" + cellReference(r2, c2)));
            }
        }
    }
    return splice.apply(xml);
}

}  // namespace soronea::excel::writer
