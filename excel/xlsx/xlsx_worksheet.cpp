#include "excel/xlsx/xlsx_worksheet.h"

#include <algorithm>
#include <future>
#include <optional>
#include <utility>

#include "excel/cell_reference.h"
#include "excel/open_error.h"
#include "excel/serial_date.h"
#include "excel/value.h"
#include "excel/xlsx/background_task.h"
#include "excel/xlsx/xlsx_rich_text.h"
#include "excel/xlsx/xlsx_text.h"
#include "excel/xml/xml_reader.h"

namespace soronea::excel::xlsx {
namespace {

using Event = xml::XmlReader::Event;

// The error values a cell can hold, with the numbers the automation interface gives
// them: the classic ones, then those that dynamic arrays and data types brought.
std::int32_t errorCode(std::string_view text) {
    if (const auto code = errorCodeFromText(text)) return code;
    static constexpr std::pair<std::string_view, std::int32_t> kLater[] = {
        {"#SPILL!", 2045}, {"#CONNECT!", 2046}, {"#BLOCKED!", 2047},
        {"#UNKNOWN!", 2048}, {"#FIELD!", 2049}, {"#CALC!", 2050},
    };
    for (const auto& [name, code] : kLater)
        if (name == text) return code;
    return 0;
}

std::string refText(const Cell& cell) { return cellReference(cell.row, cell.col); }

class SheetParser {
public:
    SheetParser(xml::XmlReader reader, std::size_t xmlSize, const std::string& part, SheetContext& ctx, SheetBuilder& sheet)
        : r_(std::move(reader)), part_(part), ctx_(ctx), b_(sheet), sheet_(sheet.sheet()), xmlSize_(xmlSize) {}

    // Reads to the end of the part (or of its first half) and, unless told not to,
    // finishes the sheet.
    void run(bool finish = true) {
        for (auto e = r_.next(); e != Event::Eof; e = r_.next()) {
            if (e == Event::End && r_.depth() == 1) inSheetData_ = false;
            if (e != Event::Start) continue;
            const auto depth = r_.depth();
            const auto n = r_.name();
            if (depth == 1) continue;
            if (depth == 2) {
                if (n == "sheetData") {
                    inSheetData_ = !r_.selfClosing();
                    continue;
                }
                if (n == "cols" || n == "mergeCells") continue;
                if (n == "sheetFormatPr") readFormatPr();
                else if (n == "dimension") reserveFor(r_.raw("ref"));
                if (!r_.selfClosing()) r_.skipElement();
                continue;
            }
            if (depth == 3 && n == "row") {
                startRow();
            } else if (depth == 3 && n == "col") {
                readCol();
            } else if (depth == 3 && n == "mergeCell") {
                readMerge(r_.raw("ref"));
            } else if (depth == 4 && n == "c") {
                readCell();
                continue;  // readCell consumed the element
            } else if (depth >= 3 && !r_.selfClosing()) {
                r_.skipElement();
            }
        }
        if (finish) b_.finish();
    }

    // After run() over a first half: it ended inside <sheetData>, at the depth of rows.
    bool endedInSheetData() const { return inSheetData_ && r_.depth() == 2; }

private:
    [[noreturn]] void corrupt(const std::string& what) const {
        throw OpenError(OpenFailure::Corrupt, ctx_.path, part_ + ": " + what);
    }

    // The dimension is only a hint for the allocation, bounded by what the part can hold.
    void reserveFor(std::string_view ref) {
        const auto colon = ref.find(':');
        std::uint32_t r1, c1, r2, c2;
        if (colon == std::string_view::npos || !parseCellRef(ref.substr(0, colon), r1, c1) ||
            !parseCellRef(ref.substr(colon + 1), r2, c2) || r2 < r1 || c2 < c1)
            return;
        const std::uint64_t area = std::uint64_t(r2 - r1 + 1) * (c2 - c1 + 1);
        sheet_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(area, xmlSize_ / 16)));
    }

    // A merged area the part cannot place is left out: the cells are there all the same.
    void readMerge(std::string_view ref) {
        const auto colon = ref.find(':');
        std::uint32_t r1, c1, r2, c2;
        if (colon == std::string_view::npos || !parseCellRef(ref.substr(0, colon), r1, c1) ||
            !parseCellRef(ref.substr(colon + 1), r2, c2) || r2 < r1 || c2 < c1 || r2 > kMaxRows || c2 > kMaxCols)
            return;
        sheet_.merged.push_back({r1, r2, c1, c2});
    }

    void readFormatPr() {
        if (const auto w = parseNumber(r_.raw("defaultColWidth"))) sheet_.defaultColWidth = *w;
        if (const auto h = parseNumber(r_.raw("defaultRowHeight"))) sheet_.defaultRowHeight = *h;
    }

    void readCol() {
        const auto first = parseIndex(r_.raw("min"));
        const auto last = parseIndex(r_.raw("max"));
        if (!first || !last || *first < 1 || *last < *first) return;  // a malformed run shows nothing
        b_.requireCol(*first);
        ColInfo info;
        info.first = *first;
        info.last = *last;  // writers commonly close the last run at 16384 or beyond
        if (r_.has("style")) info.format = parseIndex(r_.raw("style"));
        if (const auto w = parseNumber(r_.raw("width"))) info.width = *w;
        if (info.format || info.width) b_.addCols(info);
    }

    void startRow() {
        std::uint32_t row = nextRow_;
        if (r_.has("r")) {
            const auto v = parseIndex(r_.raw("r"));
            if (!v) corrupt("bad row number \"" + std::string(r_.raw("r")) + "\"");
            row = *v;
        }
        b_.requireRow(row);
        row_ = row;
        nextRow_ = row + 1;
        nextCol_ = 1;
        RowInfo info;
        info.row = row;
        if (xmlTrue(r_.raw("customFormat")))
            if (const auto s = parseIndex(r_.raw("s"))) info.format = *s;
        if (const auto h = parseNumber(r_.raw("ht"))) info.height = *h;
        if (info.format || info.height) b_.addRow(info);
    }

    void readCell() {
        Cell cell;
        std::uint32_t row = row_, col = nextCol_;
        if (row == 0) corrupt("cell outside a row");
        std::string_view ref, style, type;
        r_.forEachAttribute([&](std::string_view name, std::string_view value) {
            if (name.size() != 1) return;
            if (name[0] == 'r') ref = value;
            else if (name[0] == 's') style = value;
            else if (name[0] == 't') type = value;
        });
        if (!ref.empty()) {
            if (!parseCellRef(ref, row, col)) corrupt("bad cell reference \"" + std::string(ref) + "\"");
        }
        b_.requirePlace(row, col);
        nextCol_ = col + 1;
        cell.row = row;
        cell.col = col;
        cell.format = style.empty() ? 0 : parseIndex(style).value_or(0);

        bool hasValue = false;
        bool hasInline = false;
        value_ = {};
        std::string_view leaf;
        if (!r_.selfClosing() && r_.leafText("v", leaf)) {
            value_ = leaf;  // a view into the part, which outlives the cell
            hasValue = true;
        }
        if (!r_.selfClosing()) {
            const auto depth = r_.depth();
            for (auto e = r_.next(); !(e == Event::End && r_.depth() < depth); e = r_.next()) {
                if (e != Event::Start) continue;
                const auto n = r_.name();
                if (n == "v") {
                    valueBuf_.assign(r_.elementText());
                    value_ = valueBuf_;
                    hasValue = true;
                } else if (n == "is") {
                    readRichText(r_, text_, runs_);
                    hasInline = true;
                } else if (!r_.selfClosing()) {
                    r_.skipElement();  // <f>, <extLst>
                }
            }
        } else {
            r_.next();  // the End of <c/>
        }

        if (type.empty() || type == "n") {
            if (hasValue && !value_.empty()) setNumber(cell);
        } else if (type == "s") {
            if (hasValue && !value_.empty()) {
                const auto index = parseIndex(value_);
                if (!index || *index >= kOwnText) corrupt("cell " + refText(cell) + ": no shared string " + std::string(value_));
                cell.kind = ValueKind::Text;
                cell.string = *index;
            }
        } else if (type == "inlineStr") {
            if (hasInline) {
                cell.kind = ValueKind::Text;
                checkLength(cell, text_);
                cell.string = kOwnText | (runs_.empty() ? ctx_.texts.add(text_) : ctx_.texts.addRich(text_, runs_));
            } else if (hasValue) {
                setText(cell);
            }
        } else if (type == "str") {
            if (hasValue) setText(cell);
        } else if (type == "b") {
            if (hasValue && !value_.empty()) {
                const auto v = parseNumber(value_);
                cell.kind = ValueKind::Boolean;
                cell.number = (v ? *v != 0 : xmlTrue(value_)) ? 1 : 0;
            }
        } else if (type == "e") {
            if (hasValue && !value_.empty()) {
                std::string_view t = value_;
                while (!t.empty() && (t.back() == ' ' || t.back() == '\n')) t.remove_suffix(1);
                if (const auto code = errorCode(t)) {
                    cell.kind = ValueKind::Error;
                    cell.error = code;
                } else {
                    setText(cell);  // an error name this build does not know shows as written
                }
            }
        } else if (type == "d") {
            if (hasValue && !value_.empty()) {
                if (const auto serial = parseIsoDate(value_)) {
                    cell.kind = ValueKind::Date;
                    cell.number = *serial;
                } else {
                    corrupt("cell " + refText(cell) + ": bad date \"" + std::string(value_) + "\"");
                }
            }
        } else {
            corrupt("cell " + refText(cell) + ": unknown cell type \"" + std::string(type) + "\"");
        }
        add(cell);
    }

    void setNumber(Cell& cell) {
        const auto v = parseNumber(value_);
        if (!v) corrupt("cell " + refText(cell) + ": bad number \"" + std::string(value_) + "\"");
        if (ctx_.styles.format(cell.format).isDate) {
            if (const auto serial = dateSerial(*v, ctx_.date1904)) {
                cell.kind = ValueKind::Date;
                cell.number = *serial;
                return;
            }
        }
        cell.kind = ValueKind::Number;  // also outside the dates a date value can hold
        cell.number = *v;
    }

    void setText(Cell& cell) {
        cell.kind = ValueKind::Text;
        const std::string_view text = decodeEscapes(value_, escapeBuf_);
        checkLength(cell, text);
        cell.string = kOwnText | ctx_.texts.add(text);
    }

    void checkLength(const Cell& cell, std::string_view text) const { b_.requireText(text.size(), cell.row, cell.col); }

    // The place was checked as the cell was read.
    void add(const Cell& cell) {
        b_.take(1);
        b_.addTaken(cell);
    }

    xml::XmlReader r_;
    const std::string& part_;
    SheetContext& ctx_;
    SheetBuilder& b_;
    Sheet& sheet_;
    std::size_t xmlSize_;
    std::uint32_t row_ = 0, nextRow_ = 1, nextCol_ = 1;
    bool inSheetData_ = false;
    std::string_view value_;
    std::string valueBuf_, text_, escapeBuf_;
    std::vector<RunFont> runs_;
};

}  // namespace

void resolveTexts(Sheet& sheet, const std::vector<std::uint32_t>& sharedStrings, std::uint32_t sharedBase,
                  std::uint32_t ownBase, const std::string& path, const std::string& part) {
    for (Cell& cell : sheet.cellsForUpdate()) {
        if (cell.kind != ValueKind::Text) continue;
        if (cell.string & kOwnText) {
            cell.string = ownBase + (cell.string & ~kOwnText);
        } else if (cell.string < sharedStrings.size()) {
            cell.string = sharedBase + sharedStrings[cell.string];
        } else {
            throw OpenError(OpenFailure::Corrupt, path,
                            part + ": cell " + refText(cell) + ": no shared string " + std::to_string(cell.string));
        }
    }
}

namespace {

bool nameChar(char c) { return c != ' ' && c != '>' && c != '/' && c != '\t' && c != '\n' && c != '\r'; }

// Where a sheet part can be cut in two: the qualified names of the root and of
// <sheetData>, and the start of a <row> near the middle that carries its own number (so
// the second half needs nothing from the first). Nothing when the part has another shape.
struct Split {
    std::string_view root, sheetData;
    std::size_t at = 0;
};

std::optional<Split> findSplit(std::string_view xml) {
    Split s;
    std::size_t p = 0;
    for (;;) {  // the root: the first start tag after the prolog
        p = xml.find('<', p);
        if (p == std::string_view::npos || p + 1 >= xml.size()) return std::nullopt;
        if (xml[p + 1] == '?') {
            p = xml.find("?>", p);
        } else if (xml.compare(p, 4, "<!--") == 0) {
            p = xml.find("-->", p);
        } else if (xml[p + 1] == '!') {
            return std::nullopt;
        } else {
            break;
        }
        if (p == std::string_view::npos) return std::nullopt;
    }
    std::size_t e = p + 1;
    while (e < xml.size() && nameChar(xml[e])) ++e;
    s.root = xml.substr(p + 1, e - p - 1);
    const auto rootColon = s.root.rfind(':');
    const std::string prefix(rootColon == std::string_view::npos ? std::string_view() : s.root.substr(0, rootColon + 1));
    const std::string dataTag = "<" + prefix + "sheetData";
    const auto data = xml.find(dataTag, e);
    if (data == std::string_view::npos || data + dataTag.size() >= xml.size() || xml[data + dataTag.size()] != '>')
        return std::nullopt;
    s.sheetData = xml.substr(data + 1, dataTag.size() - 1);
    const std::string rowTag = "<" + prefix + "row ";
    const std::size_t from = data + (xml.size() - data) / 2;
    const auto row = xml.find(rowTag, from);
    if (row == std::string_view::npos) return std::nullopt;
    const auto close = xml.find('>', row);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view tag = xml.substr(row, close - row);
    if (tag.find(" r=\"") == std::string_view::npos && tag.find(" r='") == std::string_view::npos) return std::nullopt;
    s.at = row;
    return s;
}

// Both halves at once; false when the halves do not fit together (the caller then reads
// the part whole, which also gives the authoritative error for a broken part).
bool readHalves(std::string& xml, const Split& split, const std::string& part, SheetContext& ctx, Sheet& sheet) {
    Sheet tail;
    StringPool tailTexts;
    WorkbookCells tailCells{0, ctx.workbookCells ? ctx.workbookCells->watch : nullptr};
    SheetContext tailCtx{ctx.path, tailTexts, ctx.styles, ctx.date1904, &tailCells, ctx.splitFrom};
    auto second = backgroundTask([&] {
        SheetBuilder b(tail, ctx.path, part, &tailCells);
        SheetParser p(xml::XmlReader(xml, ctx.path, part, split.at, {split.root, split.sheetData}), xml.size(), part,
                      tailCtx, b);
        p.run(false);
        return b.cells();
    });
    const std::uint64_t before = ctx.workbookCells ? ctx.workbookCells->count : 0;
    bool fits = true;
    SheetBuilder head(sheet, ctx.path, part, ctx.workbookCells);
    try {
        xml::XmlReader reader(std::string_view(xml).substr(0, split.at), ctx.path, part);
        reader.allowOpenEnd(2);  // inside the root and <sheetData>
        SheetParser p(std::move(reader), xml.size(), part, ctx, head);
        p.run(false);
        fits = p.endedInSheetData();
    } catch (const OpenError&) {
        fits = false;
    }
    std::uint64_t secondCells = 0;
    try {
        secondCells = second.get();
    } catch (const OpenError&) {
        fits = false;
    }
    if (!fits) {
        if (ctx.workbookCells) ctx.workbookCells->count = before;
        return false;
    }
    head.adopt(secondCells);

    std::string().swap(xml);  // nothing read points into it: its memory serves the merge
    const auto offset = static_cast<std::uint32_t>(ctx.texts.size());
    for (std::uint32_t k = 0; k < tailTexts.size(); ++k) {
        if (const auto* runs = tailTexts.runs(k)) ctx.texts.addRich(tailTexts.get(k), *runs);
        else ctx.texts.add(tailTexts.get(k));
    }
    for (Cell cell : tail.cellsForUpdate()) {
        if (cell.kind == ValueKind::Text && (cell.string & kOwnText))
            cell.string = kOwnText | ((cell.string & ~kOwnText) + offset);
        head.addTaken(cell);
    }
    for (const auto& r : tail.rows()) sheet.addRow(r);
    for (const auto& c : tail.cols()) sheet.addCols(c);
    sheet.merged.insert(sheet.merged.end(), tail.merged.begin(), tail.merged.end());
    if (tail.defaultColWidth) sheet.defaultColWidth = tail.defaultColWidth;
    if (tail.defaultRowHeight) sheet.defaultRowHeight = tail.defaultRowHeight;
    sheet.finish();
    return true;
}

}  // namespace

void readWorksheet(std::string xml, const std::string& part, SheetContext& context, Sheet& sheet) {
    if (xml.size() >= context.splitFrom) {
        if (const auto split = findSplit(xml)) {
            if (readHalves(xml, *split, part, context, sheet)) return;
            // Start again from nothing: what the first half added is dropped.
            Sheet fresh;
            fresh.name = std::move(sheet.name);
            fresh.kind = sheet.kind;
            fresh.hidden = sheet.hidden;
            sheet = std::move(fresh);
        }
    }
    SheetBuilder builder(sheet, context.path, part, context.workbookCells);
    SheetParser(xml::XmlReader(xml, context.path, part), xml.size(), part, context, builder).run();
}

}  // namespace soronea::excel::xlsx
