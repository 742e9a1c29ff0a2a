#include "excel/xlsx/xlsx_worksheet.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "excel/cell_reference.h"
#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/serial_date.h"
#include "excel/value.h"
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
    SheetParser(xml::XmlReader reader, std::uint64_t xmlSize, const std::string& part, SheetContext& ctx,
                SheetBuilder& sheet, bool* contentSeen = nullptr)
        : r_(std::move(reader)), part_(part), ctx_(ctx), b_(sheet), sheet_(sheet.sheet()), xmlSize_(xmlSize),
          contentSeen_(contentSeen ? contentSeen : &ownContentSeen_) {}

    // Reads to the end of the part and finishes the sheet.
    void run() {
        for (auto e = r_.next(); e != Event::Eof; e = r_.next()) {
            if (e != Event::Start) continue;
            const auto depth = r_.depth();
            const auto n = r_.name();
            if (depth == 1) continue;
            if (depth == 2) {
                if (n == "sheetData" || n == "cols" || n == "mergeCells") continue;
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
        b_.finish();
    }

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
        sheet_.reserve(static_cast<std::size_t>(std::min({area, xmlSize_ / 16, limits::kMaxCellsPerSheet})));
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
        if (info.format || info.width) {
            b_.addCols(info);
            *contentSeen_ = true;
        }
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
        if (info.format || info.height) {
            b_.addRow(info);
            *contentSeen_ = true;
        }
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
        typeBuf_.assign(type);  // the window may move on before the type is needed
        type = typeBuf_;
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
            // Copied: the window of a part read as it inflates moves on before the cell ends.
            valueBuf_.assign(leaf);
            value_ = valueBuf_;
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
        *contentSeen_ = true;
    }

    xml::XmlReader r_;
    const std::string& part_;
    SheetContext& ctx_;
    SheetBuilder& b_;
    Sheet& sheet_;
    std::uint64_t xmlSize_;
    bool ownContentSeen_ = false;
    bool* contentSeen_;  // anything kept yet: a cell, a row or column format
    std::uint32_t row_ = 0, nextRow_ = 1, nextCol_ = 1;
    std::string_view value_;
    std::string valueBuf_, typeBuf_, text_, escapeBuf_;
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

void readWorksheet(std::string_view xml, const std::string& part, SheetContext& context, Sheet& sheet) {
    SheetBuilder builder(sheet, context.path, part, context.workbookCells);
    SheetParser(xml::XmlReader(xml, context.path, part), xml.size(), part, context, builder).run();
}

void readWorksheet(xml::XmlReader::Feed feed, std::uint64_t statedSize, const std::string& part,
                   SheetContext& context, Sheet& sheet) {
    bool contentSeen = false;
    std::uint64_t fed = 0;
    auto bounded = [&, feed = std::move(feed)](char* out, std::size_t n) {
        const std::size_t got = feed(out, n);
        fed += got;
        if (!contentSeen && fed > limits::kMaxBytesBeforeContent)
            throw OpenError(OpenFailure::TooLarge, context.path,
                            part + ": nothing in the first " + std::to_string(limits::kMaxBytesBeforeContent) + " bytes");
        return got;
    };
    SheetBuilder builder(sheet, context.path, part, context.workbookCells);
    SheetParser(xml::XmlReader(std::move(bounded), context.path, part, xml::BadReference::Refuse), statedSize, part,
                context, builder, &contentSeen)
        .run();
}

}  // namespace soronea::excel::xlsx
