#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "excel/cell_reference.h"
#include "excel/gcc_false_positive.h"
#include "excel/writer/package_paint.h"
#include "excel/writer/xml_splice.h"
#include "excel/open_error.h"
#include "excel/xml/xml_text.h"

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

// What a row with this row style (none: the row has none of its own) needs: the row
// style painted, and cells of their own for the columns where what the row and column
// styles show would not be the paint.
struct RowPlan {
    std::optional<PaintedFormat> rowFormat;
    Ranges cells;
};

// One walk over a sheet part that gives it the paint of `sheet`: painted formats on the
// cells present, new cells and rows for the painted places the part lacks, painted
// column styles for the columns painted in most rows, and a dimension that covers it all.
class SheetPartPainter {
public:
    SheetPartPainter(std::string_view xml, const Sheet& sheet, const PaintedFormatIndex& indexOf)
        : xml_(xml), marks_(sheet.marks()), indexOf_(indexOf), bands_(bandsOf(marks_)),
          columns_(paintedColumns(bands_)), newRowPlans_(bands_.size()) {}

    Splice run() {
        XmlTagScanner scan(xml_);
        XmlTag tag;
        std::vector<std::string> open;  // the qualified names of the elements around
        while (scan.next(tag)) {
            const auto at = follow(tag, open);
            if (!at) continue;
            const int here = *at;
            if (sheetDataDepth_ == -1 && here == 1 && tag.kind == XmlTag::Start && tag.local() == "sheetData") {
                if (const auto end = plainSheetDataEnd(tag)) {
                    atStart(tag, scan.text(tag), here);
                    paintRows(tag.end, *end, open);
                    depth_ = here;
                    if (const std::string rows = newRows(0); !rows.empty()) splice_.insert(*end, rows);
                    sheetDataDepth_ = -2;
                    break;  // nothing after the rows is painted
                }
            }
            atStart(tag, scan.text(tag), here);
        }
        widenDimension();
        return std::move(splice_);
    }

    // The painted part handed to `sink` piece by piece as `feed` inflates it, a window of
    // rows at a time. False when the part needs the walk over its whole text instead (not
    // UTF-8 as it stands, markup a byte scan could be misled by, a dimension to widen, or
    // malformed): what went to `sink` then counts for nothing.
    bool stream(const SheetFeed& feed, const SheetSink& sink) {
        constexpr std::size_t kChunk = 1u << 20;
        std::string buf;
        auto more = [&](std::string& into) {
            const std::size_t old = into.size();
            into.resize(old + kChunk);
            const std::size_t n = feed(into.data() + old, kChunk);
            into.resize(old + n);
            return n > 0;
        };
        while (buf.size() < xml::kEncodingHead && more(buf)) {
        }
        if (buf.compare(0, 3, "\xEF\xBB\xBF") == 0 ||
            !xml::parsesAsItStands(std::string_view(buf).substr(0, std::min(buf.size(), xml::kEncodingHead))))
            return false;
        // the head of the part, to the end of sheetData's start tag
        std::size_t cut = std::string_view::npos;
        for (std::size_t from = 0; cut == std::string_view::npos;) {
            xml_ = buf;
            const std::size_t at = findIn(xml_, "sheetData", from);
            if (at == std::string_view::npos) {
                from = buf.size() >= 9 ? buf.size() - 8 : 0;
                if (!more(buf)) return false;
                continue;
            }
            const std::size_t begin = xml_.rfind('<', at);
            const std::size_t end = begin == std::string_view::npos ? buf.size() : tagEnd(begin, buf.size());
            if (end == buf.size() && (buf.empty() || buf.back() != '>')) {
                if (!more(buf)) return false;
                continue;
            }
            cut = end;
        }
        std::vector<std::string> open;
        try {
            xml_ = std::string_view(buf).substr(0, cut);
            XmlTagScanner scan(xml_, std::size_t(2));
            XmlTag tag;
            bool found = false;
            while (!found && scan.next(tag)) {
                const auto at = follow(tag, open);
                if (!at) continue;
                const int here = *at;
                found = sheetDataDepth_ == -1 && here == 1 && tag.kind == XmlTag::Start &&
                        tag.local() == "sheetData" && tag.end == cut;
                if (!found && tag.local() == "sheetData") return false;
                atStart(tag, scan.text(tag), here);
            }
            if (!found) return false;
        } catch (const OpenError&) {
            return false;  // the walk over the whole text says what is wrong
        }
        const int sheetDataAt = sheetDataDepth_;
        splice_.write(xml_, sink);
        splice_ = Splice();
        const std::string close = "</" + open.back();
        const std::string rowOpen = "<" + qualifiedName(prefix_, "row");
        std::string win = buf.substr(cut);
        std::string().swap(buf);
        for (bool fed = true;;) {
            xml_ = win;
            std::size_t end = std::string_view::npos;
            for (std::size_t at = findIn(xml_, close); at != std::string_view::npos; at = findIn(xml_, close, at + 1))
                if (at + close.size() < win.size() && (win[at + close.size()] == '>' || isXmlSpace(win[at + close.size()]))) {
                    end = at;
                    break;
                }
            const std::string_view rows = xml_.substr(0, end == std::string_view::npos ? win.size() : end);
            if (findIn(rows, "<!") != std::string_view::npos || findIn(rows, "<?") != std::string_view::npos) return false;
            if (end != std::string_view::npos) {
                if (!paintRows(0, end, open)) return false;
                depth_ = sheetDataAt;
                if (const std::string added = newRows(0); !added.empty()) splice_.insert(end, added);
                sheetDataDepth_ = -2;
                splice_.write(xml_, sink);
                splice_ = Splice();
                // the rest of the part as it is
                for (std::string rest; rest.clear(), more(rest);) sink(rest);
                return !widenedDimension();
            }
            if (!fed) return false;
            // the rows before the last one begun are whole
            std::size_t limit = std::string_view::npos;
            for (std::size_t at = xml_.rfind(rowOpen); at != std::string_view::npos && at > 0;
                 at = xml_.rfind(rowOpen, at - 1)) {
                const std::size_t after = at + rowOpen.size();
                if (after < win.size() && (win[after] == '>' || win[after] == '/' || isXmlSpace(win[after]))) {
                    limit = at;
                    break;
                }
            }
            if (limit != std::string_view::npos) {
                if (!paintRows(0, limit, open)) return false;
                splice_.write(xml_.substr(0, limit), sink);
                splice_ = Splice();
                win.erase(0, limit);
            }
            fed = more(win);
        }
    }

private:
    // Where the end tag of a sheetData holding markup alone begins: no comment, CDATA
    // section or processing instruction that could hide a tag in it. Empty otherwise, and
    // the rows are then walked tag by tag.
    std::optional<std::size_t> plainSheetDataEnd(const XmlTag& start) const {
        const std::string close = "</" + std::string(start.qname);
        for (std::size_t at = xml_.find(close, start.end); at != std::string_view::npos;
             at = xml_.find(close, at + 1)) {
            const std::size_t after = at + close.size();
            if (after < xml_.size() && (xml_[after] == '>' || isXmlSpace(xml_[after]))) {
                const std::string_view inside = xml_.substr(start.end, at - start.end);
                if (findIn(inside, "<!") != std::string_view::npos || findIn(inside, "<?") != std::string_view::npos)
                    return std::nullopt;
                return at;
            }
        }
        return std::nullopt;
    }

    // Where `needle` occurs in `text` from `from` on. Its last byte is looked for with
    // memchr: in a sheet's markup '<' comes every few bytes, the last byte of a name
    // ("w" of "</row", "!" of "<!") rarely, so this runs at memchr's speed.
    static std::size_t findIn(std::string_view text, std::string_view needle, std::size_t from = 0) {
        const std::size_t n = needle.size();
        const char last = needle.back();
        for (std::size_t at = from + n - 1; at < text.size();) {
            const void* hit = std::memchr(text.data() + at, last, text.size() - at);
            if (!hit) return std::string_view::npos;
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
            if (text.compare(end + 1 - n, n, needle) == 0) return end + 1 - n;
            at = end + 1;
        }
        return std::string_view::npos;
    }

    static bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // The byte after the '>' of the tag that begins at `begin`, past quoted values.
    std::size_t tagEnd(std::size_t begin, std::size_t limit) const {
        char quote = 0;
        for (std::size_t i = begin + 1; i < limit; ++i) {
            const char c = xml_[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i + 1;
            }
        }
        return limit;
    }

    // The byte after the element whose start tag ends at `end`: its end tag found
    // by counting the tags of its name (markup alone, as plainSheetDataEnd makes sure).
    std::size_t elementEnd(std::string_view qname, std::size_t end, std::size_t limit) const {
        if (xml_[end - 2] == '/') return end;
        int depth = 1;
        std::size_t at = end;
        while (depth > 0) {
            at = xml_.find('<', at);
            if (at == std::string_view::npos || at >= limit) return limit;
            const std::size_t close = tagEnd(at, limit);
            const bool isEnd = xml_[at + 1] == '/';
            const std::size_t nameBegin = at + (isEnd ? 2 : 1);
            const std::string_view name = xml_.substr(nameBegin, qname.size());
            const char after = nameBegin + qname.size() < limit ? xml_[nameBegin + qname.size()] : '>';
            if (name == qname && (after == '>' || after == '/' || isXmlSpace(after))) {
                if (isEnd) --depth;
                else if (xml_[close - 2] != '/') ++depth;
            }
            at = close;
        }
        return at;
    }

    // The rows of sheetData [from, to): a row without marks, where no painted column
    // asks for cells of its own, is kept as it is without being parsed; the others are
    // walked tag by tag.
    // False when sheetData holds an element other than a row (walked over all the same).
    bool paintRows(std::size_t from, std::size_t to, const std::vector<std::string>& open) {
        bool rowsAlone = true;
        std::vector<std::string_view> around(open.begin(), open.end());
        const std::string_view doc = xml_.substr(0, to);
        std::size_t at = from;
        while (at < to) {
            const std::size_t begin = xml_.find('<', at);
            if (begin == std::string_view::npos || begin >= to) break;
            const std::size_t end = tagEnd(begin, to);
            if (xml_[begin + 1] == '/') {  // not in a well-formed part
                at = end;
                continue;
            }
            std::size_t nameEnd = begin + 1;
            while (nameEnd < end && !isXmlSpace(xml_[nameEnd]) && xml_[nameEnd] != '>' && xml_[nameEnd] != '/')
                ++nameEnd;
            const std::string_view qname = xml_.substr(begin + 1, nameEnd - begin - 1);
            const auto colon = qname.find(':');
            const std::string_view local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
            const std::size_t after = local == "row" ? rowEnd(qname, end, to) : elementEnd(qname, end, to);
            if (local == "row") {
                const std::string_view text = xml_.substr(begin, end - begin);
                const std::uint32_t row = rowNumberOf(text);
                if (columns_.empty() && !(row >= 1 && row <= kMaxRows && bandAt(row))) {
                    keepRow(begin, row);
                } else {
                    depth_ = sheetDataDepth_ + 1;
                    XmlTagScanner scan(doc.substr(0, after), begin, around);
                    XmlTag tag;
                    while (scan.next(tag)) {
                        if (tag.kind == XmlTag::End) {
                            --depth_;
                            atEnd(tag);
                            continue;
                        }
                        const int here = depth_;
                        if (tag.kind == XmlTag::Start) ++depth_;
                        atStart(tag, scan.text(tag), here);
                    }
                    depth_ = sheetDataDepth_ + 1;
                }
            } else {
                rowsAlone = false;
            }
            at = after;
        }
        return rowsAlone;
    }

    // The byte after a row whose start tag ends at `end`; rows hold no rows.
    std::size_t rowEnd(std::string_view qname, std::size_t end, std::size_t limit) const {
        if (xml_[end - 2] == '/') return end;
        const std::string close = "</" + std::string(qname);
        const std::string_view rows = xml_.substr(0, limit);
        for (std::size_t at = findIn(rows, close, end); at != std::string_view::npos; at = findIn(rows, close, at + 1)) {
            const std::size_t next = at + close.size();
            if (next < limit && (xml_[next] == '>' || isXmlSpace(xml_[next]))) return tagEnd(at, limit);
        }
        return limit;
    }

    // The row's number as startRow reads it.
    std::uint32_t rowNumberOf(std::string_view text) const {
        const auto raw = rawAttribute(text, "r");
        if (!raw) return rowNumber_ + 1;
        if (raw->find('&') != std::string_view::npos) {
            const auto r = unsignedNumber(attribute(text, "r"));
            return r ? *r : rowNumber_ + 1;
        }
        const auto r = unsignedNumber(std::string(*raw));
        return r ? *r : rowNumber_ + 1;
    }

    // What startRow does for a row that gains nothing: the rows before it it lacks.
    void keepRow(std::size_t begin, std::uint32_t row) {
        rowNumber_ = row;
        colNumber_ = 0;
        if (const std::string rows = newRows(rowNumber_); !rows.empty()) splice_.insert(begin, rows);
        nextNewRow_ = std::max<std::uint32_t>(nextNewRow_, rowNumber_ + 1);
    }

    // Keeps the depth and the open elements up to date for one tag, an end tag handed to
    // atEnd; gives the depth the tag stands at, none for an end tag.
    std::optional<int> follow(const XmlTag& tag, std::vector<std::string>& open) {
        if (tag.kind == XmlTag::End) {
            --depth_;
            if (!open.empty()) open.pop_back();
            atEnd(tag);
            return std::nullopt;
        }
        const int here = depth_;
        if (tag.kind == XmlTag::Start) {
            ++depth_;
            open.emplace_back(tag.qname);
        }
        return here;
    }

    void atEnd(const XmlTag& tag) {
        const std::string_view local = tag.local();
        if (sheetDataDepth_ >= 0 && depth_ == sheetDataDepth_ + 1 && local == "row" && inRow_) {
            if (const std::string cells = cellsBefore(rowNumber_, 0); !cells.empty()) splice_.insert(tag.begin, cells);
            inRow_ = false;
        } else if (depth_ == sheetDataDepth_ && local == "sheetData") {
            if (const std::string rows = newRows(0); !rows.empty()) splice_.insert(tag.begin, rows);
            sheetDataDepth_ = -2;  // done
        } else if (sheetDataDepth_ == -1 && depth_ == 1 && local == "cols") {
            colsSection_ = {colsBegin_, tag.end};
        }
    }

    void atStart(const XmlTag& tag, std::string_view text, int here) {
        const std::string_view local = tag.local();
        if (sheetDataDepth_ == -1 && local == "dimension" && here == 1) {
            dimension_ = tag;
            dimensionText_ = std::string(text);
        } else if (sheetDataDepth_ == -1 && local == "sheetFormatPr" && here == 1) {
            defaultColWidth_ = attribute(text, "defaultColWidth");
        } else if (sheetDataDepth_ == -1 && local == "cols" && here == 1) {
            colsBegin_ = tag.begin;
            colsPrefix_ = std::string(tag.prefix());
            if (tag.kind == XmlTag::Empty) colsSection_ = {tag.begin, tag.end};
        } else if (sheetDataDepth_ == -1 && local == "col" && here == 2) {
            readCol(tag, text);
        } else if (sheetDataDepth_ == -1 && local == "sheetData" && here == 1) {
            startSheetData(tag, text, here);
        } else if (sheetDataDepth_ >= 0 && here == sheetDataDepth_ + 1 && local == "row") {
            startRow(tag, text);
        } else if (sheetDataDepth_ >= 0 && inRow_ && here == sheetDataDepth_ + 2 && local == "c") {
            paintCell(tag, text);
        }
    }

    void readCol(const XmlTag& tag, std::string_view text) {
        const auto min = unsignedNumber(attribute(text, "min")), max = unsignedNumber(attribute(text, "max"));
        if (!min || !max || *min > *max) return;
        std::string element(text);
        if (tag.kind == XmlTag::Start) {
            // a col holds nothing; written back as an empty element
            element.pop_back();
            element += "/>";
        }
        cols_.push_back({*min, *max, unsignedNumber(attribute(text, "style")), std::move(element)});
    }

    void startSheetData(const XmlTag& tag, std::string_view text, int here) {
        prefix_ = std::string(tag.prefix());
        writeCols(tag.begin);
        if (tag.kind == XmlTag::Empty) {
            const std::string q = qualifiedName(prefix_, "sheetData");
            splice_.replace(tag.begin, tag.end, openTagOf(text) + ">" + newRows(0) + "</" + q + ">");
            sheetDataDepth_ = -2;
        } else {
            sheetDataDepth_ = here;
        }
    }

    void startRow(const XmlTag& tag, std::string_view text) {
        const auto r = unsignedNumber(attribute(text, "r"));
        rowNumber_ = r ? *r : rowNumber_ + 1;
        colNumber_ = 0;
        if (const std::string rows = newRows(rowNumber_); !rows.empty()) splice_.insert(tag.begin, rows);
        nextNewRow_ = std::max<std::uint32_t>(nextNewRow_, rowNumber_ + 1);
        rowStyle_ = truthy(attribute(text, "customFormat")) ? unsignedNumber(attribute(text, "s")) : std::nullopt;
        const Band* band = rowNumber_ >= 1 && rowNumber_ <= kMaxRows ? bandAt(rowNumber_) : nullptr;
        rowRuns_ = band ? &band->runs : nullptr;
        runAt_ = 0;
        RowPlan plan = planFor(band, rowStyle_);
        std::string rowTag(text);
        if (plan.rowFormat) {
            rowTag = setAttribute(setAttribute(rowTag, "s", std::to_string(indexOf_(*plan.rowFormat))),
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
            const std::string cells = cellsBefore(rowNumber_, 0);
            if (!cells.empty()) rowTag = openTagOf(rowTag) + ">" + cells + "</" + qualifiedName(tag.prefix(), "row") + ">";
        } else {
            inRow_ = true;
        }
        if (rowTag != text) splice_.replace(tag.begin, tag.end, rowTag);
    }

    void paintCell(const XmlTag& tag, std::string_view text) {
        const auto ref = attribute(text, "r");
        const auto [refRow, refCol] = ref ? parseReference(*ref) : std::pair<std::uint32_t, std::uint32_t>{0, 0};
        colNumber_ = refCol ? refCol : colNumber_ + 1;
        if (const std::string cells = cellsBefore(rowNumber_, colNumber_); !cells.empty()) splice_.insert(tag.begin, cells);
        pendingCol_ = std::max(pendingCol_, colNumber_ + 1);
        if (const auto color = markAt(colNumber_)) {
            const std::uint32_t base = unsignedNumber(attribute(text, "s")).value_or(0);
            splice_.replace(tag.begin, tag.end, setAttribute(text, "s", std::to_string(indexOf_({base, *color}))));
        }
    }

    // The mark of a cell of the current row: its band's runs walked along with the cells,
    // from the start again should a cell come before the one before it.
    std::optional<Rgb> markAt(std::uint32_t col) {
        if (!rowRuns_) return std::nullopt;
        const std::vector<PaintRect>& runs = *rowRuns_;
        if (runAt_ > 0 && runAt_ <= runs.size() && col <= runs[runAt_ - 1].lastCol) runAt_ = 0;
        while (runAt_ < runs.size() && runs[runAt_].lastCol < col) ++runAt_;
        if (runAt_ < runs.size() && runs[runAt_].firstCol <= col) return runs[runAt_].color;
        return std::nullopt;
    }

    // The used range a reader may size its grid by takes in the cells added.
    void widenDimension() {
        if (const auto text = widenedDimension()) splice_.replace(dimension_->begin, dimension_->end, *text);
    }

    std::optional<std::string> widenedDimension() const {
        if (!dimension_ || addedLastRow_ == 0) return std::nullopt;
        const auto ref = attribute(dimensionText_, "ref");
        if (!ref) return std::nullopt;
        const auto colon = ref->find(':');
        auto [r1, c1] = parseReference(ref->substr(0, colon));
        auto [r2, c2] = colon == std::string::npos ? std::pair(r1, c1) : parseReference(ref->substr(colon + 1));
        if (!(r1 && c1 && r2 && c2 && (addedLastRow_ > r2 || addedLastCol_ > c2))) return std::nullopt;
        r2 = std::max(r2, addedLastRow_);
        c2 = std::max(c2, std::max(addedLastCol_, c1));
        return setAttribute(dimensionText_, "ref", cellReference(r1, c1) + ":" + cellReference(r2, c2));
    }

    // An empty-element tag's text as a start tag without its '>'.
    static std::string openTagOf(std::string_view emptyTag) {
        std::string open(emptyTag.substr(0, emptyTag.size() - 2));
        while (!open.empty() && (open.back() == ' ' || open.back() == '\t')) open.pop_back();
        return open;
    }

    const Band* bandAt(std::uint32_t row) const {
        auto it = std::upper_bound(bands_.begin(), bands_.end(), row,
                                   [](std::uint32_t r, const Band& b) { return r < b.firstRow; });
        if (it == bands_.begin()) return nullptr;
        --it;
        return row <= it->lastRow ? &*it : nullptr;
    }

    std::uint32_t colStyle(std::uint32_t col) const {
        for (auto it = cols_.rbegin(); it != cols_.rend(); ++it)
            if (col >= it->min && col <= it->max) return it->style.value_or(0);
        return 0;
    }

    RowPlan planFor(const Band* band, std::optional<std::uint32_t> style) const {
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
        Ranges cells = withoutPainted(runs, columns_);
        if (whole && !cells.empty()) {
            plan.rowFormat = PaintedFormat{0, whole->color};
            // A row style stands for the empty cells of the row, not for those of a styled column.
            for (const auto& c : cols_)
                if (c.style.value_or(0) != 0) plan.cells.push_back({c.min, c.max, whole->color});
            sortByColumn(plan.cells);
            return plan;
        }
        const Ranges unpainted = unpaintedIn(columns_, runs);
        cells.insert(cells.end(), unpainted.begin(), unpainted.end());
        sortByColumn(cells);
        plan.cells = std::move(cells);
        return plan;
    }

    void startCells(std::vector<AddedRange> ranges) {
        pending_ = std::move(ranges);
        pendingRange_ = 0;
        pendingCol_ = 0;
    }

    // The cells of the current row still to be added before column `before` (0: all).
    std::string cellsBefore(std::uint32_t row, std::uint32_t before) {
        std::string out;
        while (pendingRange_ < pending_.size()) {
            const AddedRange& range = pending_[pendingRange_];
            const std::uint32_t col = std::max(pendingCol_, range.first);
            if (col > range.last) {
                ++pendingRange_;
                continue;
            }
            if (before != 0 && col >= before) break;
            addedLastRow_ = std::max(addedLastRow_, row);
            addedLastCol_ = std::max(addedLastCol_, col);
            const std::uint32_t base = rowStyle_ ? *rowStyle_ : colStyle(col);
            SORONEA_GCC_FALSE_POSITIVE_BEGIN
            const std::uint32_t s = range.color ? indexOf_({base, *range.color}) : base;
            out += "<" + qualifiedName(prefix_, "c") + " r=\"" + cellReference(row, col) + "\" s=\"" +
                   std::to_string(s) + "\"/>";
            SORONEA_GCC_FALSE_POSITIVE_END
            pendingCol_ = col + 1;
        }
        return out;
    }

    // A row the part lacks, when its marks need one.
    std::string newRow(std::uint32_t row, RowPlan plan) {
        rowStyle_.reset();
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        std::string out = "<" + qualifiedName(prefix_, "row") + " r=\"" + std::to_string(row) + "\"";
        SORONEA_GCC_FALSE_POSITIVE_END
        if (plan.rowFormat) {
            out += " s=\"" + std::to_string(indexOf_(*plan.rowFormat)) + "\" customFormat=\"1\"";
            addedLastRow_ = std::max(addedLastRow_, row);
        }
        startCells(std::move(plan.cells));
        const std::string cells = cellsBefore(row, 0);
        if (cells.empty()) return out + "/>";
        return out + ">" + cells + "</" + qualifiedName(prefix_, "row") + ">";
    }

    // New rows for the marks before row `before` (0: all that are left), and for the rows
    // without marks that painted column styles would paint.
    std::string newRows(std::uint32_t before) {
        std::string out;
        const std::uint64_t end = before == 0 ? std::uint64_t(kMaxRows) + 1 : before;
        auto it = std::lower_bound(bands_.begin(), bands_.end(), nextNewRow_,
                                   [](const Band& b, std::uint32_t r) { return b.lastRow < r; });
        std::uint64_t row = nextNewRow_;
        while (row < end) {
            const bool inBand = it != bands_.end() && it->firstRow <= row;
            const std::uint64_t last = std::min<std::uint64_t>(
                inBand ? it->lastRow : (it != bands_.end() ? it->firstRow - 1 : kMaxRows), end - 1);
            auto& plan = inBand ? newRowPlans_[static_cast<std::size_t>(it - bands_.begin())] : unmarkedRowPlan_;
            if (!plan) plan = planFor(inBand ? &*it : nullptr, std::nullopt);
            // the column styles stand for such rows
            if (plan->rowFormat || !plan->cells.empty())
                for (std::uint64_t r = row; r <= last; ++r) out += newRow(static_cast<std::uint32_t>(r), *plan);
            if (inBand && last == it->lastRow) ++it;
            row = last + 1;
        }
        if (end > nextNewRow_) nextNewRow_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, kMaxRows + 1ull));
        return out;
    }

    // The columns with their painted column styles, each original element split where a
    // painted range starts or ends.
    std::string paintedCols() const {
        std::vector<std::uint64_t> cuts;
        for (const auto& run : columns_) {
            cuts.push_back(run.first);
            cuts.push_back(std::uint64_t(run.last) + 1);
        }
        const std::string width = defaultColWidth_.value_or("9.140625");
        std::vector<std::pair<std::uint32_t, std::string>> out;  // by first column
        auto piece = [&](const ColElement* e, std::uint32_t min, std::uint32_t max) {
            SORONEA_GCC_FALSE_POSITIVE_BEGIN
            std::string text = e ? e->text : "<" + qualifiedName(colsPrefix_, "col") + " width=\"" + width + "\"/>";
            SORONEA_GCC_FALSE_POSITIVE_END
            text = setAttribute(setAttribute(text, "min", std::to_string(min)), "max", std::to_string(max));
            if (const auto color = colorIn(columns_, min))
                text = setAttribute(text, "style", std::to_string(indexOf_({e ? e->style.value_or(0) : 0, *color})));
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
        for (const auto& e : cols_) split(&e, e.min, e.max);
        // Painted columns no element describes get one of their own.
        for (const auto& run : columns_) {
            std::uint32_t col = run.first;
            while (col <= run.last) {
                const auto covering = std::find_if(cols_.begin(), cols_.end(),
                                                   [&](const ColElement& e) { return col >= e.min && col <= e.max; });
                if (covering != cols_.end()) {
                    if (covering->max >= run.last) break;
                    col = covering->max + 1;
                    continue;
                }
                std::uint32_t last = run.last;
                for (const auto& e : cols_)
                    if (e.min > col && e.min <= last) last = e.min - 1;
                split(nullptr, col, last);
                col = last + 1;
            }
        }
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string text;
        for (const auto& [first, element] : out) text += element;
        return text;
    }

    void writeCols(std::size_t beforeSheetData) {
        if (columns_.empty()) return;
        const std::string name = qualifiedName(colsSection_ ? colsPrefix_ : prefix_, "cols");
        if (!colsSection_) colsPrefix_ = prefix_;
        const std::string text = "<" + name + ">" + paintedCols() + "</" + name + ">";
        if (colsSection_)
            splice_.replace(colsSection_->first, colsSection_->second, text);
        else
            splice_.insert(beforeSheetData, text);
    }

    std::string_view xml_;  // the part, or in stream() the window of it being painted
    const PaintMarks& marks_;
    const PaintedFormatIndex& indexOf_;
    const std::vector<Band> bands_;
    const Ranges columns_;
    std::vector<std::optional<RowPlan>> newRowPlans_;  // of each band's rows the part lacks, made once a band
    std::optional<RowPlan> unmarkedRowPlan_;           // of the rows no band holds
    Splice splice_;

    int depth_ = 0;
    int sheetDataDepth_ = -1;  // -2 once it is done
    std::string prefix_;
    std::vector<ColElement> cols_;
    std::optional<std::pair<std::size_t, std::size_t>> colsSection_;  // the bytes of <cols>...</cols>
    std::size_t colsBegin_ = 0;
    std::string colsPrefix_;
    std::optional<std::string> defaultColWidth_;
    std::optional<XmlTag> dimension_;
    std::string dimensionText_;
    std::uint32_t addedLastRow_ = 0, addedLastCol_ = 0;

    std::uint32_t rowNumber_ = 0, colNumber_ = 0;
    const std::vector<PaintRect>* rowRuns_ = nullptr;  // the marks of the current row, by column
    std::size_t runAt_ = 0;                            // the first of them not left of the last cell
    std::uint32_t nextNewRow_ = 1;  // rows before it were written or considered
    std::optional<std::uint32_t> rowStyle_;
    bool inRow_ = false;
    // The cells of the current row still to be added: a range index and the next column.
    std::vector<AddedRange> pending_;
    std::size_t pendingRange_ = 0;
    std::uint32_t pendingCol_ = 0;
};

}  // namespace

bool paintSheetStream(const SheetFeed& feed, const Sheet& sheet, const PaintedFormatIndex& indexOf,
                      const SheetSink& sink) {
    return SheetPartPainter({}, sheet, indexOf).stream(feed, sink);
}

Splice paintSheetEdits(std::string_view xml, const Sheet& sheet, const PaintedFormatIndex& indexOf) {
    return SheetPartPainter(xml, sheet, indexOf).run();
}

std::string paintSheetPart(std::string_view xml, const Sheet& sheet, const PaintedFormatIndex& indexOf) {
    return paintSheetEdits(xml, sheet, indexOf).apply(xml);
}

}  // namespace soronea::excel::writer
