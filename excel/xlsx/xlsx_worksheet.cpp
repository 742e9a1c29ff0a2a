#include "excel/xlsx/xlsx_worksheet.h"

#include <algorithm>
#include <memory>
#include <future>
#include <cstring>
#include <deque>
#include <optional>
#include <unordered_map>
#include <utility>

#include "excel/cell_reference.h"
#include "excel/formula_text.h"
#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/repeated_texts.h"
#include "excel/serial_date.h"
#include "excel/value.h"
#include "excel/xlsx/background_task.h"
#include "excel/xlsx/xlsx_cell_scan.h"
#include "excel/xlsx/xlsx_rich_text.h"
#include "excel/ooxml/xlsx_text.h"
#include "excel/xml/fed_part.h"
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

std::string refText(const Cell& cell) { return cellReference(cell.row(), cell.col()); }
std::string refText(const CellEntry& cell) { return cellReference(cell.row, cell.col); }

[[noreturn]] void nothingInFirstBytes(const SheetContext& ctx, const std::string& part) {
    throw OpenError(OpenFailure::TooLarge, ctx.path,
                    part + ": nothing in the first " + std::to_string(limits::kMaxBytesBeforeContent) + " bytes");
}

class SheetParser {
public:
    SheetParser(xml::XmlReader reader, std::uint64_t xmlSize, const std::string& part, SheetContext& ctx,
                SheetBuilder& sheet, bool* contentSeen = nullptr)
        : r_(std::move(reader)), part_(part), ctx_(ctx), b_(sheet), sheet_(sheet.sheet()), xmlSize_(xmlSize),
          contentSeen_(contentSeen ? contentSeen : &ownContentSeen_), texts_(ctx.texts) {}

    // Reads to the end of the part (or of a piece of it) and, unless told not to,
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
                if (!r_.selfClosing()) readPlainCells();
            } else if (depth == 3 && n == "col") {
                readCol();
            } else if (depth == 3 && n == "mergeCell") {
                readMerge(r_.raw("ref"));
            } else if (depth == 4 && n == "c") {
                readCell();
                if (r_.depth() == 3) readPlainCells();
                continue;  // readCell consumed the element
            } else if (depth >= 3 && !r_.selfClosing()) {
                r_.skipElement();
            }
        }
        if (finish) {
            settleUnresolved();
            b_.finish();
        }
    }

    // After run() over a piece that is not the last: it ended inside <sheetData>, at the
    // depth of rows, as the next piece takes it up.
    bool endedInSheetData() const { return inSheetData_ && r_.depth() == 2; }
    // A piece that starts at a row: it is inside <sheetData> from its first byte.
    void startInSheetData() { inSheetData_ = true; }
    // Where in the part (or piece) its first content ended, 0 before it.
    std::uint64_t contentEnd() const { return contentEnd_; }
    // The first content must end within this many bytes of the part (0: anywhere).
    void boundContent(std::uint64_t bytes) { contentBound_ = bytes; }
    // The cells the part's <dimension> announces, 0 without one.
    std::uint64_t dimensionCells() const { return dimensionCells_; }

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
        dimensionCells_ = area;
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
            sawContent();
        }
        if (xmlTrue(r_.raw("hidden"))) {
            b_.hideCols(info.first, info.last);
            sawContent();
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
        expected_.startRow(row);
        const std::string_view q = r_.qualifiedName();
        rowPrefix_.assign(q.substr(0, q.size() - r_.name().size()));
        nextRow_ = row + 1;
        nextCol_ = 1;
        RowInfo info;
        info.row = row;
        if (xmlTrue(r_.raw("customFormat")))
            if (const auto s = parseIndex(r_.raw("s"))) info.format = *s;
        if (const auto h = parseNumber(r_.raw("ht"))) info.height = *h;
        if (info.format || info.height) {
            b_.addRow(info);
            sawContent();
        }
        if (xmlTrue(r_.raw("hidden"))) {
            b_.hideRows(row, row);
            sawContent();
        }
    }

    void readCell() {
        CellEntry cell;
        std::uint32_t row = row_, col = nextCol_;
        if (row == 0) corrupt("cell outside a row");
        std::string_view ref, style, type;
        spills_ = false;
        r_.forEachAttribute([&](std::string_view name, std::string_view value) {
            if (name == "cm") spills_ = true;  // cell metadata: the dynamic array a newer suite writes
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
        formula_.present = false;
        value_ = {};
        std::string_view leaf;
        if (!r_.selfClosing() && r_.leafText("f", leaf)) {
            // A formula of its own cell, without attributes: the most common, read as its value is.
            formula_.present = true;
            formula_.type = {};
            formula_.text = formula_.hold(formula_.textBuf, leaf);
        }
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
                } else if (n == "f") {
                    readFormula();
                } else if (!r_.selfClosing()) {
                    r_.skipElement();  // <extLst>
                }
            }
        } else {
            r_.next();  // the End of <c/>
        }
        finishCell(cell, type, hasValue, hasInline);
    }

    // A cell whose value, inline text and formula were read: typed, added and given its formula.
    void finishCell(CellEntry& cell, std::string_view type, bool hasValue, bool hasInline) {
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
                cell.string = kOwnText | (runs_.empty() ? texts_.add(text_) : ctx_.texts.addRich(text_, runs_));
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
        placeFormula(cell.row, cell.col);
    }

    // The cells of the plain shape that follow, read by scanCell without the tokeniser's
    // events, up to the first of another shape (read then as every cell is) or the row's end.
    void readPlainCells() {
        if (!cellScanOn()) return;
        for (;;) {
            const std::string_view ahead = r_.ahead();
            std::size_t at = 0;
            while (at < ahead.size() && (ahead[at] == ' ' || ahead[at] == '\n' || ahead[at] == '\r' || ahead[at] == '\t'))
                ++at;
            if (!scanCell(ahead.substr(at), rowPrefix_, scanned_)) return;
            const ScannedCell& sc = scanned_;
            // a cell longer than a piece of markup may be: the tokeniser refuses it
            if (sc.end > limits::kMaxMarkupBytes) return;
            std::uint32_t row = row_, col = nextCol_;
            if (expected_.matches(sc.ref)) {
                row = expected_.row();
                col = expected_.col();
            } else if (!sc.ref.empty() && !parseCellRef(sc.ref, row, col)) {
                return;
            }
            formula_.present = false;
            if (sc.hasFormula) {
                // Viewed where scanned: the window keeps the cell's bytes until the next is read.
                if (sc.formulaNeedsDecoding) {
                    const xml::Decoded d = xml::decodeText(sc.formulaText, xml::TextIn::Content, r_.references(), escapeBuf_);
                    if (d.fault) return;
                    formula_.text = formula_.hold(formula_.textBuf, d.text);
                } else {
                    formula_.text = sc.formulaText;
                }
                formula_.present = true;
                formula_.type = sc.formulaType;
                formula_.si = sc.formulaSi;
                formula_.ref = sc.formulaRef;
            }
            r_.skip(at + sc.end);
            CellEntry cell;
            b_.requirePlace(row, col);
            nextCol_ = col + 1;
            if (row == expected_.row()) expected_.after(col);
            cell.row = row;
            cell.col = col;
            cell.format = sc.style.empty() ? 0 : parseIndex(sc.style).value_or(0);
            spills_ = false;
            value_ = sc.hasValue ? sc.value : std::string_view();
            if (sc.hasInline) {
                text_.assign(decodeEscapes(sc.inlineText, escapeBuf_));
                runs_.clear();
            }
            finishCell(cell, sc.type, sc.hasValue, sc.hasInline);
        }
    }

    void readFormula() {
        Formula& f = formula_;
        f.present = true;
        f.type = f.hold(f.typeBuf, r_.raw("t"));
        f.si = f.hold(f.siBuf, r_.raw("si"));
        f.ref = f.hold(f.refBuf, r_.raw("ref"));
        f.text = {};
        if (f.type == "dataTable") {
            // The office suite shows a data table as the function it once was.
            const std::string r1(r_.raw("r1")), r2(r_.raw("r2"));
            if (xmlTrue(r_.raw("dt2D"))) f.textBuf = "TABLE(" + r1 + "," + r2 + ")";
            else if (xmlTrue(r_.raw("dtr"))) f.textBuf = "TABLE(" + r1 + ",)";
            else f.textBuf = "TABLE(," + r1 + ")";
            f.text = f.textBuf;
            if (!r_.selfClosing()) r_.skipElement();
            return;
        }
        if (!r_.selfClosing()) f.text = f.hold(f.textBuf, r_.elementText());
    }

    // The formula read in the cell at (row, col), or the array formula whose range holds it.
    void placeFormula(std::uint32_t row, std::uint32_t col) {
        if (!formula_.present) {
            if (!arrays_.empty()) placeInArray(row, col);
            return;
        }
        const Formula& f = formula_;
        SheetFormulas& formulas = sheet_.formulas();
        if (f.type == "shared") {
            const auto si = parseIndex(f.si);
            if (!si) {
                if (!f.text.empty()) b_.addFormula(row, col, f.text);
            } else if (!f.text.empty()) {
                // The cells of a shared formula share its relative form: the master's is theirs.
                const std::uint32_t index = formulas.intern(relativeFormula(f.text, row, col));
                shared_[*si] = index;
                formulas.set(row, col, index);
            } else if (const auto it = shared_.find(*si); it != shared_.end()) {
                formulas.set(row, col, it->second);
            } else {
                unresolved_.push_back({row, col, *si});
            }
        } else if (f.type == "array" && spills_) {
            // A dynamic array is shown as written, without braces, in its first cell only:
            // the cells it spills into hold values.
            if (!f.text.empty()) b_.addFormula(row, col, f.text);
        } else if (f.type == "array" || f.type == "dataTable") {
            if (f.text.empty()) return;
            b_.addArrayFormula(row, col, f.text);
            const auto colon = f.ref.find(':');
            std::uint32_t r1, c1, r2, c2;
            if (colon != std::string_view::npos && parseCellRef(f.ref.substr(0, colon), r1, c1) &&
                parseCellRef(f.ref.substr(colon + 1), r2, c2) && r2 >= r1 && c2 >= c1 && (r2 > r1 || c2 > c1))
                arrays_.push_back({r1, c1, r2, c2, std::string(f.text)});
        } else if (!f.text.empty()) {
            b_.addFormula(row, col, f.text);
        }
    }

    // Only the first cell of an array formula's range writes it; the office suite shows
    // it on every cell of the range.
    void placeInArray(std::uint32_t row, std::uint32_t col) {
        std::erase_if(arrays_, [&](const ArrayArea& a) { return a.lastRow < row; });
        for (const ArrayArea& a : arrays_)
            if (row >= a.firstRow && col >= a.firstCol && col <= a.lastCol) {
                b_.addArrayFormula(row, col, a.text);
                return;
            }
    }

public:
    struct SharedCell {
        std::uint32_t row, col, si;
    };
    // Cells of a shared formula whose master this parser has not seen (it lies in an
    // earlier piece of the part), and the masters it has seen: si -> formula index.
    const std::vector<SharedCell>& unresolvedShared() const { return unresolved_; }
    const std::unordered_map<std::uint32_t, std::uint32_t>& sharedMasters() const { return shared_; }
    // In one pass a shared cell without a master is a formula that does not decode.
    void settleUnresolved() {
        for (const auto& u : unresolved_)
            b_.addBadFormula(u.row, u.col, "shared formula " + std::to_string(u.si) + " has no master cell");
        unresolved_.clear();
    }

private:
    void sawContent() {
        if (contentEnd_) return;  // what ends the first content is judged once
        *contentSeen_ = true;
        contentEnd_ = r_.partOffset();
        if (contentBound_ && contentEnd_ > contentBound_) nothingInFirstBytes(ctx_, part_);
    }

    void setNumber(CellEntry& cell) {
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

    void setText(CellEntry& cell) {
        cell.kind = ValueKind::Text;
        const std::string_view text = decodeEscapes(value_, escapeBuf_);
        checkLength(cell, text);
        cell.string = kOwnText | texts_.add(text);
    }

    void checkLength(const CellEntry& cell, std::string_view text) const { b_.requireText(text.size(), cell.row, cell.col); }

    // The place was checked as the cell was read.
    void add(const CellEntry& cell) {
        b_.take(1);
        b_.addTaken(cell);
        sawContent();
    }

    xml::XmlReader r_;
    const std::string& part_;
    SheetContext& ctx_;
    SheetBuilder& b_;
    Sheet& sheet_;
    std::uint64_t xmlSize_;
    bool ownContentSeen_ = false;
    bool inSheetData_ = false;
    std::uint64_t dimensionCells_ = 0;
    bool* contentSeen_;  // anything kept yet: a cell, a row or column format
    std::uint64_t contentEnd_ = 0, contentBound_ = 0;
    RepeatedTexts texts_;  // plain texts, into ctx_.texts
    std::uint32_t row_ = 0, nextRow_ = 1, nextCol_ = 1;
    NextReference expected_;  // the cell after the last one read in the row
    std::string rowPrefix_;   // of the row's qualified name, which its cells share
    ScannedCell scanned_;
    std::string_view value_;
    std::string valueBuf_, typeBuf_, text_, escapeBuf_;
    std::vector<RunFont> runs_;
    // Its texts view the bytes of the cell where they stay until the cell is placed, else
    // the copies held here.
    struct Formula {
        bool present = false;
        std::string_view type, si, ref, text;
        std::string typeBuf, siBuf, refBuf, textBuf;
        static std::string_view hold(std::string& buf, std::string_view s) {
            buf.assign(s);
            return buf;
        }
    };
    Formula formula_;  // of the cell being read
    bool spills_ = false;
    std::unordered_map<std::uint32_t, std::uint32_t> shared_;
    std::vector<SharedCell> unresolved_;
    struct ArrayArea {
        std::uint32_t firstRow, firstCol, lastRow, lastCol;
        std::string text;
    };
    std::vector<ArrayArea> arrays_;  // ranges of more than one cell the rows read may reach
};

}  // namespace

void resolveTexts(Sheet& sheet, const std::vector<std::uint32_t>& sharedStrings, std::uint32_t sharedBase,
                  std::uint32_t ownBase, const std::string& path, const std::string& part) {
    for (Cell& cell : sheet.cellsForUpdate()) {
        if (cell.kind() != ValueKind::Text) continue;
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

namespace {

bool nameChar(char c) { return c != ' ' && c != '>' && c != '/' && c != '\t' && c != '\n' && c != '\r'; }

// What cutting a sheet part into pieces needs, found in its first bytes: the qualified
// names of the root and of <sheetData>, the start tag of a row, and where the rows begin.
struct PartShape {
    std::string root, sheetData, rowTag;
    std::size_t rowsFrom = 0;
};

std::optional<PartShape> findShape(std::string_view xml) {
    PartShape s;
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
    const std::string prefix = rootColon == std::string::npos ? std::string() : s.root.substr(0, rootColon + 1);
    const std::string dataTag = "<" + prefix + "sheetData";
    const auto data = xml.find(dataTag, e);
    if (data == std::string_view::npos || data + dataTag.size() >= xml.size() || xml[data + dataTag.size()] != '>')
        return std::nullopt;
    s.sheetData = dataTag.substr(1);
    s.rowTag = "<" + prefix + "row ";
    s.rowsFrom = data + dataTag.size() + 1;
    return s;
}

// The start of the last row in [from, to) that carries its own number; npos when there is
// none. Cut there, a piece takes nearly all the bytes come in, and what is left for the
// next one is a row's worth. Walked back from tag to tag.
// The last '<' in [begin, end), searched a block at a time from the end: a sanitizer's
// memrchr checks the whole range it is given, which over a piece for every tag walked
// back made a cut cost the piece's size again and again.
const char* lastTagStart(const char* begin, const char* end) {
    constexpr std::size_t kBlock = 4096;
    while (end > begin) {
        const std::size_t n = std::min<std::size_t>(kBlock, static_cast<std::size_t>(end - begin));
        if (const void* hit = memrchr(end - n, '<', n)) return static_cast<const char*>(hit);
        end -= n;
    }
    return nullptr;
}

std::size_t findLastCut(std::string_view xml, std::size_t from, std::size_t to, const std::string& rowTag) {
    for (std::size_t end = to; end > from;) {
        const char* lt = lastTagStart(xml.data() + from, xml.data() + end);
        if (!lt) break;
        const std::size_t row = static_cast<std::size_t>(lt - xml.data());
        end = row;
        if (xml.compare(row, rowTag.size(), rowTag) != 0) continue;
        const auto close = xml.find('>', row);
        if (close == std::string_view::npos) continue;
        const std::string_view tag = xml.substr(row, close - row);
        if (tag.find(" r=\"") != std::string_view::npos || tag.find(" r='") != std::string_view::npos) return row;
    }
    return std::string_view::npos;
}

// More than any row's start tag takes.
constexpr std::size_t kRowTagRoom = 1u << 20;

// One piece of a part, parsed on a thread of its own into a sheet, texts and count of its
// own; the reader then appends it to the sheet in order.
struct Piece {
    std::string xml;
    bool first = false, last = false;
    Sheet sheet;
    StringPool texts;
    std::uint64_t cells = 0, dimensionCells = 0;
    bool content = false, fits = false;
    std::uint64_t start = 0;       // in the part
    std::uint64_t contentEnd = 0;  // in the piece, of its first content
    // Shared formulas: the masters the piece holds, by si, as indices into its sheet's
    // formulas, and its cells whose master came in an earlier piece.
    std::unordered_map<std::uint32_t, std::uint32_t> sharedMasters;
    std::vector<SheetParser::SharedCell> unresolvedShared;
};

void parsePiece(Piece& piece, const PartShape& shape, const std::string& part, const SheetContext& ctx) {
    WorkbookCells own{0, ctx.workbookCells ? ctx.workbookCells->watch : nullptr};
    SheetContext pieceCtx{ctx.path, piece.texts, ctx.styles, ctx.date1904, &own, ctx.pieceBytes};
    SheetBuilder b(piece.sheet, ctx.path, part, &own);
    try {
        xml::XmlReader reader = piece.first ? xml::XmlReader(piece.xml, ctx.path, part)
                                            : xml::XmlReader(piece.xml, ctx.path, part, 0, {shape.root, shape.sheetData});
        if (!piece.last) reader.allowOpenEnd(2);  // inside the root and <sheetData>
        reader.boundMarkup();  // as the part fed in one pass would be
        SheetParser p(std::move(reader), 0, part, pieceCtx, b, &piece.content);
        if (!piece.first) p.startInSheetData();
        p.run(false);
        piece.fits = piece.last || p.endedInSheetData();
        piece.dimensionCells = p.dimensionCells();
        piece.contentEnd = p.contentEnd();
        piece.sharedMasters = p.sharedMasters();
        piece.unresolvedShared = p.unresolvedShared();
    } catch (const OpenError&) {
        piece.fits = false;  // read again in one pass, which gives the failure its place
    }
    piece.cells = b.cells();
}

// The formula of the piece's `index` in the sheet being built.
std::uint32_t carryFormula(const SheetFormulas& from, std::uint32_t index, SheetFormulas& into) {
    if (const auto why = from.problem(index)) return into.internBad(*why);
    return into.intern(from.relative(index));
}

// Appends a piece to the sheet being built, as one pass would have read it. `shared`
// holds the masters of shared formulas of the pieces appended so far.
void appendPiece(Piece& piece, SheetContext& ctx, SheetBuilder& into,
                 std::unordered_map<std::uint32_t, std::uint32_t>& shared) {
    Sheet& sheet = into.sheet();
    into.adopt(piece.cells);
    const auto offset = static_cast<std::uint32_t>(ctx.texts.size());
    ctx.texts.append(piece.texts);
    for (Cell cell : piece.sheet.cellsForUpdate()) {
        if (cell.kind() == ValueKind::Text && (cell.string & kOwnText))
            cell.string = kOwnText | ((cell.string & ~kOwnText) + offset);
        into.addTaken(cell);
    }
    SheetFormulas& formulas = sheet.formulas();
    const SheetFormulas& own = piece.sheet.formulas();
    if (!own.empty() || !piece.unresolvedShared.empty()) {
        constexpr std::uint32_t kNone = 0xFFFFFFFFu;
        std::vector<std::uint32_t> carried(own.textCount(), kNone);  // piece's index -> the sheet's
        const auto carry = [&](std::uint32_t index) {
            if (index >= carried.size()) return carryFormula(own, index, formulas);
            if (carried[index] == kNone) carried[index] = carryFormula(own, index, formulas);
            return carried[index];
        };
        own.forEach([&](std::uint32_t row, std::uint32_t col, std::uint32_t index) { formulas.set(row, col, carry(index)); });
        for (const auto& u : piece.unresolvedShared) {
            if (const auto it = shared.find(u.si); it != shared.end()) formulas.set(u.row, u.col, it->second);
            else into.addBadFormula(u.row, u.col, "shared formula " + std::to_string(u.si) + " has no master cell");
        }
        for (const auto& [si, index] : piece.sharedMasters) shared[si] = carry(index);
    }
    piece.sharedMasters.clear();
    piece.unresolvedShared.clear();
    for (const auto& r : piece.sheet.rows()) sheet.addRow(r);
    for (const auto& c : piece.sheet.cols()) sheet.addCols(c);
    for (const auto& r : piece.sheet.hiddenRows()) sheet.hideRows(r.first, r.last);
    for (const auto& c : piece.sheet.hiddenCols()) sheet.hideCols(c.first, c.last);
    sheet.merged.insert(sheet.merged.end(), piece.sheet.merged.begin(), piece.sheet.merged.end());
    if (piece.sheet.defaultColWidth) sheet.defaultColWidth = piece.sheet.defaultColWidth;
    if (piece.sheet.defaultRowHeight) sheet.defaultRowHeight = piece.sheet.defaultRowHeight;
    piece.sheet.clearKeepingRoom();
    piece.texts.clearKeepingRoom();
}

// One pass over the part as it comes, held to the bytes before its first content.
void readInOnePass(xml::XmlReader::Feed feed, std::uint64_t statedSize, const std::string& part, SheetContext& ctx,
                   Sheet& sheet) {
    bool contentSeen = false;
    std::uint64_t fed = 0;
    // The parser judges where the first content ends; the feed, which runs ahead of it by
    // less than a chunk, stops a part that has none long before it costs much.
    auto bounded = [&, feed = std::move(feed)](char* out, std::size_t n) {
        const std::size_t got = feed(out, n);
        fed += got;
        if (!contentSeen && fed > limits::kMaxBytesBeforeContent + xml::XmlReader::kFeedChunk)
            nothingInFirstBytes(ctx, part);
        return got;
    };
    SheetBuilder builder(sheet, ctx.path, part, ctx.workbookCells);
    SheetParser parser(xml::XmlReader(std::move(bounded), ctx.path, part, xml::BadReference::Refuse), statedSize,
                       part, ctx, builder, &contentSeen);
    parser.boundContent(limits::kMaxBytesBeforeContent);
    parser.run();
}

// Reads pieces of ctx.pieceBytes cut at row starts on threads of their own while the next
// piece comes in: parsing takes longer than inflating, so two parsers keep up with one
// inflater. False when the part has not the shape for it, or its pieces did not fit
// together (a cut inside a comment, a broken part): the caller then reads it again in one
// pass, which also gives a broken part its authoritative error. `buffered` then holds
// what was taken from the feed and not yet read, when nothing was appended yet.
bool readInPieces(const xml::XmlReader::Feed& feed, std::uint64_t statedSize, const std::string& part,
                  SheetContext& ctx, Sheet& sheet, std::string& buffered) {
    const std::size_t inFlightMost = piecesInFlight();
    std::string pending;
    bool ended = false;
    auto fill = [&](std::size_t atLeast) {
        while (!ended && pending.size() < atLeast) {
            const std::size_t old = pending.size();
            pending.resize(old + (1u << 20));
            const std::size_t n = feed(pending.data() + old, 1u << 20);
            pending.resize(old + n);
            if (n == 0) ended = true;
        }
    };
    fill(ctx.pieceBytes);
    const std::optional<PartShape> shape = findShape(pending);
    if (!shape || (ended && pending.size() < ctx.pieceBytes)) {
        buffered = std::move(pending);
        return false;
    }

    const std::uint64_t countBefore = ctx.workbookCells ? ctx.workbookCells->count : 0;
    SheetBuilder into(sheet, ctx.path, part, ctx.workbookCells);
    struct InFlight {
        std::unique_ptr<Piece> piece;
        std::future<void> parsed;  // after the piece: waited for before it goes
    };
    std::deque<InFlight> inFlight;
    // Pieces read go round again, with the room their bytes, cells and texts took: a part
    // then costs no memory that is freed and taken again piece after piece.
    std::vector<std::unique_ptr<Piece>> spare;
    std::unordered_map<std::uint32_t, std::uint32_t> shared;
    bool first = true, fits = true, content = false;
    auto takeOldest = [&] {
        InFlight f = std::move(inFlight.front());
        inFlight.pop_front();
        f.parsed.get();
        Piece& piece = *f.piece;
        if (!piece.fits) fits = false;
        if (!fits) return;
        if (piece.first && piece.dimensionCells)
            sheet.reserve(static_cast<std::size_t>(
                std::min({piece.dimensionCells, statedSize / 16, limits::kMaxCellsPerSheet})));
        if (!content && piece.content && piece.start + piece.contentEnd > limits::kMaxBytesBeforeContent)
            nothingInFirstBytes(ctx, part);
        content = content || piece.content;
        appendPiece(piece, ctx, into, shared);
        piece.cells = piece.dimensionCells = piece.contentEnd = 0;
        piece.content = piece.fits = piece.first = piece.last = false;
        spare.push_back(std::move(f.piece));
    };
    std::uint64_t taken = 0;
    std::size_t searched = 0;  // of pending, for a cut
    while (fits) {
        fill(ctx.pieceBytes);
        std::size_t cut = std::string::npos;
        if (!ended || pending.size() > ctx.pieceBytes)
            cut = findLastCut(pending, std::max<std::size_t>({first ? shape->rowsFrom : 1, ctx.pieceBytes / 2, searched}),
                              pending.size(), shape->rowTag);
        if (cut == std::string::npos && !ended) {
            // What was searched is not searched again as more comes in, but for room for a
            // row tag whose end had not come.
            searched = pending.size() > kRowTagRoom ? pending.size() - kRowTagRoom : 0;
            // A row longer than a piece: more comes in, up to where a piece must stop.
            if (pending.size() >= limits::kMaxBytesBeforeContent) {
                fits = false;
                break;
            }
            fill(pending.size() + ctx.pieceBytes);
            continue;
        }
        searched = 0;
        std::unique_ptr<Piece> piece;
        if (spare.empty()) {
            piece = std::make_unique<Piece>();
        } else {
            piece = std::move(spare.back());
            spare.pop_back();
        }
        piece->first = first;
        piece->last = cut == std::string::npos;
        if (piece->last) {
            piece->xml.swap(pending);
            pending.clear();
        } else {
            // The piece takes the bytes as they lie; only the row after the cut is copied.
            piece->xml.swap(pending);
            pending.assign(piece->xml, cut);
            piece->xml.resize(cut);
        }
        piece->start = taken;
        taken += piece->xml.size();
        first = false;
        const bool last = piece->last;
        Piece& ref = *piece;
        inFlight.push_back({std::move(piece), backgroundTask([&ref, &shape, &part, &ctx] { parsePiece(ref, *shape, part, ctx); })});
        // Past the bound with nothing found yet: the pieces taken, this one with them, say
        // whether the first content came in time (takeOldest judges where it ended).
        const bool judge = !content && taken > limits::kMaxBytesBeforeContent;
        while (inFlight.size() >= inFlightMost || ((last || judge) && !inFlight.empty())) takeOldest();
        if (judge && fits && !content) nothingInFirstBytes(ctx, part);
        if (last) break;
    }
    while (!inFlight.empty()) takeOldest();
    if (!fits) {
        if (ctx.workbookCells) ctx.workbookCells->count = countBefore;
        return false;
    }
    sheet.finish();
    return true;
}

}  // namespace

void readWorksheet(xml::XmlReader::Feed feed, const std::function<xml::XmlReader::Feed()>& reopen,
                   std::uint64_t statedSize, const std::string& part, SheetContext& context, Sheet& sheet) {
    std::string buffered;
    if (statedSize >= context.pieceBytes) {
        const std::string name = sheet.name;
        const SheetKind kind = sheet.kind;
        const bool hidden = sheet.hidden;
        if (readInPieces(feed, statedSize, part, context, sheet, buffered)) return;
        if (buffered.empty()) {
            // Start again from nothing: what the pieces added is dropped.
            sheet = Sheet();
            sheet.name = name;
            sheet.kind = kind;
            sheet.hidden = hidden;
            feed = reopen();
        }
    }
    if (buffered.empty()) {
        readInOnePass(std::move(feed), statedSize, part, context, sheet);
        return;
    }
    // What was taken to look at the part's shape comes first, then the rest.
    readInOnePass(xml::takenFirst(std::move(buffered), std::move(feed)), statedSize, part, context, sheet);
}

}  // namespace soronea::excel::xlsx
