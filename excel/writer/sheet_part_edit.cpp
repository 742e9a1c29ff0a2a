/*
 * Carries a finished edit plan out on the XML of a worksheet part without rebuilding the document.
 * scanSheet walks the tags once and notes the byte positions of rows, cells, formulas, column
 * runs, merged areas and the dimension. editSheetPart then compares those places with the plan and
 * gathers replacements and insertions in a Splice, which is applied to the text at the end. Since
 * positions refer to the text as read, no edit has to allow for the length of another. The
 * dimension has to wait for the rows, because the bounds it is written from grow as cells are kept
 * or written.
 */
#include "excel/writer/sheet_part_edit.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

#include "excel/cell_reference.h"
#include "excel/formula_shift.h"
#include "excel/formula_text.h"
#include "excel/open_error.h"
#include "excel/sheet.h"
#include "excel/writer/package_paint.h"
#include "excel/writer/xml_splice.h"
#include "excel/xml/xml_text.h"

namespace soronea::excel::writer {
namespace {

// Byte offsets of one cell in the part. The range from begin to startEnd is its start tag alone,
// so the reference can be rewritten while the value inside stays untouched; the f offsets do the
// same for its formula element.
struct CellPlace {
    std::size_t begin = 0, startEnd = 0, end = 0;
    std::string_view startTag;
    std::uint32_t col = 0;
    bool hasRef = false;
    bool formula = false;  // an <f> with text
    std::size_t fBegin = 0, fStartEnd = 0, fTextEnd = 0, fEnd = 0;
    std::string_view fStartTag;
    std::optional<std::string> sharedIndex;  // si of a shared formula, master or not
};

// For an empty-element row, endTagBegin and end both equal the end of the tag, so there is no
// place inside it to insert cells.
struct RowPlace {
    std::size_t begin = 0, startEnd = 0, endTagBegin = 0, end = 0;
    bool empty = false, hasRef = false;
    std::string_view startTag;
    std::uint32_t row = 0;
    std::vector<CellPlace> cells;
};

struct TagPlace {
    std::size_t begin = 0, end = 0;
    std::string_view tag;
};

// What one pass over the part finds. The views in it point into the scanned text, which must
// outlive the layout.
struct SheetLayout {
    bool hasSheetData = false, sheetDataEmpty = false;
    TagPlace sheetData;
    std::size_t sheetDataEndBegin = 0;
    std::string prefix;
    std::vector<RowPlace> rows;
    std::optional<TagPlace> dimension;
    std::optional<TagPlace> mergeCells;
    std::size_t mergeCellsEnd = 0;
    std::vector<TagPlace> merges;
    std::optional<TagPlace> cols;
    std::size_t colsEnd = 0;
    std::vector<TagPlace> colRuns;
};

SheetLayout scanSheet(std::string_view xml) {
    SheetLayout l;
    XmlTagScanner scan(xml);
    XmlTag tag;
    // Local names of the elements around the current tag; its size is the depth. Depth 1 is a
    // child of the root, 2 a row, col or mergeCell, 3 a cell, 4 its formula. Checking depth and
    // parent together keeps elements of the same name elsewhere in the part out of the layout.
    std::vector<std::string_view> open;
    std::uint32_t lastRow = 0;
    while (scan.next(tag)) {
        const std::string_view local = tag.local();
        if (tag.kind == XmlTag::End) {
            if (open.empty()) continue;
            open.pop_back();
            const std::size_t d = open.size();
            if (d == 1 && local == "sheetData") l.sheetDataEndBegin = tag.begin;
            else if (d == 1 && local == "mergeCells") l.mergeCellsEnd = tag.end;
            else if (d == 1 && local == "cols") l.colsEnd = tag.end;
            else if (d == 2 && local == "row" && !l.rows.empty() && open[1] == "sheetData") {
                l.rows.back().endTagBegin = tag.begin;
                l.rows.back().end = tag.end;
            } else if (d == 3 && local == "c" && open[2] == "row" && !l.rows.back().cells.empty()) {
                l.rows.back().cells.back().end = tag.end;
            } else if (d == 4 && local == "f" && open[3] == "c" && !l.rows.back().cells.empty()) {
                CellPlace& c = l.rows.back().cells.back();
                c.fTextEnd = tag.begin;
                c.fEnd = tag.end;
                // A dependent of a shared formula usually has an f element without text; it stays
                // false here and is known by sharedIndex alone.
                c.formula = c.fTextEnd > c.fStartEnd;
            }
            continue;
        }
        const std::size_t d = open.size();
        const std::string_view text = scan.text(tag);
        if (d == 1 && local == "dimension") {
            l.dimension = TagPlace{tag.begin, tag.end, text};
        } else if (d == 1 && local == "sheetData") {
            l.hasSheetData = true;
            l.sheetDataEmpty = tag.kind == XmlTag::Empty;
            l.sheetData = TagPlace{tag.begin, tag.end, text};
            l.prefix = std::string(tag.prefix());
        } else if (d == 1 && local == "mergeCells") {
            l.mergeCells = TagPlace{tag.begin, tag.end, text};
            if (tag.kind == XmlTag::Empty) l.mergeCellsEnd = tag.end;
        } else if (d == 1 && local == "cols" && !l.cols) {
            l.cols = TagPlace{tag.begin, tag.end, text};
            if (tag.kind == XmlTag::Empty) l.colsEnd = tag.end;
        } else if (d == 2 && local == "col" && open[1] == "cols") {
            l.colRuns.push_back(TagPlace{tag.begin, tag.end, text});
        } else if (d == 2 && local == "mergeCell" && open[1] == "mergeCells") {
            l.merges.push_back(TagPlace{tag.begin, tag.end, text});
        } else if (d == 2 && local == "row" && open[1] == "sheetData") {
            RowPlace r;
            r.begin = tag.begin;
            r.startEnd = tag.end;
            r.startTag = text;
            r.empty = tag.kind == XmlTag::Empty;
            if (r.empty) r.end = r.endTagBegin = tag.end;
            const auto n = unsignedNumber(attribute(text, "r"));
            r.hasRef = n.has_value();
            // The r attribute is optional in the format: a row without one follows the row before
            // it, so after row 7 it is row 8, and the first is row 1. Cells below count their
            // columns the same way.
            r.row = n ? *n : lastRow + 1;
            lastRow = r.row;
            l.rows.push_back(r);
        } else if (d == 3 && local == "c" && open[2] == "row" && !l.rows.empty()) {
            CellPlace c;
            c.begin = tag.begin;
            c.startEnd = tag.end;
            c.startTag = text;
            if (tag.kind == XmlTag::Empty) c.end = tag.end;
            const auto ref = attribute(text, "r");
            auto& cells = l.rows.back().cells;
            c.hasRef = ref.has_value();
            c.col = ref ? parseReference(*ref).second : (cells.empty() ? 1 : cells.back().col + 1);
            cells.push_back(c);
        } else if (d == 4 && local == "f" && open[3] == "c" && !l.rows.empty() && !l.rows.back().cells.empty()) {
            CellPlace& c = l.rows.back().cells.back();
            c.fBegin = tag.begin;
            c.fStartEnd = c.fEnd = tag.end;
            c.fStartTag = text;
            if (attribute(text, "t") == "shared") c.sharedIndex = attribute(text, "si");
        }
        if (tag.kind == XmlTag::Start) open.push_back(local);
    }
    return l;
}

// Formula text as the formula functions need it, with XML references resolved. What is taken from
// here must pass through escapeXml before it goes back into the part.
std::string decoded(std::string_view raw) {
    std::string out;
    return std::string(xml::decodeText(raw, xml::TextIn::Content, xml::BadReference::KeepAsWritten, out).text);
}

// The smallest rectangle around the cells added to it. Rows count from 1, so a lastRow of 0 means
// that no cell came in, and the first values are then meaningless.
struct Bounds {
    std::uint32_t firstRow = std::numeric_limits<std::uint32_t>::max(), lastRow = 0;
    std::uint32_t firstCol = std::numeric_limits<std::uint32_t>::max(), lastCol = 0;
    void add(std::uint32_t row, std::uint32_t col) {
        firstRow = std::min(firstRow, row);
        lastRow = std::max(lastRow, row);
        firstCol = std::min(firstCol, col);
        lastCol = std::max(lastCol, col);
    }
    bool empty() const { return lastRow == 0; }
};

// A range "A1:C3" (or "A1") with its rows moved by the shifts; empty when nothing of it is left.
std::optional<std::string> shiftedRange(std::string_view ref, const std::vector<SheetEditPlan::Shift>& shifts) {
    const auto colon = ref.find(':');
    auto [r1, c1] = parseReference(ref.substr(0, colon));
    auto [r2, c2] = colon == std::string_view::npos ? std::pair{r1, c1} : parseReference(ref.substr(colon + 1));
    if (r1 == 0 || r2 == 0) return std::string(ref);  // whole columns, or not a range: kept as written
    // Both ends go through each shift together, since a deletion can cut into a range without
    // removing it. With one row inserted at 3, "B4" gives "B5" and "A2:C3" gives "A2:C4".
    for (const auto& s : shifts) {
        const bool rows = s.axis == LineAxis::Rows;
        const auto span = shiftedSpan(s.axis, rows ? r1 : c1, rows ? r2 : c2, s.at, s.count);
        if (!span) return std::nullopt;
        std::tie(rows ? r1 : c1, rows ? r2 : c2) = *span;
    }
    if (colon == std::string_view::npos) return cellReference(r1, c1);
    return cellReference(r1, c1) + ":" + cellReference(r2, c2);
}

}  // namespace

// The empty sheetData matters: editSheetPart throws for a part without one, and opens it up when
// the first rows are written.
std::string newSheetPart() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<dimension ref=\"A1\"/><sheetData/></worksheet>";
}

std::string editSheetPart(std::string_view xml, std::string_view sheetName, const SheetEditPlan& plan,
                          const CellXml& cellXml) {
    const SheetLayout l = scanSheet(xml);
    if (!l.hasSheetData) throw OpenError(OpenFailure::Corrupt, {}, "worksheet without sheetData");
    const auto& shifts = plan.shifts();
    // Moves a formula through the shifts from index `from` on. Formulas of the file start at 0, a
    // planned one at its shiftsBefore: set after the first of two shifts, it has the value 1 and
    // follows only the second.
    const auto shiftFormula = [&](std::string text, std::size_t from) {
        for (std::size_t i = from; i < shifts.size(); ++i)
            text = shiftFormulaLines(text, sheetName, shifts[i].axis, shifts[i].at, shifts[i].count);
        return text;
    };
    // Must be called only for a planned cell that has content, as it is dereferenced unchecked;
    // entries that clear a cell are sorted out by the callers. The row and column are the final
    // ones.
    const auto write = [&](std::uint32_t row, std::uint32_t col, const SheetEditPlan::Planned& p,
                           const std::optional<std::string>& oldStyle) {
        CellContent c = *p.content;
        if (!c.formula.empty()) c.formula = shiftFormula(c.formula, p.shiftsBefore);
        return cellXml(l.prefix, row, col, c, oldStyle);
    };
    const std::string rowName = qualifiedName(l.prefix, "row");
    const bool columnsMove = plan.columnsMove();
    Splice splice;
    Bounds bounds;

    // Rows the file lacks: added ones, and those of the file with no element of their own.
    std::vector<std::pair<std::uint32_t, const SheetEditPlan::RowCells*>> newRows = plan.addedRows();
    {
        // Sorted because the binary search below needs it, whatever order the file's rows come in.
        std::vector<std::uint32_t> present;
        for (const RowPlace& r : l.rows) present.push_back(r.row);
        std::sort(present.begin(), present.end());
        for (const auto& [row, cells] : plan.originalRows())
            if (!std::binary_search(present.begin(), present.end(), row))
                if (const std::uint32_t to = plan.finalRow(row); to != 0) newRows.emplace_back(to, &cells);
        std::sort(newRows.begin(), newRows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    std::string atEnd;
    {
        // Moves forward only, which works because newRows is sorted by final row. Deleted rows
        // have a final row of 0 and are passed over. For file rows 1, 2 and 5 with one row
        // inserted at 3, the new row 3 goes in before the element of row 5, which ends up as row
        // 6.
        std::size_t next = 0;  // the next row of the file in file order
        for (const auto& [row, cells] : newRows) {
            std::string cellsXml;
            for (const auto& [col, p] : *cells)
                if (p.content) {
                    cellsXml += write(row, col, p, std::nullopt);
                    bounds.add(row, col);
                }
            // A row left with cleared cells only gets no element.
            if (cellsXml.empty()) continue;
            const std::string text = "<" + rowName + " r=\"" + std::to_string(row) + "\">" + cellsXml + "</" + rowName + ">";
            while (next < l.rows.size() && !(plan.finalRow(l.rows[next].row) > row)) ++next;
            if (next < l.rows.size()) splice.insert(l.rows[next].begin, text);
            else atEnd += text;
        }
    }

    // Shared formulas are written out cell by cell where rows move (a dependent's offset from
    // its master would change what it refers to) or where the master itself is replaced.
    struct Master {
        std::string relative;
        bool expand = false;
    };
    // Filled in a pass of its own before any cell is written: a dependent has to know whether its
    // master is written out, and needs the master's formula even when the master's row is deleted.
    std::map<std::string, Master> masters;
    for (const RowPlace& r : l.rows)
        for (const CellPlace& c : r.cells)
            if (c.sharedIndex && c.formula) {
                Master& m = masters[*c.sharedIndex];
                // Kept relative to the master's place in the file, so that it can be read off
                // again from any dependent's place.
                m.relative = relativeFormula(decoded(xml.substr(c.fStartEnd, c.fTextEnd - c.fStartEnd)), r.row, c.col,
                                             FunctionNames::AsWritten);
                const SheetEditPlan::RowCells* planned = plan.originalRow(r.row);
                m.expand = !shifts.empty() || plan.finalRow(r.row) == 0 || (planned && planned->count(c.col));
            }
    // The master to write a cell's formula from, or null when the cell's shared formula can stay
    // as it is. The master's own cell is treated like its dependents.
    const auto expandedAt = [&](const CellPlace& c) -> const Master* {
        if (!c.sharedIndex) return nullptr;
        const auto it = masters.find(*c.sharedIndex);
        return it != masters.end() && it->second.expand ? &it->second : nullptr;
    };

    // Places taken from the part are translated to final ones here, while planned cells are
    // already keyed by final column. Rows with nothing to change produce no splice.
    for (const RowPlace& r : l.rows) {
        const std::uint32_t to = plan.finalRow(r.row);
        if (to == 0) {
            splice.replace(r.begin, r.end, "");
            continue;
        }
        const SheetEditPlan::RowCells* planned = plan.originalRow(r.row);
        std::string start(r.startTag);
        if (to != r.row) start = setAttribute(start, "r", std::to_string(to));
        // The spans hint is worked out again from the cells the row will have. File cells with a
        // plan entry are left out of the first loop, since a cleared one must not count and one
        // with content comes in through the second. Cells in columns 2 to 4 with a new one in 6
        // give "2:6". A row left without cells keeps the hint it had.
        if ((planned || columnsMove) && attribute(start, "spans")) {
            Bounds row;
            for (const CellPlace& c : r.cells)
                if (const std::uint32_t col = plan.finalCol(c.col); col != 0 && !(planned && planned->count(col))) row.add(to, col);
            if (planned)
                for (const auto& [col, p] : *planned)
                    if (p.content) row.add(to, col);
            if (!row.empty()) start = setAttribute(start, "spans", std::to_string(row.firstCol) + ":" + std::to_string(row.lastCol));
        }
        std::string added;  // cells of the row written after its last one
        // From here the planned cells and the row's own are merged by final column. Both run in
        // rising order when the file's cells do, so one pass over each is enough.
        auto pending = planned ? planned->begin() : SheetEditPlan::RowCells::const_iterator();
        const auto pendingEnd = planned ? planned->end() : pending;
        for (const CellPlace& c : r.cells) {
            const std::uint32_t col = plan.finalCol(c.col);
            if (col == 0) {  // its column deleted
                splice.replace(c.begin, c.end, "");
                continue;
            }
            // Planned cells left of this one have no element in the file, so they are written in
            // front of it without an old style. Entries that only clear have nothing to remove
            // here.
            while (planned && pending != pendingEnd && pending->first < col) {
                if (pending->second.content) {
                    splice.insert(c.begin, write(to, pending->first, pending->second, std::nullopt));
                    bounds.add(to, pending->first);
                }
                ++pending;
            }
            // The planned cell takes the place of the whole element, with its old style index
            // passed on so that the format can be kept.
            if (planned && pending != pendingEnd && pending->first == col) {
                if (pending->second.content) {
                    splice.replace(c.begin, c.end, write(to, col, pending->second, attribute(c.startTag, "s")));
                    bounds.add(to, col);
                } else {
                    splice.replace(c.begin, c.end, "");
                }
                ++pending;
                continue;
            }
            bounds.add(to, col);
            // Only the start tag is replaced, so the value and formula inside can be spliced
            // separately. A cell without a reference that keeps its column goes on without one,
            // its row being that of the element around it.
            if ((to != r.row && c.hasRef) || col != c.col)
                splice.replace(c.begin, c.startEnd, setAttribute(c.startTag, "r", cellReference(to, col)));
            if (const Master* m = expandedAt(c)) {
                // The formula is read at the cell's place in the file first and shifted
                // afterwards. With C5 shared from B1, the dependent in B2 means C6; a row inserted
                // at 6 turns that into C7, while the offset from the master would still give C6.
                // The character cut off is the leading equals sign, which formula text in a part
                // does not carry.
                std::string text = a1Formula(m->relative, r.row, c.col, FunctionNames::AsWritten).substr(1);
                text = shiftFormula(text, 0);
                const std::string f = qualifiedName(l.prefix, "f");
                splice.replace(c.fBegin, c.fEnd, "<" + f + ">" + escapeXml(text) + "</" + f + ">");
            } else if (!shifts.empty() && c.formula) {
                const std::string text = decoded(xml.substr(c.fStartEnd, c.fTextEnd - c.fStartEnd));
                const std::string moved = shiftFormula(text, 0);
                // Compared in decoded form, so a formula the shifts leave alone keeps its exact
                // bytes, including the way its characters were escaped.
                if (moved != text) splice.replace(c.fStartEnd, c.fTextEnd, escapeXml(moved));
                // The area a formula covers, as an array formula has, must move along with its
                // cell. Shared masters do not come here, as shifts make them all be written out
                // above.
                if (const auto ref = attribute(c.fStartTag, "ref")) {
                    const auto range = shiftedRange(*ref, shifts);
                    if (range && *range != *ref) splice.replace(c.fBegin, c.fStartEnd, setAttribute(c.fStartTag, "ref", *range));
                }
            }
        }
        // Planned cells right of the row's last cell, or all of them when the row has none.
        for (; planned && pending != pendingEnd; ++pending)
            if (pending->second.content) {
                added += write(to, pending->first, pending->second, std::nullopt);
                bounds.add(to, pending->first);
            }
        if (r.empty) {
            if (!added.empty() || start != r.startTag) {
                if (!added.empty()) {
                    // The closing "/>" is cut off, along with spaces or slashes before it, so that
                    // the row can be opened to hold cells. An empty row that gains nothing has its
                    // tag replaced only if its number or spans changed.
                    std::string open = start.substr(0, start.size() - 2);
                    while (!open.empty() && (open.back() == ' ' || open.back() == '/')) open.pop_back();
                    splice.replace(r.begin, r.end, open + ">" + added + "</" + rowName + ">");
                } else {
                    splice.replace(r.begin, r.end, start);
                }
            }
            continue;
        }
        // Start tag and added cells are two separate edits, so the cells between them stay as they
        // are or take their own splices.
        if (start != r.startTag) splice.replace(r.begin, r.startEnd, start);
        if (!added.empty()) splice.insert(r.endTagBegin, added);
    }

    if (!atEnd.empty()) {
        // An empty-element sheetData has no end tag to insert before, and sheetDataEndBegin was
        // never set for it, so the element is replaced by an open pair around the rows.
        if (l.sheetDataEmpty) {
            const std::string name = qualifiedName(l.prefix, "sheetData");
            splice.replace(l.sheetData.begin, l.sheetData.end, "<" + name + ">" + atEnd + "</" + name + ">");
        } else {
            splice.insert(l.sheetDataEndBegin, atEnd);
        }
    }

    // Covers the cells that remain and those written, "A1" when there are none. A single cell is
    // written without a colon, and a part that had no dimension gets none.
    if (l.dimension) {
        std::string ref = "A1";
        if (!bounds.empty()) {
            ref = cellReference(bounds.firstRow, bounds.firstCol);
            if (bounds.firstRow != bounds.lastRow || bounds.firstCol != bounds.lastCol) {
                ref += ':';
                ref += cellReference(bounds.lastRow, bounds.lastCol);
            }
        }
        if (attribute(l.dimension->tag, "ref") != ref)
            splice.replace(l.dimension->begin, l.dimension->end, setAttribute(l.dimension->tag, "ref", ref));
    }

    if (l.cols && columnsMove && !l.colRuns.empty()) {
        // Changes are collected before any is spliced, because the outcome may be to remove the
        // whole cols element, whose range would overlap edits to the runs inside it.
        std::vector<std::pair<const TagPlace*, std::optional<std::string>>> runs;  // none: the run is gone
        std::size_t kept = 0;
        for (const TagPlace& c : l.colRuns) {
            const auto min = unsignedNumber(attribute(c.tag, "min")), max = unsignedNumber(attribute(c.tag, "max"));
            // A run without readable limits cannot be moved; it stays as written and counts as
            // kept, so the section around it is not removed.
            if (!min || !max) {
                ++kept;
                continue;
            }
            std::uint32_t first = *min, last = *max;
            bool left = true;
            // A run follows the column shifts as one span, keeping its width and style attributes:
            // 2 to 4 with column 3 deleted becomes 2 to 3, and a run inside the deleted columns is
            // dropped.
            for (const auto& sh : shifts) {
                if (sh.axis != LineAxis::Columns) continue;
                const auto span = shiftedSpan(sh.axis, first, last, sh.at, sh.count);
                left = span.has_value();
                if (!left) break;
                std::tie(first, last) = *span;
            }
            if (!left) {
                runs.emplace_back(&c, std::nullopt);
                continue;
            }
            ++kept;
            if (first != *min || last != *max)
                runs.emplace_back(&c, setAttribute(setAttribute(c.tag, "min", std::to_string(first)), "max", std::to_string(last)));
        }
        if (kept == 0) {
            splice.replace(l.cols->begin, l.colsEnd, "");  // an empty <cols> is not allowed
        } else {
            for (const auto& [c, text] : runs) splice.replace(c->begin, c->end, text.value_or(std::string()));
        }
    }

    if (l.mergeCells && !shifts.empty() && !l.merges.empty()) {
        Splice merges;
        std::size_t kept = 0;
        for (const TagPlace& m : l.merges) {
            const auto ref = attribute(m.tag, "ref");
            // Without a ref there is nothing to move, so the element is left alone and still
            // counts as kept.
            if (!ref) {
                ++kept;
                continue;
            }
            const auto moved = shiftedRange(*ref, shifts);
            if (!moved) splice.replace(m.begin, m.end, "");
            else if (*moved != *ref) splice.replace(m.begin, m.end, setAttribute(m.tag, "ref", *moved));
            if (moved) ++kept;
        }
        // The count attribute has to agree with the number of elements left: three merged areas,
        // one of them in deleted rows, give a count of 2. It is rewritten only when an area was
        // lost.
        if (kept == 0) splice.replace(l.mergeCells->begin, l.mergeCellsEnd, "");
        else if (kept != l.merges.size())
            splice.replace(l.mergeCells->begin, l.mergeCells->end, setAttribute(l.mergeCells->tag, "count", std::to_string(kept)));
    }
    return splice.apply(xml);
}

}  // namespace soronea::excel::writer
