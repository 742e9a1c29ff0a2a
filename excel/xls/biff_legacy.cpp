/*
 * Reads a bare BIFF2, BIFF3 or BIFF4 worksheet or macro sheet stream into a workbook of one sheet.
 * The free functions at the end recognise such a stream, name its sheet or load it; loading walks
 * the records once, in stream order. Font, format and XF records are first gathered raw and become
 * the workbook's style table when a row, column or cell needs it, because a cell's format decides
 * how its number is read. A formula whose result is text is held back until the string record
 * after it supplies that text.
 */
#include "excel/xls/biff_legacy.h"

#include <map>
#include <optional>

#include "excel/sheet_builder.h"
#include "excel/open_error.h"
#include "excel/biff_cells.h"
#include "excel/xls/biff_layout.h"
#include "excel/xls/biff_records.h"
#include "excel/xls/biff_strings.h"
#include "excel/codepage.h"
#include "excel/xls/xls_palette.h"

namespace soronea::excel::xls {
namespace {

namespace legacy {
// Ids 0x0001 to 0x0006 are cells with three attribute bytes after row and column, where the 0x02xx
// and 0x04xx cells have a 16-bit XF index. readCell picks the layout by id alone, not by the
// stream's version.
constexpr std::uint16_t Blank2 = 0x0001;
constexpr std::uint16_t Integer2 = 0x0002;
constexpr std::uint16_t Number2 = 0x0003;
constexpr std::uint16_t Label2 = 0x0004;
constexpr std::uint16_t BoolErr2 = 0x0005;
constexpr std::uint16_t Formula2 = 0x0006;
constexpr std::uint16_t String2 = 0x0007;
constexpr std::uint16_t Format2 = 0x001E;
constexpr std::uint16_t Xf2 = 0x0043;
constexpr std::uint16_t Ixfe2 = 0x0044;
constexpr std::uint16_t FontColor2 = 0x0045;
constexpr std::uint16_t Font3 = 0x0231;
constexpr std::uint16_t Xf3 = 0x0243;
constexpr std::uint16_t Formula3 = 0x0206;
constexpr std::uint16_t Formula4 = 0x0406;
constexpr std::uint16_t Xf4 = 0x0443;
}  // namespace legacy

// The office suite names the one sheet of a BIFF2-BIFF4 worksheet file after the file.
std::string sheetNameOfFile(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // "/data/sales.v2.xls" gives "sales.v2": only the last extension goes.
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // A leading dot is part of the name, so ".xls" stays as it is; a path that ends in a slash
    // leaves nothing and gives "Sheet1".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name.empty() ? "Sheet1" : name;
}

// A font as its record gives it. Colour index and name bytes stay raw until finishStyles, which
// resolves them with the palette and code page known by then.
struct LegacyFont {
    Font font;
    std::uint16_t color = 0x7FFF;
    std::string rawName;
};

// The parts of an XF record that reach the model, as indexes still to be resolved.
struct LegacyXf {
    std::uint8_t font = 0;
    std::uint8_t format = 0;  // index into the FORMAT records, in their order
    std::uint8_t pattern = 0;
    // 64 and 65 remain only for BIFF2 XFs, which set no colours here; the 5-bit fields of later
    // XFs reach 31 at most.
    std::uint8_t fore = 64;
    std::uint8_t back = 65;
};

// One worksheet (or macro sheet) stream of Excel 2.x, 3.0 or 4.0.
class LegacyBook {
public:
    // Keeps a view of the stream and a reference to the path, so both must outlive the object.
    LegacyBook(std::span<const unsigned char> stream, const std::string& path) : stream_(stream), path_(path) {}

    // Can be called once per object, as it moves the workbook out at the end.
    std::unique_ptr<WorkbookData> read() {
        RecordReader rr(stream_, path_);
        Record r;
        if (!rr.next(r)) throw OpenError(OpenFailure::Corrupt, path_, "empty worksheet stream");
        // The version comes from the id of the BOF record, not from the version field inside it.
        version_ = r.id == rec::Bof2 ? 2 : r.id == rec::Bof3 ? 3 : r.id == rec::Bof4 ? 4 : 0;
        if (!version_) corrupt(path_, r, "the stream does not start with BOF");
        const std::uint16_t dt = r.u16at(2);
        SheetKind kind = SheetKind::Worksheet;
        if (dt == 0x0040) kind = SheetKind::Macrosheet;
        else if (dt != 0x0010)
            throw OpenError(OpenFailure::Unsupported, path_, where(r, "an Excel 4 workbook or chart stream"));

        wb_->format = FileFormat::Xls;
        wb_->path = path_;
        Sheet& sheet = wb_->addSheet(sheetNameOfFile(path_), kind);
        SheetBuilder cells(sheet, path_, "the worksheet");
        std::optional<CellEntry> pendingString;
        int nextXf = -1;  // BIFF2: an IXFE record names the next cell's XF
        bool sawEof = false;
        while (rr.next(r)) {
            if (r.id == rec::Eof) {
                sawEof = true;
                break;
            }
            // The text of a formula must come in the very next record. If another record follows
            // instead, the cell is added with empty text before that record is handled, which
            // keeps the cells in stream order.
            if (pendingString && r.id != rec::String && r.id != legacy::String2) {
                pendingString->string = wb_->strings.add("");
                cells.add(*pendingString);
                pendingString.reset();
            }
            switch (r.id) {
            case rec::FilePass: throw OpenError(OpenFailure::Encrypted, path_, where(r, "Excel 2-4 password"));
            case rec::CodePage:
                codepage_ = r.u16at(0);
                // The decoder is bound to its code page, so it is dropped here and built anew at
                // its next use.
                decoder_.reset();
                break;
            case rec::DateMode: wb_->date1904 = r.u16at(0) == 1; break;
            case rec::Font:
            case legacy::Font3: readFont(r); break;
            case legacy::FontColor2:
                // The colour belongs to the font record read last; BIFF2 fonts have no colour
                // field of their own.
                if (!fonts_.empty()) fonts_.back().color = r.u16at(0);
                break;
            case legacy::Format2:
            case rec::Format: readFormat(r); break;
            case legacy::Xf2:
            case legacy::Xf3:
            case legacy::Xf4: readXf(r); break;
            case rec::Palette: palette_.load(r.data); break;
            case legacy::Ixfe2: nextXf = r.u16at(0); break;
            case rec::Row:
                // The callback below checks against xfCount_, which is 0 until the styles are
                // built; without this call each row would fall back to format 0.
                finishStyles();
                readRowRecord(r, sheet, [this](std::uint16_t xf) { return xf < xfCount_ ? std::uint32_t(xf) : 0u; });
                break;
            case rec::ColInfo:
                finishStyles();
                readColInfoRecord(r, sheet, [this](std::uint16_t xf) { return xf < xfCount_ ? std::uint32_t(xf) : 0u; });
                break;
            case rec::DefaultRowHeight: readDefaultRowHeight(r, sheet); break;
            case rec::String:
            case legacy::String2:
                if (pendingString) {
                    // STRING of BIFF3 and later counts its bytes in 16 bits, the BIFF2 one in 8.
                    pendingString->string = wb_->strings.add(byteString(r, 0, r.id == rec::String));
                    cells.add(*pendingString);
                    pendingString.reset();
                }
                break;
            default: {
                // Costs nothing once the styles are built. A font, format or XF record clears the
                // flag, and the next call rebuilds the table.
                finishStyles();
                std::optional<CellEntry> c = readCell(r, nextXf);
                nextXf = -1;
                if (!c) break;
                // A cell that waits for its text is not in the sheet yet; it is added when the
                // string record or its absence settles the text.
                if (c->kind == ValueKind::Text && c->string == kPending) pendingString = c;
                else cells.add(*c);
                break;
            }
            }
        }
        // a bare stream has no container to say it was cut short: its EOF record does
        if (!sawEof) throw OpenError(OpenFailure::Corrupt, path_, "the worksheet ends without its EOF record");
        // EOF leaves the loop before the check for a waiting formula, so one that is the last
        // record before EOF is completed here.
        if (pendingString) {
            pendingString->string = wb_->strings.add("");
            cells.add(*pendingString);
        }
        // A sheet without rows, columns or cells may not have built its styles yet.
        finishStyles();
        sheet.finish();
        return std::move(wb_);
    }

private:
    // Stands in CellEntry::string for text still to come; it is not an index into the string
    // table.
    static constexpr std::uint32_t kPending = 0xFFFFFFFF;

    CodepageDecoder& decoder() {
        // 1200 is UTF-16, which cannot apply to the 8-bit strings of these versions, so 1252 takes
        // its place.
        if (!decoder_) decoder_ = std::make_unique<CodepageDecoder>(codepage_ == 1200 ? 1252 : codepage_);
        return *decoder_;
    }
    // Must come before reads through a raw pointer into the record. u16at needs no such check, as
    // it gives 0 past the end.
    void need(const Record& r, std::size_t n) {
        if (r.size() < n) corrupt(path_, r, "record too short");
    }

    std::string byteString(const Record& r, std::size_t at, bool count16) {
        // Clamped because subspan with an offset past the end is undefined; a record that short
        // gives an empty string.
        SegmentReader s(r.data.subspan(std::min(at, r.size())));
        BiffText t;
        readByteString(s, count16, decoder(), t);  // a string cut short keeps what is there
        return t.utf8;
    }

    void readFont(const Record& r) {
        need(r, 5);
        LegacyFont f;
        // Heights are in twentieths of a point: 200 is 10 points.
        f.font.size = r.u16at(0) / 20.0;
        const std::uint16_t flags = r.u16at(2);
        f.font.bold = (flags & 0x01) != 0;
        f.font.italic = (flags & 0x02) != 0;
        if (flags & 0x04) f.font.underline = Underline::Single;
        f.font.strike = (flags & 0x08) != 0;
        std::size_t at = 4;
        if (r.id == legacy::Font3) {
            f.color = r.u16at(4);
            at = 6;
        }
        // The name is a count byte and that many bytes. A count larger than the record is cut to
        // what is there, and a record that ends before the count leaves the name empty.
        if (at < r.size()) {
            const std::size_t n = r.data[at];
            const auto avail = std::min(n, r.size() - at - 1);
            f.rawName.assign(reinterpret_cast<const char*>(r.data.data() + at + 1), avail);
        }
        fonts_.push_back(std::move(f));
        stylesDone_ = false;
    }

    void readFormat(const Record& r) {
        // In BIFF4 two bytes precede the string. They are skipped, since formats are numbered by
        // their order in the stream.
        formats_.push_back(byteString(r, version_ == 4 && r.id == rec::Format ? 2 : 0, false));
        stylesDone_ = false;
    }

    void readXf(const Record& r) {
        LegacyXf x;
        if (r.id == legacy::Xf2) {
            need(r, 4);
            x.font = r.data[0];
            // Only the low six bits are the format index.
            x.format = r.data[2] & 0x3F;
        } else {
            need(r, 8);
            x.font = r.data[0];
            x.format = r.data[1];
            // Pattern in bits 0-5, foreground in 6-10, background in 11-15: 0xCA81 gives pattern
            // 1, foreground 10 and background 25.
            const std::uint16_t area = r.u16at(6);
            x.pattern = area & 0x3F;
            x.fore = (area >> 6) & 0x1F;
            x.back = (area >> 11) & 0x1F;
        }
        xfs_.push_back(x);
        stylesDone_ = false;
    }

    // Maps a font index to its place in the style table: 3 stays 3, 5 becomes 4, while 4 and
    // indexes past the table give 0. The table's fonts must be filled first.
    std::uint32_t fontRecord(std::uint32_t index) const {
        // as in later versions, font index 4 does not exist
        const std::uint32_t record = index < 4 ? index : index - 1;
        return (index != 4 && record < wb_->styles.fonts.size()) ? record : 0;
    }

    CellFormat formatOf(std::uint8_t font, std::uint8_t format) const {
        CellFormat f;
        f.font = fontRecord(font);
        if (format < formats_.size()) {
            // The same 164 + position under which finishStyles stores the code. An index past the
            // list keeps the default number format.
            f.numFmt = 164 + format;
            f.isDate = isDateCode(formats_[format]);
        }
        return f;
    }

    // Rebuilds the style table from the gathered records. Fonts go before formats, because
    // fontRecord checks indexes against the finished font list.
    void finishStyles() {
        if (stylesDone_) return;
        stylesDone_ = true;
        StyleTable& st = wb_->styles;
        if (!fonts_.empty()) {
            st.fonts.clear();
            for (const auto& f : fonts_) {
                Font font = f.font;
                font.name = decoder().toUtf8(f.rawName);
                // 0x7FFF marks an automatic colour, which the palette knows as index 64.
                font.color = palette_.color(f.color == 0x7FFF ? 64 : f.color);
                st.fonts.push_back(font);
            }
        } else {
            st.fonts = {defaultBiffFont()};
        }
        st.numFmtCodes.clear();
        for (std::size_t i = 0; i < formats_.size(); ++i)
            st.numFmtCodes.emplace_back(std::uint32_t(164 + i), formats_[i]);
        st.formats.clear();
        for (const LegacyXf& x : xfs_) {
            CellFormat f = formatOf(x.font, x.format);
            f.patternFill = biffFill(x.pattern, x.fore, x.back, palette_);
            f.fill = shownColor(f.patternFill);
            st.formats.push_back(f);
        }
        // Format 0 must exist, as it is the fallback for bad XF indexes.
        if (st.formats.empty()) st.formats.push_back(formatOf(0, 0));
        // Counted before formatOfAttributes appends formats of its own, so that XF indexes are
        // checked against XF records only.
        xfCount_ = static_cast<std::uint32_t>(st.formats.size());
        // XF 15 is the default cell format, so the fallback at index 0 takes its look when the
        // stream has that many XFs.
        if (st.formats.size() > 15) st.formats[0] = st.formats[15];
        // The cached indexes point into the table just replaced.
        attrFormats_.clear();
    }

    // BIFF2 cells carry their attributes in three bytes; without XF records, the font
    // and number format come from there.
    std::uint32_t formatOfAttributes(const unsigned char* attr, int ixfe) {
        if (!xfs_.empty()) {
            std::uint32_t xf = attr[0] & 0x3F;
            // Six bits reach only 62; 63 says that the real index is in the IXFE record before the
            // cell. With no such record, 63 itself is used.
            if (xf == 63 && ixfe >= 0) xf = std::uint32_t(ixfe);
            return xf < xfCount_ ? xf : 0;
        }
        // Font in the top two bits, format in the low six: 0x83 is font 2 and format 3, cached
        // under key 515. Cells with the same pair share one format.
        const std::uint8_t font = (attr[1] >> 6) & 0x03, format = attr[1] & 0x3F;
        const int key = font << 8 | format;
        auto it = attrFormats_.find(key);
        if (it != attrFormats_.end()) return it->second;
        wb_->styles.formats.push_back(formatOf(font, format));
        const auto index = static_cast<std::uint32_t>(wb_->styles.formats.size() - 1);
        attrFormats_.emplace(key, index);
        return index;
    }

    void setNumber(CellEntry& c, double v) const {
        // The cell's format must be set before this call, since it decides between a number and a
        // date.
        setNumberValue(c, v, wb_->styles.format(c.format).isDate, wb_->date1904);
    }

    // A formula's cached result: 8 bytes, a double unless the last two are 0xFFFF.
    void setResult(CellEntry& c, const unsigned char* res) {
        if (isNumberResult(res)) {
            setNumber(c, f64(res));
            return;
        }
        switch (setOtherResult(c, res)) {
        // Makes read() hold the cell back for its string record.
        case ResultText::InStringRecord: c.string = kPending; break;
        case ResultText::Empty: c.string = wb_->strings.add(""); break;
        case ResultText::None: break;
        }
    }

    // Gives nothing for a record that is not a cell. Row and column become 1-based, and the format
    // is set before the value because setNumber depends on it.
    std::optional<CellEntry> readCell(const Record& r, int ixfe) {
        CellEntry c;
        c.row = r.u16at(0) + 1u;
        c.col = r.u16at(2) + 1u;
        switch (r.id) {
        case legacy::Blank2:
        case legacy::Integer2:
        case legacy::Number2:
        case legacy::Label2:
        case legacy::BoolErr2:
        case legacy::Formula2: {
            // Row, column and three attribute bytes; the value starts at offset 7, and its length
            // is checked per kind.
            need(r, 7);
            c.format = formatOfAttributes(r.data.data() + 4, ixfe);
            const unsigned char* p = r.data.data() + 7;
            switch (r.id) {
            case legacy::Blank2: break;
            case legacy::Integer2:
                need(r, 9);
                setNumber(c, u16(p));
                break;
            case legacy::Number2:
                need(r, 15);
                setNumber(c, f64(p));
                break;
            case legacy::Label2:
                c.kind = ValueKind::Text;
                c.string = wb_->strings.add(byteString(r, 7, false));
                break;
            case legacy::BoolErr2:
                need(r, 9);
                setBoolErrValue(c, p[0], p[1]);
                break;
            // Only Formula2 is left: its 8-byte result ends at 15.
            default:
                need(r, 15);
                setResult(c, p);
                break;
            }
            return c;
        }
        case rec::Blank:
        case rec::Number:
        case rec::Rk:
        case rec::Label:
        case rec::BoolErr:
        case legacy::Formula3:
        case legacy::Formula4: {
            need(r, 6);
            const std::uint16_t xf = r.u16at(4);
            // An XF index past the table falls back to format 0.
            c.format = xf < xfCount_ ? xf : 0;
            const unsigned char* p = r.data.data() + 6;
            switch (r.id) {
            case rec::Blank: break;
            case rec::Number:
                need(r, 14);
                setNumber(c, f64(p));
                break;
            case rec::Rk:
                need(r, 10);
                setNumber(c, rkValue(u32(p)));
                break;
            case rec::Label:
                c.kind = ValueKind::Text;
                c.string = wb_->strings.add(byteString(r, 6, true));
                break;
            case rec::BoolErr:
                need(r, 8);
                setBoolErrValue(c, p[0], p[1]);
                break;
            // The formulas of BIFF3 and BIFF4, whose result takes bytes 6 to 13.
            default:
                need(r, 14);
                setResult(c, p);
                break;
            }
            return c;
        }
        default: return std::nullopt;
        }
    }

    std::span<const unsigned char> stream_;
    const std::string& path_;
    std::unique_ptr<WorkbookData> wb_ = std::make_unique<WorkbookData>();
    int version_ = 0;
    std::uint16_t codepage_ = 1252;
    std::unique_ptr<CodepageDecoder> decoder_;
    std::vector<LegacyFont> fonts_;
    std::vector<std::string> formats_;
    std::vector<LegacyXf> xfs_;
    // XF formats in the style table, without those made from BIFF2 attributes.
    std::uint32_t xfCount_ = 0;
    std::map<int, std::uint32_t> attrFormats_;
    Palette palette_;
    bool stylesDone_ = false;
};

}  // namespace

bool isLegacyBiff(std::span<const unsigned char> stream) {
    // Four bytes are a record's id and length; less cannot hold even a header.
    if (stream.size() < 4) return false;
    const std::uint16_t id = u16(stream.data());
    return id == rec::Bof2 || id == rec::Bof3 || id == rec::Bof4;
}

std::unique_ptr<WorkbookData> readLegacyBiff(std::span<const unsigned char> stream, const std::string& path) {
    return LegacyBook(stream, path).read();
}

// Reads only the first record and accepts the same stream types as read(). It does not check the
// BOF id, so callers should have asked isLegacyBiff.
std::vector<std::string> legacyBiffSheetNames(std::span<const unsigned char> stream, const std::string& path) {
    RecordReader rr(stream, path);
    Record r;
    if (!rr.next(r)) throw OpenError(OpenFailure::Corrupt, path, "empty worksheet stream");
    const std::uint16_t dt = r.u16at(2);
    if (dt != 0x0010 && dt != 0x0040)
        throw OpenError(OpenFailure::Unsupported, path, where(r, "an Excel 4 workbook or chart stream"));
    return {sheetNameOfFile(path)};
}

}  // namespace soronea::excel::xls
