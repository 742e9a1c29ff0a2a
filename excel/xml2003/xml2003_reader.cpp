#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "excel/cell_reference.h"
#include "excel/formula_text.h"
#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/readers.h"
#include "excel/serial_date.h"
#include "excel/sheet_builder.h"
#include "excel/value.h"
#include "excel/ooxml/xlsx_text.h"
#include "excel/xml/xml_reader.h"
#include "excel/xml/markup_bounds.h"
#include "excel/xml/xml_text.h"
#include "excel/xml2003/xml2003_cell_scan.h"
#include "excel/xml2003/xml2003_styles.h"

namespace soronea::excel {
namespace {

using xml::XmlReader;
using Event = XmlReader::Event;

const std::string kPart = "XML spreadsheet";

// The whole file is one XML document: bounded like one package part, made UTF-8, and
// read keeping references XML does not define as written, as the office suite's readers
// of the format do with the HTML entities that business systems put into it. A file in
// UTF-8 already is read where it lies: a copy would double what a gigabyte file costs.
bool on(std::string_view v) { return v == "1" || v == "true"; }

// The whole file is one XML document: bounded like one package part, made UTF-8, and
// read keeping references XML does not define as written, as the office suite's readers
// of the format do with the HTML entities that business systems put into it. A file in
// UTF-8 already is read where it lies: a copy would double what a gigabyte file costs.
struct Document {
    // Filled only when the bytes had to be converted; otherwise `text` views the bytes of the
    // Source, which must then outlive this object.
    std::string converted;
    std::string_view text;
    explicit Document(const Source& source) {
        // Checked before the conversion below, so an oversized file is refused before it is
        // copied.
        if (source.bytes.size() > limits::kMaxPartBytes)
            throw OpenError(OpenFailure::TooLarge, source.path,
                            "XML spreadsheet of " + std::to_string(source.bytes.size()) + " bytes");
        text = std::string_view(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size());
        if (xml::parsesAsItStands(text.substr(0, xml::kEncodingHead))) return;
        converted.assign(text);
        xml::toUtf8(converted, source.path, kPart);
        text = converted;
    }
    // `text` may view this object's own `converted`, so a copied view would still point into the
    // first object.
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
};

XmlReader openReader(const Document& doc, const Source& source) {
    return XmlReader(doc.text, source.path, kPart, xml::BadReference::KeepAsWritten);
}

// To the root element; Unsupported when it is not a Workbook.
void expectWorkbook(XmlReader& r, const std::string& path) {
    // Stops on the root's Start without going past it, because the callers take r.depth() there as
    // the level their loops end at. Anything before the first Start, such as a comment or
    // declaration, is passed over.
    for (auto e = r.next(); e != Event::Eof; e = r.next())
        if (e == Event::Start) {
            if (r.name() != "Workbook") throw OpenError(OpenFailure::Unsupported, path, "no Workbook element");
            return;
        }
    throw OpenError(OpenFailure::Corrupt, path, "no root element");
}

// "2024-01-31T12:30:00.000", and the elapsed times the office suite writes as hours
// past a day ("1899-12-31T288:00:00.000" for [h]:mm values).
std::optional<double> parseDateTime(std::string_view text) {
    // The ordinary form is tried first. Only text it rejects, such as an hour count past a day,
    // reaches the parsing by hand below.
    if (const auto serial = xlsx::parseIsoDate(text)) return serial;
    const auto t = text.find('T');
    if (t == std::string_view::npos) return std::nullopt;
    const auto day = xlsx::parseIsoDate(text.substr(0, t));
    if (!day) return std::nullopt;
    std::size_t i = t + 1;
    double parts[3] = {0, 0, 0};
    // Hours, minutes and seconds must all be present. Each takes at most nine digits, so a tenth
    // is left over and fails the colon check or the end-of-text check.
    for (int k = 0; k < 3; ++k) {
        const std::size_t from = i;
        double v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - from < 9) v = v * 10 + (text[i++] - '0');
        if (i == from) return std::nullopt;
        parts[k] = v;
        if (k < 2) {
            if (i >= text.size() || text[i] != ':') return std::nullopt;
            ++i;
        }
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) parts[2] += (text[i] - '0') * scale;
    }
    // Hours have no upper bound here, as elapsed times need; seconds may run up to just under 61.
    // Text left over after the seconds makes the whole value invalid.
    if (i != text.size() || parts[1] > 59 || parts[2] >= 61) return std::nullopt;
    // For "1899-12-31T288:00:00.000", 288 * 3600 / 86400 adds 12 days to the serial of 1899-12-31.
    return *day + (parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400.0;
}

// "NaN", "Infinity", "-inf" and their like: what from_chars reads as no finite number.
bool notFinite(std::string_view text) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() && !std::isfinite(v);
}

// An absent attribute gives nullopt, which callers replace through value_or with the running
// position, or with 0 for spans and merges.
std::optional<std::uint32_t> indexAttr(const XmlReader& r, std::string_view name) {
    if (!r.has(name)) return std::nullopt;
    return xlsx::parseIndex(r.raw(name));
}

class WorkbookParser {
public:
    WorkbookParser(XmlReader& r, const std::string& path, WorkbookData& wb) : r_(r), path_(path), wb_(wb) {}

    void run() {
        const auto depth = r_.depth();
        for (auto e = r_.next(); !(e == Event::End && r_.depth() < depth); e = r_.next()) {
            if (e != Event::Start) continue;
            const auto n = r_.name();
            if (n == "Styles") {
                styles_ = xml2003::readStyles(r_, wb_.styles);
                lastStyleKnown_ = false;
            } else if (n == "ExcelWorkbook") {
                readWorkbookOptions();
            } else if (n == "Worksheet") {
                readWorksheet();
            } else if (!r_.selfClosing()) {
                r_.skipElement();
            }
        }
    }

private:
    void readWorkbookOptions() {
        const auto depth = r_.depth();
        // The presence of the element is what sets the flag; its content is not read. readData
        // uses the flag as each number is converted.
        for (auto e = r_.next(); !(e == Event::End && r_.depth() < depth); e = r_.next())
            if (e == Event::Start && r_.name() == "Date1904") wb_.date1904 = true;
    }

    // Cells mostly share their neighbour's style: the last id asked for is answered
    // without a lookup.
    std::uint32_t styleOf(std::string_view id, std::uint32_t otherwise) {
        if (id.empty()) return otherwise;
        if (!lastStyleKnown_ || id != lastStyleId_) {
            const auto it = styles_.find(std::string(id));
            lastStyleFound_ = it != styles_.end();
            lastStyle_ = lastStyleFound_ ? it->second : 0;
            lastStyleId_.assign(id);
            lastStyleKnown_ = true;
        }
        return lastStyleFound_ ? lastStyle_ : otherwise;
    }

    void readWorksheet() {
        requireSheetCount(wb_.sheets.size() + 1, path_, kPart);
        Sheet& sheet = wb_.addSheet(r_.attr("Name"));
        SheetBuilder builder(sheet, path_, kPart + ": sheet \"" + sheet.name + "\"", &cells_);
        cols_.clear();
        arrays_.clear();
        if (r_.selfClosing()) {
            r_.next();
            builder.finish();
            return;
        }
        const auto depth = r_.depth();
        for (auto e = r_.next(); !(e == Event::End && r_.depth() < depth); e = r_.next()) {
            if (e != Event::Start) continue;
            const auto n = r_.name();
            if (n == "Table" && r_.depth() == depth + 1) {
                readTable(builder);
            } else if (n == "Visible") {
                const std::string v(r_.elementText());
                sheet.hidden = v == "SheetHidden" || v == "SheetVeryHidden";
            } else if (n != "WorksheetOptions" && !r_.selfClosing()) {
                r_.skipElement();
            }
        }
        builder.finish();
    }

    void readTable(SheetBuilder& sheet) {
        notes_ = 0;
        if (const auto h = xlsx::parseNumber(r_.raw("DefaultRowHeight")); h && r_.has("DefaultRowHeight"))
            sheet.sheet().defaultRowHeight = *h;
        if (r_.selfClosing()) {
            r_.next();
            return;
        }
        const auto depth = r_.depth();
        std::uint64_t nextRow = 1, nextCol = 1;
        for (auto e = r_.next(); !(e == Event::End && r_.depth() < depth); e = r_.next()) {
            if (e != Event::Start) continue;
            const auto n = r_.name();
            if (n == "Column") {
                const std::uint64_t first = indexAttr(r_, "Index").value_or(std::uint32_t(nextCol));
                const std::uint64_t last = first + indexAttr(r_, "Span").value_or(0);
                sheet.requireCol(first);
                nextCol = last + 1;
                ColInfo info;
                info.first = static_cast<std::uint32_t>(first);
                info.last = clipCol(last);
                if (r_.has("StyleID")) info.format = styleOf(r_.raw("StyleID"), 0);
                // points to characters of the default font, about seven pixels each
                if (const auto w = xlsx::parseNumber(r_.raw("Width")); w && r_.has("Width"))
                    info.width = std::max(0.0, (*w * 4 / 3 - 5) / 7);
                if (info.format || info.width) {
                    sheet.addCols(info);
                    cols_.push_back(info);
                }
                if (on(r_.raw("Hidden"))) sheet.hideCols(first, last);
                if (!r_.selfClosing()) r_.skipElement();
            } else if (n == "Row") {
                const std::uint64_t row = indexAttr(r_, "Index").value_or(std::uint32_t(std::min<std::uint64_t>(nextRow, 0xFFFFFFFFu)));
                const std::uint64_t last = std::min<std::uint64_t>(row + indexAttr(r_, "Span").value_or(0), kMaxRows);
                sheet.requireRow(row);
                nextRow = last + 1;
                RowInfo info;
                if (r_.has("StyleID")) info.format = styleOf(r_.raw("StyleID"), 0);
                if (const auto h = xlsx::parseNumber(r_.raw("Height")); h && r_.has("Height")) info.height = *h;
                if (on(r_.raw("Hidden"))) sheet.hideRows(row, last);
                if (info.format || info.height)
                    for (std::uint64_t k = row; k <= last; ++k) {
                        info.row = static_cast<std::uint32_t>(k);
                        sheet.addRow(info);
                    }
                readRow(sheet, static_cast<std::uint32_t>(row), info.format);
            } else if (!r_.selfClosing()) {
                r_.skipElement();
            }
        }
    }

    // The first range in file order that covers the column and has a format wins, so an entry that
    // sets only a width does not end the search.
    std::optional<std::uint32_t> colFormat(std::uint32_t col) const {
        for (const ColInfo& c : cols_)
            if (col >= c.first && col <= c.last && c.format) return c.format;
        return std::nullopt;
    }

    void readRow(SheetBuilder& sheet, std::uint32_t row, std::optional<std::uint32_t> rowFormat) {
        if (r_.selfClosing()) {
            r_.next();
            return;
        }
        const auto depth = r_.depth();
        std::uint64_t nextCol = 1;
        const bool scan = xml2003::xmlCellScanOn();
        // the scanner reads from where the reader stands, which a pending End does not
        bool canScan = true;
        for (;;) {
            if (scan && canScan) readPlainCells(sheet, row, rowFormat, nextCol);
            canScan = true;
            const auto e = r_.next();
            if (e == Event::End && r_.depth() < depth) break;
            if (e != Event::Start) continue;
            if (r_.name() != "Cell") {
                if (!r_.selfClosing()) r_.skipElement();
                else canScan = false;
                continue;
            }
            // One pass over the attributes, the first of a name counting, as for every cell.
            std::optional<std::string_view> index, mergeAcross, mergeDown;
            std::string_view styleId;
            bool styled = false;
            r_.forEachAttribute([&](std::string_view local, std::string_view value) {
                if (local == "Index") {
                    if (!index) index = value;
                } else if (local == "StyleID") {
                    if (!styled) styled = true, styleId = value;
                } else if (local == "MergeAcross") {
                    if (!mergeAcross) mergeAcross = value;
                } else if (local == "MergeDown") {
                    if (!mergeDown) mergeDown = value;
                }
            });
            auto indexOf = [](std::optional<std::string_view> v) {
                return v ? xlsx::parseIndex(*v) : std::optional<std::uint32_t>();
            };
            const std::uint64_t col = indexOf(index).value_or(std::uint32_t(std::min<std::uint64_t>(nextCol, 0xFFFFFFFFu)));
            sheet.requirePlace(row, col);
            // a merged cell covers the columns after it; the next cell follows them
            const std::uint64_t across = indexOf(mergeAcross).value_or(0);
            const std::uint64_t down = indexOf(mergeDown).value_or(0);
            nextCol = col + 1 + across;
            CellEntry c;
            c.row = row;
            c.col = static_cast<std::uint32_t>(col);
            const auto fallback = rowFormat ? rowFormat : colFormat(c.col);
            c.format = styleOf(styleId, fallback.value_or(0));
            // R1C1 as the suite writes this format; kept in A1 form for the cell
            formula_.clear();
            arrayRange_.clear();
            if (r_.has("Formula")) {
                formula_.assign(r_.attr("Formula"));
                arrayRange_.assign(r_.attr("ArrayRange"));
            }
            readCell(sheet, c);
            sheet.add(c);
            placeFormula(sheet, c.row, c.col);
            // The area alone is kept, as the other readers keep a merge: the cells it covers
            // are not in the file and are not made, so that a merge down to the last row
            // costs one area, not a million cells.
            if (across || down)
                sheet.sheet().merged.push_back({c.row, clipRow(c.row + down), c.col, clipCol(c.col + across)});
        }
    }

    // The cells of the plain shape ahead in the row, read by scanXmlCell: the same cells,
    // formats, values and formulas as the events make of them in readRow and readCell.
    void readPlainCells(SheetBuilder& sheet, std::uint32_t row, std::optional<std::uint32_t> rowFormat,
                        std::uint64_t& nextCol) {
        // a cell and its Data nested deeper than elements may be: the tokeniser refuses them
        if (xml::refuseElementAt(r_.depth() + 1)) return;
        for (;;) {
            const std::string_view ahead = r_.ahead();
            std::size_t at = 0;
            while (at < ahead.size() && isSpace(ahead[at])) ++at;
            if (!xml2003::scanXmlCell(ahead.substr(at), scanned_)) return;
            const xml2003::ScannedXmlCell& sc = scanned_;
            // a cell longer than a piece of markup may be: the tokeniser refuses it
            if (sc.end > limits::kMaxMarkupBytes) return;
            r_.skip(at + sc.end);
            const auto index = sc.hasIndex ? xlsx::parseIndex(sc.index) : std::optional<std::uint32_t>();
            const std::uint64_t col = index.value_or(std::uint32_t(std::min<std::uint64_t>(nextCol, 0xFFFFFFFFu)));
            sheet.requirePlace(row, col);
            nextCol = col + 1;
            CellEntry c;
            c.row = row;
            c.col = static_cast<std::uint32_t>(col);
            const auto fallback = rowFormat ? rowFormat : colFormat(c.col);
            c.format = styleOf(sc.styleId, fallback.value_or(0));
            formula_.clear();
            arrayRange_.clear();
            if (sc.hasFormula) formula_.assign(sc.formula);
            if (sc.hasData) {
                runs_.clear();
                storeData(sheet, c, sc.type, sc.text);
            }
            sheet.add(c);
            placeFormula(sheet, c.row, c.col);
        }
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // The cell's own formula, or that of an array formula whose range holds it: the suite
    // writes an array formula in its first cell only and shows it on every cell.
    void placeFormula(SheetBuilder& sheet, std::uint32_t row, std::uint32_t col) {
        if (formula_.empty()) {
            std::erase_if(arrays_, [&](const ArrayArea& a) { return a.lastRow < row; });
            for (const ArrayArea& a : arrays_)
                if (row >= a.firstRow && col >= a.firstCol && col <= a.lastCol) {
                    sheet.addArrayFormula(row, col, a.text);
                    return;
                }
            return;
        }
        const std::string a1 = a1Formula(formula_, row, col);
        if (arrayRange_.empty()) {
            sheet.addFormula(row, col, a1);
            return;
        }
        sheet.addArrayFormula(row, col, a1);
        const std::string range = a1Formula(arrayRange_, row, col).substr(1);  // "B26:D26"
        const auto colon = range.find(':');
        std::uint32_t r1, c1, r2, c2;
        if (colon != std::string::npos && parseCellRef(std::string_view(range).substr(0, colon), r1, c1) &&
            parseCellRef(std::string_view(range).substr(colon + 1), r2, c2) && r2 >= r1 && c2 >= c1)
            arrays_.push_back({r1, c1, r2, c2, a1});
    }

    void readCell(SheetBuilder& sheet, CellEntry& c) {
        if (r_.selfClosing()) {
            r_.next();
            return;
        }
        const auto depth = r_.depth();
        // the office suite's own shape of a plain value, taken in one step
        std::string_view type, plain;
        if (r_.leafTextNamed(dataName_, typeName_, type, plain)) {
            runs_.clear();
            storeData(sheet, c, type, plain);
        }
        for (auto e = r_.next(); !(e == Event::End && r_.depth() < depth); e = r_.next()) {
            if (e != Event::Start) continue;
            if (r_.name() == "Data" && r_.depth() == depth + 1) readData(sheet, c);
            else if (r_.name() == "Comment" && r_.depth() == depth + 1) readComment(sheet, c);
            else if (!r_.selfClosing()) r_.skipElement();  // named cells, phonetic text
        }
    }

    // A Comment: its author, and the text of its Data, whose markup is the text's fonts.
    void readComment(SheetBuilder& sheet, const CellEntry& c) {
        Note note;
        note.row = c.row;
        note.col = c.col;
        note.author = r_.attr("Author");
        if (!r_.selfClosing()) {
            const std::string_view text = r_.elementText();
            sheet.requireText(text.size(), c.row, c.col);
            note.text.assign(text);
            std::erase(note.text, '\r');
        } else {
            r_.next();
        }
        requireNoteCount(++notes_, path_, "sheet \"" + sheet.sheet().name + "\"");
        sheet.sheet().addNote(std::move(note));
    }

    void readData(SheetBuilder& sheet, CellEntry& c) {
        // a view into the document, which is held whole while it is read
        const std::string_view type = r_.raw("Type");
        readRichData();
        storeData(sheet, c, type, text_);
    }

    // The cell's value from the Data element's type and text, and the runs_ read from it.
    void storeData(SheetBuilder& sheet, CellEntry& c, std::string_view type, std::string_view text) {
        if (type == "String") {
            sheet.requireText(text.size(), c.row, c.col);
            c.kind = ValueKind::Text;
            c.string = runs_.empty() ? wb_.strings.add(text) : wb_.strings.addRich(text, runs_);
        } else if (type == "Number") {
            const auto v = xlsx::parseNumber(text);
            if (!v && notFinite(text)) {
                // written by programs for a result no cell can hold (SheetJS: "NaN",
                // "Infinity"); another reader keeps the text, and so do we
                sheet.requireText(text.size(), c.row, c.col);
                c.kind = ValueKind::Text;
                c.string = wb_.strings.add(text);
                return;
            }
            if (!v) corrupt(c, "bad number \"" + std::string(text) + "\"");
            c.kind = ValueKind::Number;
            c.number = *v;
            if (wb_.styles.format(c.format).isDate)
                if (const auto serial = dateSerial(*v, wb_.date1904)) {
                    c.kind = ValueKind::Date;
                    c.number = *serial;
                }
        } else if (type == "DateTime") {
            const auto serial = parseDateTime(text);
            if (!serial) corrupt(c, "bad date \"" + std::string(text) + "\"");
            c.kind = ValueKind::Date;
            c.number = *serial;
        } else if (type == "Boolean") {
            c.kind = ValueKind::Boolean;
            c.number = text == "1" || text == "true" || text == "TRUE" ? 1 : 0;
        } else if (type == "Error") {
            if (const auto code = errorCodeFromText(text)) {
                c.kind = ValueKind::Error;
                c.error = code;
            } else {
                c.kind = ValueKind::Text;  // an error this build does not know shows as written
                c.string = wb_.strings.add(text);
            }
        } else {
            corrupt(c, "unknown data type \"" + std::string(type) + "\"");
        }
    }

    // The text of a Data element, and the fonts of its runs where HTML formatting
    // (B, I, U, S, Sup, Sub, Font) divides it; none for a plain text.
    void readRichData() {
        text_.clear();
        runs_.clear();
        if (r_.selfClosing()) {
            r_.next();
            return;
        }
        // nearly every Data holds a plain text, which has no runs
        std::string_view plain;
        if (r_.plainContent(plain)) {
            text_.assign(plain);
            return;
        }
        // the font of the runs as the HTML elements nest
        std::vector<RunFont>& stack = fontStack_;
        stack.assign(1, RunFont{});
        bool anyStyled = false;
        const auto depth = r_.depth();
        for (auto e = r_.next(); !(e == Event::End && r_.depth() < depth); e = r_.next()) {
            if (e == Event::Text) {
                text_.append(r_.text());
                if (!r_.text().empty()) runs_.push_back(stack.back());
            } else if (e == Event::Start) {
                RunFont s = stack.back();
                const auto n = r_.name();
                if (n == "B") s.bold = true;
                if (n == "Font") {
                    if (r_.has("Face")) s.name = r_.attr("Face");
                    if (r_.has("Size")) s.size = xlsx::parseNumber(r_.raw("Size"));
                }
                anyStyled = true;
                stack.push_back(std::move(s));
                if (r_.selfClosing()) {
                    r_.next();
                    stack.pop_back();
                }
            } else if (e == Event::End) {
                stack.pop_back();
            }
        }
        if (!anyStyled) runs_.clear();
        if (runs_.size() == 1 && !runs_[0].name && !runs_[0].size && !runs_[0].bold) runs_.clear();
    }

    [[noreturn]] void corrupt(const CellEntry& c, const std::string& what) const {
        throw OpenError(OpenFailure::Corrupt, path_,
                        kPart + ": row " + std::to_string(c.row) + " column " + std::to_string(c.col) + ": " + what);
    }

    XmlReader& r_;
    const std::string& path_;
    WorkbookData& wb_;
    std::unordered_map<std::string, std::uint32_t> styles_;
    std::vector<ColInfo> cols_;
    std::uint64_t notes_ = 0;  // of the table being read
    WorkbookCells cells_;
    std::string text_;
    std::vector<RunFont> runs_;
    std::vector<RunFont> fontStack_;
    // Data and its Type as the office suite writes them: the element in the default
    // namespace, the attribute with the prefix it declares for that namespace.
    std::string dataName_ = "Data";
    std::string typeName_ = "ss:Type";
    std::string lastStyleId_;
    std::uint32_t lastStyle_ = 0;
    bool lastStyleFound_ = false;
    bool lastStyleKnown_ = false;
    std::string formula_, arrayRange_;  // of the cell being read
    struct ArrayArea {
        std::uint32_t firstRow, firstCol, lastRow, lastCol;
        std::string text;
    };
    std::vector<ArrayArea> arrays_;  // ranges the rows to come may reach
    xml2003::ScannedXmlCell scanned_;
};

}  // namespace

bool looksLikeXmlSpreadsheet(std::span<const unsigned char> bytes) {
    // Only the first 4096 bytes are searched, which keeps the test cheap on large files. Empty
    // input has no '<' and gives false. This is a guess at the format; expectWorkbook checks the
    // actual root element.
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 4096));
    const auto lt = head.find('<');
    if (lt == std::string_view::npos) return false;
    return head.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string_view::npos &&
           head.find("Workbook") != std::string_view::npos;
}

std::unique_ptr<WorkbookData> readXmlSpreadsheet(const Source& source) {
    // Declared before the reader so that it is destroyed after it, as the reader is opened on the
    // document's text.
    const Document doc(source);
    XmlReader r = openReader(doc, source);
    expectWorkbook(r, source.path);
    auto wb = std::make_unique<WorkbookData>();
    wb->path = source.path;
    wb->format = FileFormat::Xml2003;
    WorkbookParser(r, source.path, *wb).run();
    return wb;
}

std::vector<std::string> readXmlSpreadsheetSheetNames(const Source& source) {
    const Document doc(source);
    XmlReader r = openReader(doc, source);
    expectWorkbook(r, source.path);
    std::vector<std::string> names;
    const auto depth = r.depth();
    // Each child of Workbook is skipped whole, so no cell is decoded and only direct children are
    // seen. The name is taken before the skip, while the reader is still on the start tag.
    for (auto e = r.next(); !(e == Event::End && r.depth() < depth); e = r.next()) {
        if (e != Event::Start) continue;
        if (r.name() == "Worksheet") {
            requireSheetCount(names.size() + 1, source.path, kPart);
            names.push_back(r.attr("Name"));
        }
        if (!r.selfClosing()) r.skipElement();
    }
    return names;
}

}  // namespace soronea::excel
