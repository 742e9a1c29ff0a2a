/*
 * Reads the workbook stream of an .xls file, record by record, into a WorkbookData. readGlobals
 * has to run first: it settles the BIFF version and code page, gathers fonts, formats, shared
 * strings and the sheet list, and ends with finishStyles, which resolves the raw style records.
 * takeWorkbook then goes to each sheet's offset, where readSheet offers a record to one family of
 * readers after another until one takes it. Cells refer to the finished formats and to the string
 * pool by index. When only the sheet names are wanted, the same walk through the globals skips
 * style, string and formula records.
 */
#include "excel/xls/biff_book.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "excel/sheet_builder.h"
#include "excel/open_error.h"
#include "excel/biff_cells.h"
#include "excel/xls/biff_formulas.h"
#include "excel/xls/biff_layout.h"
#include "excel/xls/biff_records.h"
#include "excel/xls/biff_strings.h"
#include "excel/codepage.h"
#include "excel/xls/xls_decrypt.h"
#include "excel/xls/xls_palette.h"
#include "excel/ooxml/xlsx_styles.h"

namespace soronea::excel::xls {
namespace {

// The colour stays an index until finishStyles, because the palette may be replaced by a record
// that comes after the fonts.
struct RawFont {
    Font font;
    std::uint16_t colorIndex = 0x7FFF;
    std::string rawName;  // BIFF5: the name's bytes, decoded once the code page is known
};

// Both XF layouts, BIFF5 and BIFF8, are unpacked into this one form, so finishStyles need not know
// the version. Colours are still palette indexes and font is still the file's index, which skips
// 4.
struct RawXf {
    std::uint16_t font = 0;
    std::uint16_t numFmt = 0;
    std::uint8_t pattern = 0;
    std::uint8_t fore = 64;
    std::uint8_t back = 65;
    Alignment alignment;
    // left, right, top, bottom, diagonal: line style and colour index
    std::uint8_t lineStyle[5] = {};
    std::uint8_t lineColor[5] = {64, 64, 64, 64, 64};
    bool diagonalDown = false, diagonalUp = false;
};

// The office suite's numbers for underlines, in FONT records of every version.
Underline underlineOf(std::uint8_t uls) {
    switch (uls) {
    case 0x01: return Underline::Single;
    case 0x02: return Underline::Double;
    case 0x21: return Underline::SingleAccounting;
    case 0x22: return Underline::DoubleAccounting;
    default: return Underline::None;
    }
}

// The alignment bits of the byte at offset 6 of an XF, alike from BIFF3 to BIFF8.
void readAlignmentByte(std::uint8_t b, Alignment& a) {
    // Bits 0-2 are the horizontal alignment, bit 3 is wrapping and bits 4-6 are the vertical
    // alignment. 0x1A gives horizontal 2, wrap on and vertical 1. Vertical values 5 to 7 have no
    // meaning here and become Bottom.
    a.horizontal = static_cast<HorizontalAlignment>(b & 7);
    a.wrap = b & 0x08;
    const unsigned v = (b >> 4) & 7;
    a.vertical = v <= 4 ? static_cast<VerticalAlignment>(v) : VerticalAlignment::Bottom;
}

// A note's text as TXO gives it, in the CONTINUE records after it: each begins with the
// flag byte that says whether its characters are 16-bit.
std::string txoText(std::uint16_t length, std::vector<std::span<const unsigned char>> segments) {
    std::string out;
    if (segments.empty()) return out;
    // Only the first segment's flag byte is read here. The segments are not joined beforehand,
    // since joining would bury the later flag bytes among the characters.
    SegmentReader s(std::move(segments));
    std::uint8_t flags = 0;
    if (s.u8(flags)) s.chars(length, flags & 1, out);  // a text cut short keeps what is there
    return out;
}

// The sheet types of a BOUNDSHEET record.
constexpr std::uint8_t kWorksheetOrDialog = 0, kMacroSheet = 1, kChartSheet = 2, kVbaModule = 6;

// One BOUNDSHEET record. The offset is where the sheet's BOF lies in the workbook stream. A BIFF5
// name waits in rawName until finishStyles decodes it into name.
struct SheetEntry {
    std::string name;
    std::string rawName;
    std::uint32_t offset = 0;
    std::uint8_t visibility = 0;
    std::uint8_t type = kWorksheetOrDialog;
};

// What the records of one sheet substream fill: the sheet, and a formula whose text
// result is still to come in the STRING record after it.
struct SheetReading {
    SheetBuilder& cells;
    // Holds the whole cell, position and format included, so that the STRING record has only to
    // supply the text.
    std::optional<CellEntry> pendingString;
    BiffSheetFormulas* formulas = nullptr;
    // Notes: BIFF8 keeps a note's text in the TXO after the OBJ of its id, and the NOTE
    // at the sheet's end names the cell, author and object.
    std::uint16_t lastObject = 0;
    // Keyed by object id. A text whose id no NOTE record names is dropped with this struct at the
    // end of the sheet.
    std::unordered_map<std::uint16_t, std::string> noteTexts{};
    // Kept here until the sheet's end, because in BIFF5 a later NOTE record may still add to the
    // last one.
    std::vector<Note> notes{};
};

// Serves one workbook, once: readGlobals, then either sheetNames or takeWorkbook, which gives wb_
// away. The path and options are held by reference and have to outlive the object.
class BiffBook {
public:
    BiffBook(WorkbookStream stream, const std::string& path, const OpenOptions& options)
        : stream_(std::move(stream)), path_(path), options_(options),
          progress_(options.watch, stream_.bytes.size(), stream_.bytes.size()) {}

    void readGlobals(bool namesOnly);
    // VBA modules stand in the same list as the sheets but hold no cells. They are left out here
    // just as in takeWorkbook, so both give the same sheets in the same order.
    std::vector<std::string> sheetNames() const {
        std::vector<std::string> out;
        for (const auto& s : sheets_)
            if (s.type != kVbaModule) out.push_back(s.name);
        return out;
    }
    std::unique_ptr<WorkbookData> takeWorkbook() {
        for (const auto& s : sheets_) {
            if (s.type == kVbaModule) continue;
            readSheet(s);
        }
        return std::move(wb_);
    }

private:
    [[noreturn]] void fail(const Record& r, const std::string& what) { corrupt(path_, r, what); }
    // Goes before reads at fixed offsets: once it returns, offsets 0 to n - 1 are within the
    // record.
    void need(const Record& r, std::size_t n) {
        if (r.size() < n) fail(r, "record too short");
    }

    // Gathers a record's data and that of the CONTINUE records behind it. The next id is looked at
    // before the record is taken, so the first record of another kind stays for the caller's loop.
    // The pieces stay separate because a BIFF8 string that crosses into a CONTINUE record has a
    // new flag byte there.
    std::vector<std::span<const unsigned char>> withContinues(RecordReader& rr, std::span<const unsigned char> first) {
        std::vector<std::span<const unsigned char>> segs{first};
        Record c;
        while (rr.peekId() == rec::Continue && rr.next(c)) segs.push_back(c.data);
        return segs;
    }

    void readBof(const Record& r);
    void readFont(const Record& r);
    void readFormat(const Record& r);
    void readXf(const Record& r);
    void readBoundSheet(const Record& r);
    void readSst(RecordReader& rr, const Record& r);
    void finishStyles();

    void readSheet(const SheetEntry& entry);
    // The record families of a sheet substream; each returns false for a record not its own.
    bool readValueRecord(const Record& r, SheetReading& s);
    bool readTextRecord(RecordReader& rr, const Record& r, SheetReading& s);
    bool readFormulaRecord(RecordReader& rr, const Record& r, SheetReading& s);
    bool readLayoutRecord(const Record& r, Sheet& sheet);
    bool readNoteRecord(RecordReader& rr, const Record& r, SheetReading& s);
    void flushPendingString(SheetReading& s);
    // An index with no format behind it turns into 0, which finishStyles makes a copy of the
    // default cell format where there is one. With no XF records at all xfCount_ is 0, so every
    // cell gets format 0.
    std::uint32_t formatOf(std::uint16_t ixfe) const { return ixfe < xfCount_ ? ixfe : 0; }
    // An empty cell at (row, col), 1-based, in XF ixfe's format.
    CellEntry cellAt(std::uint32_t row, std::uint32_t col, std::uint16_t ixfe) const {
        CellEntry c;
        c.row = row;
        c.col = col;
        c.format = formatOf(ixfe);
        return c;
    }
    void addNumber(SheetBuilder& sheet, std::uint32_t row, std::uint32_t col, std::uint16_t ixfe, double v);
    void addText(SheetBuilder& sheet, std::uint32_t row, std::uint32_t col, std::uint16_t ixfe, const BiffText& t);
    std::uint32_t poolText(const BiffText& t);
    RunFont runFont(std::uint16_t fontIndex) const;

    WorkbookStream stream_;
    const std::string& path_;
    const OpenOptions& options_;
    std::unique_ptr<WorkbookData> wb_ = std::make_unique<WorkbookData>();
    int biff_ = 8;
    std::uint16_t codepage_ = 1252;
    std::unique_ptr<CodepageDecoder> decoder_;
    std::vector<RawFont> fonts_;
    std::vector<RawXf> xfs_;
    std::uint32_t xfCount_ = 0;
    std::vector<SheetEntry> sheets_;
    std::vector<std::uint32_t> sst_;  // shared string index -> pool index
    Palette palette_;
    BiffFormulaNames formulaNames_;
    WorkbookCells workbookCells_;
    WalkProgress progress_;

    CodepageDecoder& decoder() {
        // Built at first use, so that a CODEPAGE record can still change the number. The record
        // also drops a decoder built earlier, or the old code page would stay in force.
        if (!decoder_) decoder_ = std::make_unique<CodepageDecoder>(codepage_);
        return *decoder_;
    }
};

void BiffBook::readBof(const Record& r) {
    need(r, 4);
    // An unknown version number is not refused. A BOF of at least 16 bytes, or a stream name of
    // eight letters rather than the four of "Book", then counts as BIFF8, anything else as BIFF5.
    const std::uint16_t vers = r.u16at(0), dt = r.u16at(2);
    if (vers == rec::kBiff8) biff_ = 8;
    else if (vers == rec::kBiff5) biff_ = 5;
    else if (vers == rec::kBiff4 || vers == rec::kBiff3 || vers == rec::kBiff2 || vers == rec::kBiff2Early)
        throw OpenError(OpenFailure::Unsupported, path_, where(r, "BIFF2-BIFF4 workbook"));
    else
        biff_ = (r.size() >= 16 || stream_.name.size() == 8) ? 8 : 5;  // "Workbook" holds BIFF8
    if (dt != rec::kGlobalsSubstream) throw OpenError(OpenFailure::Unsupported, path_, where(r, "no workbook globals"));
    // For BIFF5 this is only the starting value, used when no CODEPAGE record follows.
    codepage_ = biff_ == 8 ? 1200 : 1252;
}

void BiffBook::readFont(const Record& r) {
    need(r, 15);
    // Counted before the font is stored, so the limit holds before the list grows.
    requireStyleCount(fonts_.size() + 1, path_, where(r, "fonts"));
    RawFont f;
    // The height is in twentieths of a point: 220 gives 11.
    f.font.size = r.u16at(0) / 20.0;
    f.font.italic = (r.u16at(2) & 0x02) != 0;
    f.font.strike = (r.u16at(2) & 0x08) != 0;
    f.font.underline = underlineOf(r.data[10]);
    f.colorIndex = r.u16at(4);
    // The weight is a number, 400 for normal and 700 for bold; it is reduced to a yes or no here.
    f.font.bold = r.u16at(6) >= 700;
    // The name begins with its length byte at offset 14, which is why 15 bytes are the least a
    // font can have.
    SegmentReader s(r.data.subspan(14));
    if (biff_ == 8) {
        if (!readShortUnicodeString(s, f.font.name)) fail(r, "font name");
    } else {
        std::uint8_t n;
        if (!s.u8(n) || !s.bytes(n, f.rawName)) fail(r, "font name");
    }
    fonts_.push_back(std::move(f));
}

void BiffBook::readFormat(const Record& r) {
    need(r, 3);
    const std::uint16_t id = r.u16at(0);
    SegmentReader s(r.data.subspan(2));
    BiffText t;
    // Some writers cut the code a character short; the office suite reads what is there.
    if (biff_ == 8) readUnicodeString(s, t);
    else readByteString(s, false, decoder(), t);
    auto& codes = wb_->styles.numFmtCodes;
    // A later FORMAT record with the same id replaces the code instead of adding a second entry
    // for that id.
    auto it = std::find_if(codes.begin(), codes.end(), [&](const auto& c) { return c.first == id; });
    if (it != codes.end()) it->second = t.utf8;
    else codes.emplace_back(id, t.utf8);
}

void BiffBook::readXf(const Record& r) {
    requireStyleCount(xfs_.size() + 1, path_, where(r, "cell formats"));
    RawXf x;
    if (biff_ == 8) {
        need(r, 20);
        x.font = r.u16at(0);
        x.numFmt = r.u16at(2);
        // The 32 bits at offset 14 are shared: colours of the top, bottom and diagonal lines in
        // bits 0-20, the diagonal's style in bits 21-24 and the fill pattern in the top six. A
        // value of 0x04000000 is therefore pattern 1 and no lines.
        x.pattern = std::uint8_t((r.u32at(14) >> 26) & 0x3F);
        const std::uint16_t colors = r.u16at(18);
        x.fore = std::uint8_t(colors & 0x7F);
        x.back = std::uint8_t((colors >> 7) & 0x7F);
        readAlignmentByte(r.data[6], x.alignment);
        x.alignment.rotation = xlsx::rotationOf(r.data[7]);
        x.alignment.indent = r.data[8] & 0x0F;
        x.alignment.shrink = r.data[8] & 0x10;
        const std::uint32_t lines = r.u32at(10), more = r.u32at(14);
        // Four bits a side in the order left, right, top, bottom: low bits of 0x4321 give the
        // styles 1, 2, 3 and 4. The colours of left and right follow from bit 16, seven bits each,
        // and the two top bits switch the diagonals on.
        for (int i = 0; i < 4; ++i) x.lineStyle[i] = std::uint8_t((lines >> (4 * i)) & 0x0F);
        x.lineColor[0] = std::uint8_t((lines >> 16) & 0x7F);
        x.lineColor[1] = std::uint8_t((lines >> 23) & 0x7F);
        x.diagonalDown = lines & (1u << 30);
        x.diagonalUp = lines & (1u << 31);
        x.lineColor[2] = std::uint8_t(more & 0x7F);
        x.lineColor[3] = std::uint8_t((more >> 7) & 0x7F);
        x.lineColor[4] = std::uint8_t((more >> 14) & 0x7F);
        x.lineStyle[4] = std::uint8_t((more >> 21) & 0x0F);
    } else {
        need(r, 16);
        x.font = r.u16at(0);
        x.numFmt = r.u16at(2);
        // BIFF5 packs the same facts differently. The bottom line shares this word with the fill,
        // the other three sides are in the next one, and a line style has three bits instead of
        // four. There are no diagonals, so those fields keep their defaults.
        const std::uint32_t area = r.u32at(8);
        x.fore = std::uint8_t(area & 0x7F);
        x.back = std::uint8_t((area >> 7) & 0x7F);
        x.pattern = std::uint8_t((area >> 16) & 0x3F);
        readAlignmentByte(r.data[6], x.alignment);
        // the orientation of BIFF5: none, stacked, 90 degrees up, 90 degrees down
        static constexpr std::uint8_t rotations[4] = {0, kStackedText, 90, 180};
        x.alignment.rotation = rotations[r.data[7] & 3];
        const std::uint32_t sides = r.u32at(12);
        // The indexes follow RawXf's order of left, right, top, bottom, not the order of the bits:
        // the lowest bits of sides belong to the top line, index 2.
        x.lineStyle[3] = std::uint8_t((area >> 22) & 7);
        x.lineColor[3] = std::uint8_t((area >> 25) & 0x7F);
        x.lineStyle[2] = std::uint8_t(sides & 7);
        x.lineStyle[0] = std::uint8_t((sides >> 3) & 7);
        x.lineStyle[1] = std::uint8_t((sides >> 6) & 7);
        x.lineColor[2] = std::uint8_t((sides >> 9) & 0x7F);
        x.lineColor[0] = std::uint8_t((sides >> 16) & 0x7F);
        x.lineColor[1] = std::uint8_t((sides >> 23) & 0x7F);
    }
    xfs_.push_back(x);
}

void BiffBook::readBoundSheet(const Record& r) {
    // Four bytes of offset, one of visibility, one of type and the name's length byte make seven.
    need(r, 7);
    requireSheetCount(sheets_.size() + 1, path_, where(r, "sheet list"));
    SheetEntry e;
    e.offset = r.u32at(0);
    // Only the two low bits tell the visibility. readSheet treats any value but 0 as hidden.
    e.visibility = r.data[4] & 0x03;
    e.type = r.data[5];
    SegmentReader s(r.data.subspan(6));
    if (biff_ == 8) {
        if (!readShortUnicodeString(s, e.name)) fail(r, "sheet name");
    } else {
        std::uint8_t n;
        if (!s.u8(n) || !s.bytes(n, e.rawName)) fail(r, "sheet name");
    }
    sheets_.push_back(std::move(e));
}

void BiffBook::readSst(RecordReader& rr, const Record& r) {
    need(r, 8);
    // The number of distinct strings. It only sizes the reservations below; the count of
    // references at offset 0 is not used.
    const std::uint32_t unique = r.u32at(4);
    auto segs = withContinues(rr, r.data.subspan(8));
    std::size_t bytes = 0;
    for (const auto& s : segs) bytes += s.size();
    // the counts are not trusted: every string takes at least three bytes
    sst_.reserve(std::min<std::size_t>(unique, bytes / 3));
    // With a claimed count of four billion in 300 bytes of data, room for 100 strings is set
    // aside.
    wb_->strings.reserve(std::min<std::size_t>(unique, bytes / 3), bytes);
    SegmentReader s(std::move(segs));
    BiffText t;
    // The bytes decide how many strings there are, not the count. Each goes to sst_ in file order,
    // since a LABELSST record refers to its string by that position.
    while (!s.atEnd()) {
        if (!readUnicodeString(s, t)) fail(r, "shared string " + std::to_string(sst_.size()) + " runs past the table");
        sst_.push_back(poolText(t));
    }
}

RunFont BiffBook::runFont(std::uint16_t fontIndex) const {
    // font index 4 does not exist: records 0-3 are indexes 0-3, record 4 is index 5
    const std::size_t record = fontIndex < 4 ? fontIndex : std::size_t(fontIndex) - 1;
    // An empty RunFont stands for the cell's own font, as in poolText, so a run with an unusable
    // index changes nothing about the text's look.
    if (fontIndex == 4 || record >= fonts_.size()) return RunFont{};
    // the shared strings come before the styles are finished: read the raw fonts
    const Font& f = fonts_[record].font;
    return RunFont{f.name, f.size, f.bold};
}

// Puts a text into the workbook's string pool and returns its index there. For rich text only the
// sequence of fonts is passed on, not the positions. Ten characters with runs at 0 in font A and
// at 4 in font B give A, B; with the run at 4 alone they give the cell's own font, then B.
std::uint32_t BiffBook::poolText(const BiffText& t) {
    requireTextFits(t.utf8.size(), path_, "the workbook");
    if (t.runs.empty()) return wb_->strings.add(t.utf8);
    // Runs as the comparison sees them: the text before the first run has the cell's
    // own font, and a run that covers no character does not count.
    std::vector<RunFont> fonts;
    std::uint32_t start = 0;
    std::optional<RunFont> current = RunFont{};
    for (const FormatRun& run : t.runs) {
        // A run that starts past the text is moved to its end, where it covers nothing.
        const std::uint32_t pos = std::min<std::uint32_t>(run.pos, t.length);
        if (pos > start) {
            fonts.push_back(*current);
            start = pos;
        }
        // Replaced even when nothing was pushed, so that of several runs at one position the last
        // counts.
        current = runFont(run.font);
    }
    if (start < t.length) fonts.push_back(*current);
    // One stretch in the cell's own font is the same as plain text. This happens when the only run
    // starts at the end: five characters with a run at 5 leave a single empty RunFont.
    if (fonts.size() == 1 && !fonts[0].name && !fonts[0].size && !fonts[0].bold) fonts.clear();
    return wb_->strings.addRich(t.utf8, std::move(fonts));
}

// Has to wait for the end of the globals: colours need the final palette, BIFF5 names the final
// code page, and date formats the FORMAT records. Fonts are built before the cell formats, which
// check their font index against the finished list.
void BiffBook::finishStyles() {
    StyleTable& st = wb_->styles;
    if (!fonts_.empty()) {
        st.fonts.clear();
        for (auto& f : fonts_) {
            // Stored in fonts_ as well as in the style table, because runFont reads fonts_ again
            // when the sheets' rich texts are pooled.
            if (biff_ == 5) f.font.name = decoder().toUtf8(f.rawName);
            f.font.color = palette_.color(f.colorIndex == 0x7FFF ? 64 : f.colorIndex);
            st.fonts.push_back(f.font);
        }
    } else {
        st.fonts = {defaultBiffFont()};
    }
    for (auto& s : sheets_)
        if (biff_ == 5) s.name = decoder().toUtf8(s.rawName);
    // Without XF records the style table keeps the formats it had, and xfCount_ stays 0.
    if (xfs_.empty()) return;
    st.formats.clear();
    for (const RawXf& x : xfs_) {
        CellFormat f;
        // The same gap at index 4 as in runFont: font 3 is record 3, font 5 is record 4. Index 4
        // itself, or one past the list, falls back to the first font.
        const std::size_t record = x.font < 4 ? x.font : std::size_t(x.font) - 1;
        f.font = (x.font != 4 && record < st.fonts.size()) ? std::uint32_t(record) : 0;
        f.numFmt = x.numFmt;
        f.isDate = st.isDateFormat(x.numFmt);
        f.patternFill = biffFill(x.pattern, x.fore, x.back, palette_);
        f.fill = shownColor(f.patternFill);
        f.alignment = x.alignment;
        BorderLine lines[5];
        for (int i = 0; i < 5; ++i) lines[i] = biffLine(x.lineStyle[i], x.lineColor[i], palette_);
        f.borders.left = lines[0];
        f.borders.right = lines[1];
        f.borders.top = lines[2];
        f.borders.bottom = lines[3];
        // The file has one style and colour for both diagonals; the two flags say which of them
        // are drawn.
        if (x.diagonalDown) f.borders.diagonalDown = lines[4];
        if (x.diagonalUp) f.borders.diagonalUp = lines[4];
        st.formats.push_back(f);
    }
    xfCount_ = static_cast<std::uint32_t>(st.formats.size());
    // A place with no format of its own shows the default cell format, XF 15; XF 0 is
    // the Normal style, which no cell refers to.
    if (st.formats.size() > 15) st.formats[0] = st.formats[15];
}

void BiffBook::readGlobals(bool namesOnly) {
    RecordReader rr(stream_.bytes, path_);
    Record r;
    if (!rr.next(r)) throw OpenError(OpenFailure::Corrupt, path_, "empty workbook stream");
    if (r.id == rec::Bof2 || r.id == rec::Bof3 || r.id == rec::Bof4)
        throw OpenError(OpenFailure::Unsupported, path_, where(r, "BIFF2-BIFF4 workbook"));
    if (r.id != rec::Bof) fail(r, "the workbook stream does not start with BOF");
    readBof(r);
    wb_->format = FileFormat::Xls;
    wb_->path = path_;
    bool sawEof = false;
    while (rr.next(r)) {
        switch (r.id) {
        case rec::Eof: sawEof = true; break;
        // Handled even when only names are wanted, because the sheet names in the records that
        // follow are encrypted too. The password is kept with the workbook.
        case rec::FilePass: {
            if (auto password = decryptAfterFilePass(stream_.bytes, r, biff_, path_, options_))
                wb_->password = std::make_shared<const crypto::Secret>(std::move(*password));
            break;
        }
        case rec::CodePage:
            need(r, 2);
            codepage_ = r.u16at(0);
            // 1200 stands for UTF-16, but BIFF5 strings are single bytes in a code page, so the
            // usual Western one is taken.
            if (biff_ == 5 && codepage_ == 1200) codepage_ = 1252;
            decoder_.reset();
            break;
        case rec::DateMode: wb_->date1904 = r.u16at(0) == 1; break;
        case rec::BoundSheet: readBoundSheet(r); break;
        case rec::Font:
            if (!namesOnly) readFont(r);
            break;
        case rec::Format:
            if (!namesOnly) readFormat(r);
            break;
        case rec::Xf:
            if (!namesOnly) readXf(r);
            break;
        case rec::Palette:
            if (!namesOnly) palette_.load(r.data);
            break;
        case rec::Sst:
            // Takes the reader as well as the record, as the table usually runs on through
            // CONTINUE records, which are used up there.
            if (!namesOnly) readSst(rr, r);
            break;
        // what formulas name outside their sheet; BIFF5 writes these otherwise
        case rec::SupBook:
            if (!namesOnly && biff_ == 8) formulaNames_.readSupBook(r);
            break;
        case rec::ExternName:
            if (!namesOnly && biff_ == 8) formulaNames_.readExternName(r);
            break;
        case rec::ExternSheet:
            if (!namesOnly && biff_ == 8) formulaNames_.readExternSheet(r);
            break;
        case rec::Name:
            if (!namesOnly) formulaNames_.readName(r, biff_ == 8);
            break;
        default: break;
        }
        // The break in the switch leaves only the switch; this one ends the loop. Reading on would
        // run into the first sheet's records.
        if (sawEof) break;
    }
    if (!sawEof) throw OpenError(OpenFailure::Corrupt, path_, "the workbook globals end without their EOF record");
    // Each sheet has a substream of its own; two sheets naming one would read its
    // cells twice over, as often as a hostile file likes.
    std::vector<std::uint32_t> offsets;
    // VBA modules are exempt from the check because their substreams are never read.
    for (const auto& s : sheets_)
        if (s.type != kVbaModule) offsets.push_back(s.offset);
    std::sort(offsets.begin(), offsets.end());
    if (std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end())
        throw OpenError(OpenFailure::Corrupt, path_, "two sheets share one substream");
    // Needed for the names alone as well: BIFF5 sheet names are decoded there.
    finishStyles();
}

void BiffBook::addNumber(SheetBuilder& sheet, std::uint32_t row, std::uint32_t col, std::uint16_t ixfe, double v) {
    CellEntry c = cellAt(row, col, ixfe);
    // Whether a number is a date depends on the cell's format, so cellAt has to settle the format
    // first. The workbook's date mode decides which day the count starts from.
    setNumberValue(c, v, wb_->styles.format(c.format).isDate, wb_->date1904);
    sheet.add(c);
}

void BiffBook::addText(SheetBuilder& sheet, std::uint32_t row, std::uint32_t col, std::uint16_t ixfe, const BiffText& t) {
    CellEntry c = cellAt(row, col, ixfe);
    c.kind = ValueKind::Text;
    c.string = poolText(t);
    sheet.add(c);
}

// Reads one sheet's substream, from its BOF to the EOF at the same level, and adds the sheet to
// the workbook. Relies on readGlobals having finished, as formats, shared strings and formula
// names are all looked up here.
void BiffBook::readSheet(const SheetEntry& entry) {
    SheetKind kind = SheetKind::Worksheet;
    if (entry.type == kMacroSheet) kind = SheetKind::Macrosheet;
    else if (entry.type == kChartSheet) kind = SheetKind::Chartsheet;
    Sheet& sheet = wb_->addSheet(entry.name, kind);
    SheetBuilder cells(sheet, path_, "sheet \"" + entry.name + "\"", &workbookCells_);
    sheet.hidden = entry.visibility != 0;
    if (entry.offset >= stream_.bytes.size())
        throw OpenError(OpenFailure::Corrupt, path_, "sheet \"" + entry.name + "\" starts past the end of the stream");

    // A reader of its own over the whole stream, starting at the sheet's offset. Sheets can
    // therefore lie in the stream in another order than in the list.
    RecordReader rr(stream_.bytes, path_, entry.offset);
    Record r;
    if (!rr.next(r) || r.id != rec::Bof)
        throw OpenError(OpenFailure::Corrupt, path_, "sheet \"" + entry.name + "\" does not start with BOF");
    // The substream's own type is asked as well as the sheet list, so a chart listed as a
    // worksheet is still taken for a chart.
    if (kind == SheetKind::Chartsheet || r.u16at(2) == rec::kChartSubstream) {
        // a chart sheet has no cells; the values in its substream are its series' cache
        sheet.kind = SheetKind::Chartsheet;
        sheet.finish();
        return;
    }

    std::vector<std::string> sheetNames;
    // Every entry goes in, VBA modules too, unlike in sheetNames: formulas refer to sheets by
    // their position among the BOUNDSHEET records, and leaving one out would shift those after it.
    for (const auto& e : sheets_) sheetNames.push_back(e.name);
    const TokenNames names = formulaNames_.tokenNames(sheetNames);
    BiffSheetFormulas formulas(cells, biff_ == 8 ? TokenForm::Biff8 : TokenForm::Biff5, names);
    SheetReading s{cells, std::nullopt, &formulas};
    int depth = 0;
    bool sawEof = false;
    while (rr.next(r)) {
        progress_.at(r.offset);
        if (r.id == rec::Bof) {
            ++depth;  // an embedded chart's substream
            continue;
        }
        if (r.id == rec::Eof) {
            if (depth == 0) {
                sawEof = true;
                break;
            }
            --depth;
            continue;
        }
        // The records of an embedded chart include cached cell values, which would otherwise end
        // up as cells of this sheet.
        if (depth > 0) continue;
        // Between a FORMULA and its STRING only the records of shared and array formulas may come.
        if (s.pendingString && r.id != rec::String && r.id != rec::ShrFmla && r.id != rec::Array &&
            r.id != rec::Table && r.id != rec::Continue)
            flushPendingString(s);
        // At most one reader takes a record. The layout reader comes last and its answer is not
        // used, so a record that none of them knows is passed over.
        if (!readValueRecord(r, s) && !readTextRecord(rr, r, s) && !readFormulaRecord(rr, r, s) &&
            !readNoteRecord(rr, r, s))
            readLayoutRecord(r, sheet);
    }
    // a stream cut short shows as a sheet without its end
    if (!sawEof) throw OpenError(OpenFailure::Corrupt, path_, "sheet \"" + entry.name + "\" ends without its EOF record");
    // The last formula of the sheet may still be waiting for its text, and its cell has to be
    // added before the sheet is finished.
    flushPendingString(s);
    formulas.finish();
    for (Note& n : s.notes) {
        // the office suite ends a note's lines with carriage returns
        std::erase(n.text, '\r');
        sheet.addNote(std::move(n));
    }
    sheet.finish();
}

void BiffBook::flushPendingString(SheetReading& s) {
    if (!s.pendingString) return;
    // No STRING record came, so the formula's result is an empty text. The cell is kept, since its
    // position and format still count.
    s.pendingString->string = wb_->strings.add("");
    s.cells.add(*s.pendingString);
    s.pendingString.reset();
}

// Numbers, blanks, booleans and errors, one cell a record or a row's run of them.
bool BiffBook::readValueRecord(const Record& r, SheetReading& s) {
    switch (r.id) {
    case rec::Number:
        need(r, 14);
        // Rows and columns count from 0 in the file and from 1 in the sheet, hence the + 1u here
        // and in the other cell records.
        addNumber(s.cells, r.u16at(0) + 1u, r.u16at(2) + 1u, r.u16at(4), f64(r.data.data() + 6));
        return true;
    case rec::Rk:
        need(r, 10);
        addNumber(s.cells, r.u16at(0) + 1u, r.u16at(2) + 1u, r.u16at(4), rkValue(r.u32at(6)));
        return true;
    case rec::MulRk: {
        need(r, 6);
        const std::uint32_t row = r.u16at(0) + 1u;
        const std::uint32_t first = r.u16at(2);
        // Row and first column take four bytes, each cell six (format and value) and the last
        // column two. A record of 24 bytes thus has three cells, at offsets 4, 10 and 16. The
        // count comes from the size, not from the last column.
        const std::size_t n = (r.size() - 6) / 6;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = 4 + 6 * i;
            addNumber(s.cells, row, first + std::uint32_t(i) + 1, r.u16at(at), rkValue(r.u32at(at + 2)));
        }
        return true;
    }
    case rec::Blank:
        need(r, 6);
        s.cells.add(cellAt(r.u16at(0) + 1u, r.u16at(2) + 1u, r.u16at(4)));
        return true;
    case rec::MulBlank: {
        need(r, 6);
        const std::uint32_t row = r.u16at(0) + 1u;
        const std::uint32_t first = r.u16at(2);
        // As for MULRK, but with only the two bytes of format for each cell: 12 bytes make three
        // blanks, at offsets 4, 6 and 8.
        const std::size_t n = (r.size() - 6) / 2;
        for (std::size_t i = 0; i < n; ++i) s.cells.add(cellAt(row, first + std::uint32_t(i) + 1, r.u16at(4 + 2 * i)));
        return true;
    }
    case rec::BoolErr: {
        need(r, 8);
        CellEntry c = cellAt(r.u16at(0) + 1u, r.u16at(2) + 1u, r.u16at(4));
        // Byte 6 is the value and byte 7 says whether it is a boolean or an error code.
        setBoolErrValue(c, r.data[6], r.data[7]);
        s.cells.add(c);
        return true;
    }
    default: return false;
    }
}

// Text cells: an index into the shared strings, or a string of their own, rich or plain.
bool BiffBook::readTextRecord(RecordReader& rr, const Record& r, SheetReading& s) {
    if (r.id == rec::LabelSst) {
        need(r, 10);
        const std::uint32_t isst = r.u32at(6);
        // An index outside the table fails the open instead of leaving an empty cell, which would
        // hide lost text.
        if (isst >= sst_.size()) fail(r, "shared string " + std::to_string(isst) + " is not in the table");
        CellEntry c = cellAt(r.u16at(0) + 1u, r.u16at(2) + 1u, r.u16at(4));
        c.kind = ValueKind::Text;
        c.string = sst_[isst];
        s.cells.add(c);
        return true;
    }
    if (r.id != rec::Label && r.id != rec::RString) return false;
    need(r, 8);
    // The text begins after row, column and format, two bytes each, and may go on in CONTINUE
    // records.
    SegmentReader in(withContinues(rr, r.data.subspan(6)));
    BiffText t;
    bool ok;
    if (biff_ == 8) {
        ok = readUnicodeString(in, t);
        if (ok && r.id == rec::RString) {
            std::uint16_t runs;
            // In an RSTRING record the runs follow the characters. A list that is missing or cut
            // short is no error: the text keeps the runs read up to there.
            if (in.u16(runs)) {
                for (std::uint16_t i = 0; i < runs; ++i) {
                    FormatRun run;
                    if (!in.u16(run.pos) || !in.u16(run.font)) break;
                    t.runs.push_back(run);
                }
            }
        }
    } else {
        ok = readByteString(in, true, decoder(), t);
        if (ok && r.id == rec::RString) {
            // BIFF5 has the same list with one byte each for the count, the position and the font.
            std::uint8_t runs;
            if (in.u8(runs)) {
                for (std::uint8_t i = 0; i < runs; ++i) {
                    std::uint8_t pos, font;
                    if (!in.u8(pos) || !in.u8(font)) break;
                    t.runs.push_back(FormatRun{pos, font});
                }
            }
        }
    }
    if (!ok) fail(r, "cell text runs past its record");
    addText(s.cells, r.u16at(0) + 1u, r.u16at(2) + 1u, r.u16at(4), t);
    return true;
}

// A formula's cached result, and the STRING record that carries a text result.
bool BiffBook::readFormulaRecord(RecordReader& rr, const Record& r, SheetReading& s) {
    if (r.id == rec::String) {
        if (!s.pendingString) return true;  // a STRING with no formula before it
        SegmentReader in(withContinues(rr, r.data));
        BiffText t;
        const bool ok = biff_ == 8 ? readUnicodeString(in, t) : readByteString(in, true, decoder(), t);
        if (!ok) fail(r, "formula text runs past its record");
        // Any runs are dropped, so the result is pooled as plain text.
        t.runs.clear();
        s.pendingString->string = poolText(t);
        s.cells.add(*s.pendingString);
        s.pendingString.reset();
        return true;
    }
    if (r.id == rec::ShrFmla || r.id == rec::Array || r.id == rec::Table) {
        if (r.id == rec::ShrFmla) s.formulas->readSharedFormula(r);
        else if (r.id == rec::Array) s.formulas->readArray(r);
        else s.formulas->readTable(r);
        return true;
    }
    if (r.id != rec::Formula) return false;
    need(r, 20);
    // Passed on before the result is looked at, since the branches below return at different
    // points.
    s.formulas->readFormula(r);
    const std::uint32_t row = r.u16at(0) + 1u, col = r.u16at(2) + 1u;
    const std::uint16_t ixfe = r.u16at(4);
    const unsigned char* res = r.data.data() + 6;
    // The eight bytes at offset 6 are either a floating-point number or a marked value of another
    // kind: text, boolean, error or empty.
    if (isNumberResult(res)) {
        addNumber(s.cells, row, col, ixfe, f64(res));
        return true;
    }
    CellEntry c = cellAt(row, col, ixfe);
    switch (setOtherResult(c, res)) {
    // The cell is not added yet. readSheet lets only the records that belong to the formula pass
    // before it is completed or flushed, so cells still reach the builder in file order.
    case ResultText::InStringRecord: s.pendingString = c; return true;
    case ResultText::Empty: c.string = wb_->strings.add(""); break;
    case ResultText::None: break;
    }
    s.cells.add(c);
    return true;
}

// Row and column formats and sizes.
bool BiffBook::readNoteRecord(RecordReader& rr, const Record& r, SheetReading& s) {
    // Damaged note records are claimed and dropped by returning true, where the cell readers fail
    // the open on a short record.
    switch (r.id) {
    case rec::Obj:
        // its first subrecord, ftCmo: type, size, object type, object id
        if (r.size() >= 8 && r.u16at(0) == 0x15) s.lastObject = r.u16at(6);
        return true;
    case rec::Txo: {
        const std::uint16_t length = r.size() >= 12 ? r.u16at(10) : 0;
        // The TXO record itself holds no characters. An empty first piece is passed because
        // withContinues wants one, and is taken off again before the text is read.
        auto segs = withContinues(rr, {});
        segs.erase(segs.begin());
        std::string text = txoText(length, std::move(segs));
        requireTextFits(text.size(), path_, s.cells.where() + ": a note's text");
        s.noteTexts[s.lastObject] = std::move(text);
        return true;
    }
    case rec::Note: {
        if (r.size() < 6) return true;
        const std::uint32_t row = r.u16at(0) + 1u, col = r.u16at(2) + 1u;
        if (biff_ == 8) {
            if (r.size() < 8) return true;
            Note note;
            note.row = row;
            note.col = col;
            SegmentReader a(r.data.subspan(8));
            BiffText author;
            if (readUnicodeString(a, author)) note.author = std::move(author.utf8);
            // A NOTE whose object id has no text is still kept, with its text empty.
            if (const auto it = s.noteTexts.find(r.u16at(6)); it != s.noteTexts.end()) note.text = it->second;
            requireNoteCount(s.notes.size() + 1, path_, s.cells.where());
            // A note outside the grid is left out without an error.
            if (rowInGrid(row) && colInGrid(col)) s.notes.push_back(std::move(note));
            return true;
        }
        // BIFF5: the text itself, in pieces; a piece of row 0xFFFF goes on with the last note
        const std::size_t length = std::min<std::size_t>(r.u16at(4), r.size() - 6);
        const std::string piece =
            decoder().toUtf8(std::string(reinterpret_cast<const char*>(r.data.data() + 6), length));
        // Such a record names no cell, so this is tested before the position is checked. A
        // continuation with no note before it is dropped.
        if (r.u16at(0) == 0xFFFF) {
            if (!s.notes.empty()) {
                std::string& text = s.notes.back().text;
                requireTextFits(text.size() + piece.size(), path_, s.cells.where() + ": a note's text");
                text += piece;
            }
            return true;
        }
        if (!rowInGrid(row) || !colInGrid(col)) return true;
        requireNoteCount(s.notes.size() + 1, path_, s.cells.where());
        Note& note = s.notes.emplace_back();
        note.row = row;
        note.col = col;
        note.text = piece;
        return true;
    }
    default: return false;
    }
}

bool BiffBook::readLayoutRecord(const Record& r, Sheet& sheet) {
    switch (r.id) {
    // Row and column formats go through formatOf as well, so a bad index gets the same fallback as
    // in a cell.
    case rec::Row: readRowRecord(r, sheet, [this](std::uint16_t xf) { return formatOf(xf); }); return true;
    case rec::ColInfo: readColInfoRecord(r, sheet, [this](std::uint16_t xf) { return formatOf(xf); }); return true;
    case rec::DefaultRowHeight: readDefaultRowHeight(r, sheet); return true;
    case rec::MergedCells: {
        // A count, then first row, last row, first column, last column of each, from 0.
        const std::size_t count = std::min<std::size_t>(r.u16at(0), (r.size() - std::min<std::size_t>(r.size(), 2)) / 8);
        // The count is cut to what the record holds: 18 bytes have room for two ranges, so a count
        // of 5 becomes 2. The inner min keeps the subtraction from wrapping round when the record
        // has fewer than two bytes.
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t at = 2 + 8 * k;
            const std::uint32_t r1 = r.u16at(at), r2 = r.u16at(at + 2), c1 = r.u16at(at + 4), c2 = r.u16at(at + 6);
            // A reversed range, or one past the last column, is skipped by itself and the others
            // are kept. The column is compared before 1 is added, hence the strict less-than.
            if (r2 >= r1 && c2 >= c1 && c2 < kMaxCols) sheet.merged.push_back({r1 + 1, r2 + 1, c1 + 1, c2 + 1});
        }
        return true;
    }
    default: return false;
    }
}

}  // namespace

std::unique_ptr<WorkbookData> readBiffWorkbook(WorkbookStream stream, const std::string& path,
                                               const OpenOptions& options) {
    BiffBook book(std::move(stream), path, options);
    // Must come before takeWorkbook, which walks the sheet list and uses the formats and strings
    // gathered here.
    book.readGlobals(false);
    return book.takeWorkbook();
}

std::vector<std::string> readBiffSheetNames(WorkbookStream stream, const std::string& path,
                                            const OpenOptions& options) {
    BiffBook book(std::move(stream), path, options);
    // Decryption and the check for shared substreams still take place, so a workbook can be
    // refused here too. The sheets' own substreams are not read.
    book.readGlobals(true);
    return book.sheetNames();
}

}  // namespace soronea::excel::xls
