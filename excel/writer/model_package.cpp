/*
 * Turns the workbook model into the XML parts of a fresh .xlsx package, held in memory as pairs of
 * part name and text. Sheets are written first; the formats and texts they use are entered in
 * tables and get the next free index. The styles and shared strings parts are then printed from
 * those tables in the same order, so an index in a sheet points at the right entry. Workbook,
 * relationship and content type parts tie the sheets together by position, and the same numbering
 * lets a part name be turned back into a sheet index.
 */
#include "excel/writer/model_package.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

#include "excel/cell_reference.h"
#include "excel/serial_date.h"
#include "excel/writer/package_paint.h"
#include "excel/writer/xml_splice.h"

namespace soronea::excel::writer {
namespace {

constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Without a precision, to_chars gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 becomes "0.1". That takes at most 24 characters, so the 32-byte buffer
// cannot run out and the error code needs no look.
std::string numberText(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Built-in number formats 0 to 49 need no code; others are written as custom codes.
bool builtinNumFmt(const StyleTable& styles, std::uint32_t id) {
    // An id below 50 still counts as custom when the model lists a code for it, since that code
    // may differ from the built-in one.
    if (id >= 50) return false;
    return std::none_of(styles.numFmtCodes.begin(), styles.numFmtCodes.end(),
                        [&](const auto& p) { return p.first == id; });
}

// The office suite's rules for sheet names: at most 31 characters, none of []:*?/\,
// unique regardless of letter case.
std::vector<std::string> sheetNames(const WorkbookData& wb) {
    // Names are settled for the whole workbook at once, because a later name is changed when it
    // collides with an earlier one. The result has one name per sheet, in sheet order.
    std::vector<std::string> out;
    std::set<std::string> seen;
    auto lowered = [](std::string s) {
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // Cuts after a number of UTF-8 characters, not bytes: the lead byte tells how many bytes to
    // step over, so a multi-byte character is not split.
    auto truncate = [](const std::string& s, std::size_t chars) {
        std::size_t n = 0, i = 0;
        while (i < s.size() && n < chars) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            ++n;
        }
        // A sequence broken off at the end of the text can carry i past the size, hence the min.
        return s.substr(0, std::min(i, s.size()));
    };
    for (std::size_t k = 0; k < wb.sheets.size(); ++k) {
        std::string name = wb.sheets[k]->name;
        // Replacing single bytes is fine in UTF-8 text, because these characters are ASCII and do
        // not occur inside a multi-byte sequence.
        for (auto& c : name)
            if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) c = '_';
        if (name.empty()) name = "Sheet" + std::to_string(k + 1);
        name = truncate(name, 31);
        std::string candidate = name;
        // Each round tries the next number, so the loop ends once a free name turns up. After
        // "Data", a sheet "data" becomes "data (2)". The base is cut again to make room: a
        // colliding name of 31 characters keeps 27 before the 4 of " (2)".
        for (int n = 2; seen.count(lowered(candidate)); ++n) {
            const std::string suffix = " (" + std::to_string(n) + ")";
            candidate = truncate(name, 31 - suffix.size()) + suffix;
        }
        seen.insert(lowered(candidate));
        out.push_back(candidate);
    }
    return out;
}

// Holds the two tables that link the sheets to the styles and shared strings parts. xf() and
// stringIndex() fill them as sheet() and cell() run; styles() and sharedStrings() print them.
// Anything that asks for an index after its table has been printed would refer to an entry that is
// not in the package.
class ModelWriter {
public:
    // format 0 plain is index 0: a cell without s means it
    explicit ModelWriter(const WorkbookData& wb) : wb_(wb) { xf(0); }

    std::vector<std::pair<std::string, std::string>> parts() {
        std::vector<std::pair<std::string, std::string>> out;
        // Taken before any part is built; names[i] belongs to wb_.sheets[i], and the loop below
        // relies on that match.
        const auto names = sheetNames(wb_);
        for (std::size_t i = 0; i < wb_.sheets.size(); ++i)
            out.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheet(*wb_.sheets[i]));
        // styles and strings come after the sheets, which decide what they hold
        out.emplace_back("xl/styles.xml", styles());
        out.emplace_back("xl/sharedStrings.xml", sharedStrings());

        std::string types = std::string(kDecl) +
                            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                            "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                            "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
        std::string rels = std::string(kDecl) +
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        std::string book = std::string(kDecl) + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRelNs + "\">";
        // This flag has to agree with cell(), which shifts date serials under the same condition;
        // changing one without the other would move the dates.
        if (wb_.date1904) book += "<workbookPr date1904=\"1\"/>";
        book += "<sheets>";
        for (std::size_t i = 0; i < wb_.sheets.size(); ++i) {
            // The 1-based number n serves as file number, sheetId and relationship id alike, so
            // the first sheet is sheet1.xml, sheetId 1 and rId1. The part names at the top of this
            // method and modelSheetOfPart follow the same count.
            const std::string n = std::to_string(i + 1);
            types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                     ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
            rels += "<Relationship Id=\"rId" + n +
                    "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                    "Target=\"worksheets/sheet" + n + ".xml\"/>";
            book += "<sheet name=\"" + escapeXml(names[i]) + "\" sheetId=\"" + n + "\"" +
                    (wb_.sheets[i]->hidden ? " state=\"hidden\"" : "") + " r:id=\"rId" + n + "\"/>";
        }
        // The relationship ids go on after those of the sheets, which keeps them unique: with
        // three sheets the styles get rId4 and the shared strings rId5.
        const std::string s = std::to_string(wb_.sheets.size() + 1), t = std::to_string(wb_.sheets.size() + 2);
        rels += "<Relationship Id=\"rId" + s +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
                "<Relationship Id=\"rId" + t +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                "Target=\"sharedStrings.xml\"/></Relationships>";
        book += "</sheets></workbook>";
        types += "</Types>";
        out.emplace_back("xl/workbook.xml", book);
        out.emplace_back("xl/_rels/workbook.xml.rels", rels);
        out.emplace_back("_rels/.rels", std::string(kDecl) +
                                            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                                            "Target=\"xl/workbook.xml\"/></Relationships>");
        // Added last, then moved to the front: rotating the reversed list by one step takes the
        // final entry to the start and leaves the others in their order.
        out.emplace_back("[Content_Types].xml", types);
        // the content types first, as packages usually list them
        std::rotate(out.rbegin(), out.rbegin() + 1, out.rend());
        return out;
    }

private:
    // A cell format of the new workbook: the model's format, maybe with a date format where
    // the value is a date the format does not show as one. The paint is added afterwards,
    // as to a package read from a file.
    using XfKey = std::pair<std::uint32_t, std::uint32_t>;

    // Returns the index in cellXfs for a format and date format pair, adding the pair when it is
    // new. An unknown format number falls back to 0. After the constructor's (0, 0) at index 0,
    // xf(3, 14) gives 1, xf(3) gives 2, and xf(3, 14) again gives 1.
    std::uint32_t xf(std::uint32_t format, std::uint32_t dateFmt = 0) {
        if (format >= wb_.styles.formats.size()) format = 0;
        const XfKey key{format, dateFmt};
        auto [it, added] = xfs_.emplace(key, static_cast<std::uint32_t>(xfOrder_.size()));
        if (added) xfOrder_.push_back(key);
        return it->second;
    }

    // Equal texts share one entry. The order list points at the map's own keys, which works
    // because std::map does not move its nodes when others are inserted.
    std::uint32_t stringIndex(std::string_view text) {
        auto [it, added] = strings_.emplace(std::string(text), static_cast<std::uint32_t>(stringOrder_.size()));
        if (added) stringOrder_.push_back(&it->first);
        return it->second;
    }

    std::string cell(const Cell& cell) {
        const Cell* c = &cell;
        const std::uint32_t format = c->format();
        std::uint32_t dateFmt = 0;
        // A date whose format would show a bare number gets a built-in date format instead. A
        // whole serial such as 45000 takes 14, a date alone; 45000.5 has a time of day and takes
        // 22, which shows both.
        if (c->kind() == ValueKind::Date && !wb_.styles.format(format).isDate)
            dateFmt = c->number == static_cast<double>(static_cast<long long>(c->number)) ? 14 : 22;
        std::string out = "<c r=\"" + cellReference(c->row(), c->col()) + "\"";
        // The index is asked for even when the cell is empty, so a cell that has only a format
        // still gets it into the styles part. Index 0 is left out, as it is what a cell without s
        // means.
        const std::uint32_t s = xf(format, dateFmt);
        if (s != 0) out += " s=\"" + std::to_string(s) + "\"";
        if (c->kind() == ValueKind::Empty) return out + "/>";
        // At this point the <c tag is still open: each case adds its type attribute if it needs
        // one, closes the tag and writes the value. Empty cells have already returned above.
        switch (c->kind()) {
        case ValueKind::Number: out += "><v>" + numberText(c->number) + "</v></c>"; break;
        // The model keeps dates in the 1900 system; a 1904 workbook gets its own serials back,
        // so that elapsed-time formats ([h]:mm) show what the original showed.
        case ValueKind::Date:
            out += "><v>" + numberText(wb_.date1904 ? c->number - k1904Offset : c->number) + "</v></c>";
            break;
        case ValueKind::Boolean: out += std::string(" t=\"b\"><v>") + (c->number != 0 ? "1" : "0") + "</v></c>"; break;
        case ValueKind::Error:
            out += " t=\"e\"><v>" + escapeXml(errorTextFromCode(c->error)) + "</v></c>";
            break;
        case ValueKind::Text:
            // Text is stored as an index into the shared strings, so this call must come before
            // sharedStrings() prints the table.
            out += " t=\"s\"><v>" + std::to_string(stringIndex(wb_.strings.get(c->string))) + "</v></c>";
            break;
        case ValueKind::Empty: break;
        }
        return out;
    }

    // The schema fixes the order of the elements in a worksheet: sheetViews, sheetFormatPr, cols,
    // sheetData, autoFilter, mergeCells. A new element has to go in at its place in that order,
    // not simply at the end.
    std::string sheet(const Sheet& sheet) {
        std::string out = std::string(kDecl) + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRelNs + "\">";
        // With two frozen rows, ySplit is 2 and the lower pane starts at A3, the first row that
        // scrolls.
        if (sheet.frozenRows > 0)
            out += "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"" + std::to_string(sheet.frozenRows) +
                   "\" topLeftCell=\"" + cellReference(sheet.frozenRows + 1, 1) +
                   "\" activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>";
        out += "<sheetFormatPr";
        if (sheet.defaultColWidth) out += " defaultColWidth=\"" + numberText(*sheet.defaultColWidth) + "\"";
        out += " defaultRowHeight=\"" + numberText(sheet.defaultRowHeight.value_or(15)) + "\"/>";
        // Collected apart from the output because the schema does not allow a cols element without
        // a col; spans with neither width nor format are skipped and may leave nothing.
        std::string cols;
        for (const auto& c : sheet.cols()) {
            if (!c.width && !c.format) continue;
            cols += "<col min=\"" + std::to_string(c.first) + "\" max=\"" + std::to_string(c.last) + "\"";
            if (c.width) cols += " width=\"" + numberText(*c.width) + "\" customWidth=\"1\"";
            if (c.format) cols += " style=\"" + std::to_string(xf(*c.format)) + "\"";
            cols += "/>";
        }
        if (!cols.empty()) out += "<cols>" + cols + "</cols>";

        const auto cells = sheet.cells();
        const auto& rows = sheet.rows();
        // Merges two lists, the cells and the row settings, which must both be in ascending row
        // order. ci and ri are the next unread entries. Cells in rows 2, 2 and 5 with settings for
        // rows 3 and 5 give row 2 with two cells, row 3 without cells, and row 5 with both.
        std::size_t ci = 0, ri = 0;
        out += "<sheetData>";
        while (ci < cells.size() || ri < rows.size()) {
            // The starting value is always replaced, since the loop runs only while one of the
            // lists has an entry left.
            std::uint32_t row = UINT32_MAX;
            if (ci < cells.size()) row = std::min(row, cells[ci].row());
            if (ri < rows.size()) row = std::min(row, rows[ri].row);
            out += "<row r=\"" + std::to_string(row) + "\"";
            if (ri < rows.size() && rows[ri].row == row) {
                if (rows[ri].height) out += " ht=\"" + numberText(*rows[ri].height) + "\" customHeight=\"1\"";
                if (rows[ri].format)
                    out += " s=\"" + std::to_string(xf(*rows[ri].format)) + "\" customFormat=\"1\"";
                // Moving on here, or in the cell loop below, makes each pass use up at least one
                // entry, because row is the smaller of the two heads.
                ++ri;
            }
            out += ">";
            for (; ci < cells.size() && cells[ci].row() == row; ++ci) out += cell(cells[ci]);
            out += "</row>";
        }
        out += "</sheetData>";
        if (!sheet.autoFilter.empty()) out += "<autoFilter ref=\"" + escapeXml(sheet.autoFilter) + "\"/>";
        if (!sheet.merged.empty()) {
            out += "<mergeCells count=\"" + std::to_string(sheet.merged.size()) + "\">";
            for (const auto& m : sheet.merged)
                out += "<mergeCell ref=\"" + cellReference(m.firstRow, m.firstCol) + ":" +
                       cellReference(m.lastRow, m.lastCol) + "\"/>";
            out += "</mergeCells>";
        }
        out += "</worksheet>";
        return out;
    }

    // Prints the format table as cellXfs, working out along the way which number formats and fills
    // it needs. It runs through xfOrder_ from the start, so the position of each xf is the index
    // already written into the sheets.
    std::string styles() {
        const StyleTable& st = wb_.styles;
        std::string numFmts;
        std::map<std::uint32_t, std::uint32_t> fmtIds;  // model id -> written id
        // Custom number formats conventionally start at 164, above the range kept for built-in
        // ones. They are renumbered in order of first use: if the model's id 200 comes up first
        // and 57 next, they become 164 and 165.
        std::uint32_t nextCustom = 164;
        std::vector<Rgb> fills;
        // Gives each distinct colour one fill. Indexes 0 and 1 belong to the two standard fills
        // written below, so the first colour gets 2: size 1 plus 1 when it is added, position 0
        // plus 2 when it is found again.
        auto fillId = [&](std::optional<Rgb> c) -> std::uint32_t {
            if (!c) return 0;
            auto it = std::find(fills.begin(), fills.end(), *c);
            if (it == fills.end()) {
                fills.push_back(*c);
                return static_cast<std::uint32_t>(fills.size() + 1);
            }
            return static_cast<std::uint32_t>(it - fills.begin() + 2);
        };
        std::string xfText;
        for (const auto& [format, dateFmt] : xfOrder_) {
            const CellFormat& cf = st.format(format);
            std::uint32_t numFmt = dateFmt ? dateFmt : cf.numFmt;
            // A date format set by cell() is a built-in id and goes out as it is; only the model's
            // own format may need a code.
            if (!dateFmt && !builtinNumFmt(st, numFmt)) {
                auto [it, added] = fmtIds.emplace(numFmt, nextCustom);
                if (added) {
                    numFmts += "<numFmt numFmtId=\"" + std::to_string(nextCustom) + "\" formatCode=\"" +
                               escapeXml(st.numFmtCode(numFmt)) + "\"/>";
                    ++nextCustom;
                }
                numFmt = it->second;
            }
            // Fonts are written below in the model's order without leaving any out, so the model's
            // index holds unchanged; one out of range becomes font 0.
            const std::uint32_t font = cf.font < st.fonts.size() ? cf.font : 0;
            const std::uint32_t fill = fillId(cf.fill);
            xfText += "<xf numFmtId=\"" + std::to_string(numFmt) + "\" fontId=\"" + std::to_string(font) +
                      "\" fillId=\"" + std::to_string(fill) + "\" borderId=\"0\" xfId=\"0\"" +
                      (numFmt ? " applyNumberFormat=\"1\"" : "") + (font ? " applyFont=\"1\"" : "") +
                      (fill ? " applyFill=\"1\"" : "") + "/>";
        }
        std::string out = std::string(kDecl) + "<styleSheet xmlns=\"" + kMain + "\">";
        if (!numFmts.empty()) out += "<numFmts count=\"" + std::to_string(fmtIds.size()) + "\">" + numFmts + "</numFmts>";
        out += "<fonts count=\"" + std::to_string(st.fonts.size()) + "\">";
        for (const Font& f : st.fonts) {
            out += "<font>";
            if (f.bold) out += "<b/>";
            if (f.italic) out += "<i/>";
            out += "<sz val=\"" + numberText(f.size) + "\"/>";
            if (f.color) out += "<color rgb=\"" + argbText(*f.color) + "\"/>";
            out += "<name val=\"" + escapeXml(f.name) + "\"/></font>";
        }
        out += "</fonts><fills count=\"" + std::to_string(fills.size() + 2) +
               "\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
        for (Rgb c : fills)
            out += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + argbText(c) +
                   "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
        out += "</fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
               "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
               "<cellXfs count=\"" + std::to_string(xfOrder_.size()) + "\">" + xfText + "</cellXfs>"
               "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
               "</styleSheet>";
        return out;
    }

    std::string sharedStrings() {
        std::string out = std::string(kDecl) + "<sst xmlns=\"" + kMain + "\" count=\"" +
                          std::to_string(stringOrder_.size()) + "\" uniqueCount=\"" +
                          std::to_string(stringOrder_.size()) + "\">";
        for (const std::string* s : stringOrder_) {
            // Without xml:space="preserve" a reader may drop white space at the ends of the text.
            const bool edge = !s->empty() && (s->front() == ' ' || s->back() == ' ' || s->front() == '\n' ||
                                              s->back() == '\n' || s->front() == '\t' || s->back() == '\t');
            out += std::string("<si><t") + (edge ? " xml:space=\"preserve\"" : "") + ">" + textEscape(*s) + "</t></si>";
        }
        return out + "</sst>";
    }

    // Element text: newlines and tabs stay as they are, a carriage return is kept by a reference.
    static std::string textEscape(const std::string& s) {
        std::string out;
        out.reserve(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            // a literal "_x0041_" would be read as an escape: its underscore is escaped itself
            if (c == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_' &&
                std::all_of(s.begin() + static_cast<long>(i) + 2, s.begin() + static_cast<long>(i) + 6,
                            [](char h) { return std::isxdigit(static_cast<unsigned char>(h)); })) {
                // Only the underscore is replaced; the loop then copies the rest. "_x0041_" comes
                // out as "_x005F_x0041_", which reads back as the original text and not as "A".
                out += "_x005F_";
                continue;
            }
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "&#13;"; break;
            default:
                // characters XML 1.0 cannot carry are written the way the office suite escapes them
                if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') {
                    // A vertical tab, byte 0x0B, becomes "_x000B_". The comparison is made as
                    // unsigned char so that UTF-8 bytes from 0x80 up, negative where char is
                    // signed, are copied and not taken for control characters.
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += c;
                }
            }
        }
        return out;
    }

    // Not a copy: the workbook must stay alive and unchanged while the parts are built.
    const WorkbookData& wb_;
    std::map<XfKey, std::uint32_t> xfs_;
    // The reverse of xfs_: xfOrder_[i] is the key whose index is i. Both grow together in xf().
    std::vector<XfKey> xfOrder_;
    std::map<std::string, std::uint32_t> strings_;
    // Points at keys inside strings_, so entries must not be erased from that map, and a copy of
    // this object would still point into the map of the first.
    std::vector<const std::string*> stringOrder_;
};

}  // namespace

std::vector<std::pair<std::string, std::string>> modelPackage(const WorkbookData& workbook) {
    return ModelWriter(workbook).parts();
}

// Undoes the numbering of parts(): "xl/worksheets/sheet3.xml" gives 2. It looks at the name alone,
// so the caller has to check the result against the number of sheets.
std::optional<std::size_t> modelSheetOfPart(std::string_view part) {
    constexpr std::string_view head = "xl/worksheets/sheet", tail = ".xml";
    if (!part.starts_with(head) || !part.ends_with(tail)) return std::nullopt;
    // The subtraction cannot wrap: the head has no dot and the tail begins with one, so the two
    // cannot overlap in a name that passed both tests.
    const std::string_view digits = part.substr(head.size(), part.size() - head.size() - tail.size());
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Turns away a missing number, one too large for size_t, trailing characters as in
    // "sheet3a.xml", and 0, which would wrap in n - 1.
    if (ec != std::errc() || end != digits.data() + digits.size() || n == 0) return std::nullopt;
    return n - 1;
}

}  // namespace soronea::excel::writer
