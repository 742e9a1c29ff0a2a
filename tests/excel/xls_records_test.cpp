// Hand-built BIFF streams for the record layouts no writer at hand produces on
// demand: strings split at CONTINUE boundaries, every RK form, formula results,
// counts and offsets that lie.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "excel/open_error.h"
#include "excel/xls/biff_book.h"

using namespace soronea::excel;

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the low 16 bits, least significant byte first, so 0x0809 becomes 09 08; higher bits are
// dropped.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
// The low word goes first, which together with put16 gives plain little-endian: 65536 becomes 00
// 00 01 00.
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Copies the bit pattern through memcpy, since reading a double through an integer pointer would
// be undefined, then writes the low half before the high half.
void putDouble(Bytes& b, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    put32(b, std::uint32_t(bits));
    put32(b, std::uint32_t(bits >> 32));
}
void putText(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// Frames a body as BIFF does: a 16-bit id, a 16-bit body length, the body. The length is cut to 16
// bits, so a body must stay under 65536 bytes for the header to be true.
Bytes record(unsigned id, const Bytes& body) {
    Bytes r;
    put16(r, id);
    put16(r, unsigned(body.size()));
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

// Row and column are 1-based here, as in the assertions, and stored 0-based: cellHead(7, 3) stores
// 6 and 2. The default format 15 is the first cell XF that build() writes; those before it are
// style XFs.
Bytes cellHead(unsigned row, unsigned col, unsigned xf = 15) {
    Bytes b;
    put16(b, row - 1);
    put16(b, col - 1);
    put16(b, xf);
    return b;
}

// A BIFF8 workbook: globals with the given extra records, one sheet with the given cells.
struct Book {
    // Complete records, header included, spliced in between the XF and BOUNDSHEET records.
    std::vector<Bytes> globals;  // after the styles
    // Complete records, written in this order between the sheet's BOF and EOF; they need not be
    // cells.
    std::vector<Bytes> cells;
    // 8 selects the BIFF8 layouts; another value is written as BIFF5, with shorter BOF and XF
    // records and no width flag in names.
    int biff = 8;
    unsigned codepage = 1200;
    // When false no FONT record is written, though the XFs still name fonts 0 and 5.
    bool fonts = true;

    // Lays out the globals substream, then the sheet's. BOUNDSHEET has to give the sheet's
    // position before that is known, so it is written with offset 0 and patched once the globals
    // are complete. Each call returns a fresh stream, which a test may damage without changing the
    // Book.
    Bytes build() const {
        Bytes g;
        auto add = [&](const Bytes& r) { g.insert(g.end(), r.begin(), r.end()); };
        Bytes bof;
        put16(bof, biff == 8 ? 0x0600 : 0x0500);
        put16(bof, 0x0005);
        if (biff == 8) {
            put32(bof, 0);
            put32(bof, 0);
            put32(bof, 0);
        } else {
            put32(bof, 0);
        }
        add(record(0x0809, bof));
        Bytes cp;
        put16(cp, codepage);
        add(record(0x0042, cp));
        // six fonts: records 0-3 plain 10pt, record 4 (index 5) bold 14pt, record 5 (index 6) 8pt
        for (int i = 0; i < (fonts ? 6 : 0); ++i) {
            Bytes f;
            // Heights are in twentieths of a point: 280 is 14pt, 160 is 8pt and 200 is 10pt.
            put16(f, i == 4 ? 280 : i == 5 ? 160 : 200);
            put16(f, 0);
            put16(f, 0x7FFF);
            // The weight decides bold: 700 is bold, 400 is normal.
            put16(f, i == 4 ? 700 : 400);
            put16(f, 0);
            f.push_back(0);
            f.push_back(0);
            f.push_back(0);
            f.push_back(0);
            const std::string name = i == 4 ? "Bold Face" : "Plain";
            f.push_back(static_cast<unsigned char>(name.size()));
            // BIFF8 puts a flag byte between length and characters; 0 means one byte per
            // character.
            if (biff == 8) f.push_back(0);
            putText(f, name);
            add(record(0x0031, f));
        }
        // 17 XFs: 0-15 on font 0, 16 on font index 5 (the fifth FONT record)
        for (int i = 0; i < 17; ++i) {
            Bytes x;
            put16(x, i == 16 ? 5 : 0);
            put16(x, 0);
            // 0xFFF5 marks a style XF without a parent, 0x0001 a locked cell XF whose parent is XF
            // 0. Cells may therefore use 15 and 16.
            put16(x, i < 15 ? 0xFFF5 : 0x0001);
            // Zeros fill the remaining fields up to the full XF size of the version.
            x.resize(biff == 8 ? 20 : 16, 0);
            add(record(0x00E0, x));
        }
        for (const auto& r : globals) add(r);
        const std::size_t boundSheetAt = g.size();
        Bytes bs;
        // A placeholder for the sheet's offset, overwritten below.
        put32(bs, 0);
        bs.push_back(0);
        bs.push_back(0);
        bs.push_back(5);
        if (biff == 8) bs.push_back(0);
        putText(bs, "Sheet");
        add(record(0x0085, bs));
        add(record(0x000A, {}));
        // Taken right after the globals' EOF, so it is the position at which the sheet's BOF is
        // about to be added.
        const std::uint32_t sheetAt = std::uint32_t(g.size());
        // The 4 skips the record's header; the offset is the first field of its body.
        std::memcpy(g.data() + boundSheetAt + 4, &sheetAt, 4);  // little-endian host
        Bytes sbof;
        put16(sbof, biff == 8 ? 0x0600 : 0x0500);
        put16(sbof, 0x0010);
        sbof.resize(biff == 8 ? 16 : 8, 0);
        add(record(0x0809, sbof));
        for (const auto& c : cells) add(c);
        add(record(0x000A, {}));
        return g;
    }

    // The stream's name goes with the version: BIFF8 books live in "Workbook", BIFF5 books in
    // "Book".
    std::unique_ptr<WorkbookData> read() const {
        return xls::readBiffWorkbook(xls::WorkbookStream{build(), biff == 8 ? "Workbook" : "Book"}, "test.xls");
    }
};

// The counts are passed apart from the string bytes, so that a test can make them disagree. The
// bytes may also stop inside a string that a CONTINUE record finishes.
Bytes sst(std::uint32_t total, std::uint32_t unique, const Bytes& strings) {
    Bytes b;
    put32(b, total);
    put32(b, unique);
    b.insert(b.end(), strings.begin(), strings.end());
    return record(0x00FC, b);
}

// The index is 0-based into the shared strings, unlike the row and column.
Bytes labelSst(unsigned row, unsigned col, std::uint32_t index, unsigned xf = 15) {
    Bytes b = cellHead(row, col, xf);
    put32(b, index);
    return record(0x00FD, b);
}

// A 16-bit character count, a flag byte of 0 for 8-bit characters, then the characters: "next"
// becomes 04 00 00 6E 65 78 74. It serves both as a shared string and as the body of a STRING
// record.
Bytes compressedString(const std::string& s) {
    Bytes b;
    put16(b, unsigned(s.size()));
    b.push_back(0);
    putText(b, s);
    return b;
}

// Returns NotFound when the book opens. The callers expect Corrupt, so a book that opens by
// mistake fails their comparison.
OpenFailure failureOf(const Book& book) {
    try {
        book.read();
    } catch (const OpenError& e) {
        return e.failure();
    }
    return OpenFailure::NotFound;
}

}  // namespace

TEST(XlsRecords, AWorkbookWithoutFontRecordsShowsArial10) {
    for (const int biff : {8, 5}) {
        SCOPED_TRACE(biff);
        Book book;
        book.biff = biff;
        book.fonts = false;
        Bytes number = cellHead(1, 1);
        putDouble(number, 3);
        book.cells = {record(0x0203, number)};
        const auto wb = book.read();
        const auto font = wb->font(*wb->sheets[0], 1, 1);
        EXPECT_EQ(font.name, "Arial");
        EXPECT_EQ(font.size, 10);
        EXPECT_EQ(font.bold, false);
    }
}

TEST(XlsRecords, SharedStringsSplitAtContinueRestartTheirWidthFlag) {
    Book book;
    // "abc" compressed in the SST record, then "déf" as UTF-16 in a CONTINUE, then a
    // second string entirely in the CONTINUE
    Bytes first;
    // The count covers the whole string over both records: three characters here and three in the
    // CONTINUE.
    put16(first, 6);
    first.push_back(0);
    putText(first, "abc");
    Bytes cont;
    cont.push_back(1);  // the rest is 16-bit
    for (char16_t ch : std::u16string(u"d\u00e9f")) put16(cont, ch);
    // This string starts inside the CONTINUE, so it brings its own count and flag. A reader that
    // kept the 16-bit width of the previous string would misread it.
    const Bytes second = compressedString("next");
    cont.insert(cont.end(), second.begin(), second.end());
    book.globals = {sst(2, 2, first), record(0x003C, cont)};
    book.cells = {labelSst(1, 1, 0), labelSst(1, 2, 1)};
    const auto wb = book.read();
    EXPECT_EQ(wb->value(*wb->sheets[0], 1, 1).text, "abcd\u00e9f");
    EXPECT_EQ(wb->value(*wb->sheets[0], 1, 2).text, "next");
}

TEST(XlsRecords, StringCountsThatLie) {
    Bytes two = compressedString("one");
    const Bytes more = compressedString("two");
    two.insert(two.end(), more.begin(), more.end());
    {
        SCOPED_TRACE("a unique count far above the strings present is not trusted");
        Book book;
        // Taken at its word, the count would ask for over four billion strings. The cell names
        // index 1 to show that both strings present were still read.
        book.globals = {sst(0xFFFFFFFF, 0xFFFFFFFF, two)};
        book.cells = {labelSst(1, 1, 1)};
        const auto wb = book.read();
        EXPECT_EQ(wb->value(*wb->sheets[0], 1, 1).text, "two");
    }
    {
        SCOPED_TRACE("a cell naming a string past the table");
        Book book;
        // The header claims three strings but two are there, so index 2 fits the claim and not the
        // table.
        book.globals = {sst(3, 3, two)};
        book.cells = {labelSst(1, 1, 2)};
        EXPECT_EQ(failureOf(book), OpenFailure::Corrupt);
    }
    {
        SCOPED_TRACE("a string longer than the table holds");
        Book book;
        Bytes cut;
        // Fifty characters are announced, five follow, and no CONTINUE supplies the rest.
        put16(cut, 50);
        cut.push_back(0);
        putText(cut, "short");
        book.globals = {sst(1, 1, cut)};
        EXPECT_EQ(failureOf(book), OpenFailure::Corrupt);
    }
}

TEST(XlsRecords, EveryRkFormAndMultipleCellRecords) {
    Book book;
    // In an RK value bit 0 means "divide by 100" and bit 1 means "the upper 30 bits are a signed
    // integer". Without bit 1, those 30 bits are the top of a double whose other bits are zero.
    auto rk = [&](unsigned col, std::uint32_t v) {
        Bytes b = cellHead(1, col);
        put32(b, v);
        return record(0x027E, b);
    };
    // 1.25 is 0x3FF4000000000000: its low half is zero and the two lowest bits of its high half
    // are clear, so the RK form loses nothing.
    double d = 1.25;
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    const auto highBits = std::uint32_t(bits >> 32);
    Bytes mulrk = cellHead(2, 3);
    mulrk.resize(4);  // row and first column only
    for (int i = 0; i < 3; ++i) {
        // Only the middle cell of the three, column 4, gets the bold XF 16, which shows that
        // formats are matched to their own cells.
        put16(mulrk, i == 1 ? 16 : 15);
        put32(mulrk, std::uint32_t((10 + i) << 2) | 2);
    }
    // The first column is stored as 2, so three cells end at 4.
    put16(mulrk, 4);  // last column, 0-based
    // Two blank cells in row 3, columns 1 and 2, both with XF 16.
    Bytes mulblank = cellHead(3, 1);
    mulblank.resize(4);
    put16(mulblank, 16);
    put16(mulblank, 16);
    put16(mulblank, 1);
    Bytes number = cellHead(4, 1);
    putDouble(number, -0.1);
    book.cells = {rk(1, (12345u << 2) | 2),     // integer
                  rk(2, (12345u << 2) | 3),     // integer / 100
                  rk(3, highBits),              // the high half of a double
                  rk(4, highBits | 1),          // the same / 100
                  rk(5, std::uint32_t(-7 * 4) | 2),  // a negative integer
                  record(0x00BD, mulrk),
                  record(0x00BE, mulblank),
                  record(0x0203, number)};
    const auto wb = book.read();
    const Sheet& s = *wb->sheets[0];
    EXPECT_EQ(wb->value(s, 1, 1).number, 12345);
    // Dividing by 100 rounds, so these results are compared within a few units in the last place,
    // the others exactly.
    EXPECT_DOUBLE_EQ(wb->value(s, 1, 2).number, 123.45);
    EXPECT_EQ(wb->value(s, 1, 3).number, 1.25);
    EXPECT_DOUBLE_EQ(wb->value(s, 1, 4).number, 0.0125);
    // -28 | 2 is 0xFFFFFFE6. Shifting right by two must keep the sign to give -7; an unsigned
    // shift would give 1073741817.
    EXPECT_EQ(wb->value(s, 1, 5).number, -7);
    EXPECT_EQ(wb->value(s, 2, 3).number, 10);
    EXPECT_EQ(wb->value(s, 2, 4).number, 11);
    EXPECT_EQ(wb->value(s, 2, 5).number, 12);
    EXPECT_EQ(wb->value(s, 4, 1).number, -0.1);
    // XF 16 names font index 5, which is the fifth FONT record: index 4 does not exist
    EXPECT_EQ(wb->font(s, 2, 4).bold, std::optional<bool>(true));
    EXPECT_EQ(wb->font(s, 2, 4).size, std::optional<double>(14));
    EXPECT_EQ(wb->font(s, 2, 3).bold, std::optional<bool>(false));
    // A blank cell has no value but keeps its format, so it has to be present in the sheet, as the
    // last assertion checks.
    EXPECT_EQ(wb->value(s, 3, 2).kind, ValueKind::Empty);
    EXPECT_EQ(wb->font(s, 3, 2).name, std::optional<std::string>("Bold Face"));
    ASSERT_NE(s.find(3, 2), nullptr);
}

TEST(XlsRecords, FormulaResultsOfEveryKind) {
    // The 8-byte cached result follows the cell head, then option flags, a reserved field and the
    // length of the tokens.
    auto formula = [](unsigned col, const Bytes& result) {
        Bytes b = cellHead(1, col);
        b.insert(b.end(), result.begin(), result.end());
        put16(b, 0);
        put32(b, 0);
        put16(b, 0);  // an empty token array
        return record(0x0006, b);
    };
    // FF FF in the top two bytes says the result is no number; read as a double it would be a NaN.
    // Byte 0 then gives the type: 0 text held in a following STRING, 1 boolean, 2 error, 3 empty
    // text. Byte 2 holds the boolean or the error code.
    auto special = [](unsigned char type, unsigned char value) {
        return Bytes{type, 0, value, 0, 0, 0, 0xFF, 0xFF};
    };
    Bytes num;
    putDouble(num, 2.5);
    Bytes str = compressedString("cached");
    Bytes shrfmla(10, 0);
    Book book;
    book.cells = {formula(1, num),
                  formula(2, special(0, 0)),
                  record(0x04BC, shrfmla),  // a shared formula between FORMULA and STRING
                  record(0x0207, str),
                  formula(3, special(1, 1)),
                  formula(4, special(2, 0x07)),
                  formula(5, special(3, 0)),
                  formula(6, special(0, 0))};  // a text result whose STRING never comes
    const auto wb = book.read();
    const Sheet& s = *wb->sheets[0];
    EXPECT_EQ(wb->value(s, 1, 1).number, 2.5);
    EXPECT_EQ(wb->value(s, 1, 2).text, "cached");
    EXPECT_EQ(wb->value(s, 1, 3).kind, ValueKind::Boolean);
    EXPECT_EQ(wb->value(s, 1, 3).number, 1);
    EXPECT_EQ(wb->value(s, 1, 4).errorCode, kErrDiv0);
    // Type 3 is complete in itself: the text is empty and no STRING record follows.
    EXPECT_EQ(wb->value(s, 1, 5).kind, ValueKind::Text);
    EXPECT_EQ(wb->value(s, 1, 5).text, "");
    // With its STRING missing, the cell still counts as text and the book still opens.
    EXPECT_EQ(wb->value(s, 1, 6).kind, ValueKind::Text);
}

TEST(XlsRecords, UsedRangeIgnoresDimensions) {
    Book book;
    Bytes dims;
    put32(dims, 0);
    // The record claims the whole BIFF8 grid, 65536 rows by 256 columns, while the one cell is at
    // row 7, column 3.
    put32(dims, 65536);
    put16(dims, 0);
    put16(dims, 256);
    put16(dims, 0);
    Bytes number = cellHead(7, 3);
    putDouble(number, 1);
    book.cells = {record(0x0200, dims), record(0x0203, number)};
    const auto wb = book.read();
    const Extent& e = wb->sheets[0]->extent();
    EXPECT_EQ(e.firstRow, 7u);
    EXPECT_EQ(e.lastRow, 7u);
    EXPECT_EQ(e.firstCol, 3u);
    EXPECT_EQ(e.lastCol, 3u);
}

TEST(XlsRecords, Biff5TextsInTheWorkbookCodePage) {
    Book book;
    book.biff = 5;
    book.codepage = 932;
    Bytes label = cellHead(1, 1);
    // The length counts bytes, not characters: four bytes of code page 932 make two characters.
    // BIFF5 has no width flag after it.
    put16(label, 4);
    putText(label, "\x93\xFA\x96\x7B");
    book.cells = {record(0x0204, label)};
    const auto wb = book.read();
    EXPECT_EQ(wb->value(*wb->sheets[0], 1, 1).text, "日本");
}

TEST(XlsRecords, Biff5FormulasNameSheetsAndNamesThroughTheirExternSheetRecords) {
    // BIFF5 has one EXTERNSHEET per sheet a formula names outside its own (an encoded
    // document name: 0x03 and this book's sheet, 0x01 and another book's "[file]sheet",
    // ':' for the add-ins), each followed by the EXTERNNAMEs that name in it.
    auto externSheet = [](const std::string& encoded) {
        // The count includes the leading marker byte, so "\x03Sheet" is written with 6.
        Bytes b{static_cast<unsigned char>(encoded.size())};
        putText(b, encoded);
        return record(0x0017, b);
    };
    auto externName = [](const std::string& name) {
        Bytes b(6, 0);
        b.push_back(static_cast<unsigned char>(name.size()));
        putText(b, name);
        b.push_back(0x1C);  // its own tokens: an error, never read
        b.push_back(0x2A);
        return record(0x0023, b);
    };
    auto formula = [](unsigned col, const Bytes& tokens) {
        Bytes b = cellHead(1, col);
        putDouble(b, 0);
        put16(b, 0);
        put32(b, 0);
        put16(b, unsigned(tokens.size()));
        b.insert(b.end(), tokens.begin(), tokens.end());
        return record(0x0006, b);
    };
    // the reference and name tokens: an entry, reserved bytes, then sheets or a name index
    auto ref3d = [](int entry, unsigned first, unsigned last, unsigned row, unsigned col) {
        Bytes b{0x3A};
        // The mask keeps the two's complement form, so -1 becomes 0xFFFF. A negative entry points
        // into this book, with the sheets given further on; a positive one is the 1-based number
        // of an EXTERNSHEET record.
        put16(b, unsigned(entry) & 0xFFFF);
        b.resize(b.size() + 8, 0);
        put16(b, first);
        put16(b, last);
        // The two top bits mark row and column as relative; without them the text would be $A$1
        // instead of A1.
        put16(b, (row - 1) | 0xC000);
        b.push_back(static_cast<unsigned char>(col - 1));
        return b;
    };
    auto nameX = [](int entry, unsigned index) {
        Bytes b{0x39};
        put16(b, unsigned(entry) & 0xFFFF);
        b.resize(b.size() + 8, 0);
        // The index is 1-based among the EXTERNNAME records that follow the entry's own
        // EXTERNSHEET.
        put16(b, index);
        b.resize(b.size() + 12, 0);
        return b;
    };
    Book book;
    book.biff = 5;
    book.codepage = 1252;
    // Entries count from 1: this book's Sheet, Data with Rate, the add-ins with IFERROR, then
    // Other. The literals are split before "data" because its first letters are hex digits and
    // would be taken into the \x03 escape.
    book.globals = {externSheet("\x03Sheet"), externSheet("\x01\x03" "data\x03[ext.xls]Data"), externName("Rate"),
                    externSheet(":"), externName("IFERROR"), externSheet("\x01\x03" "data\x03[ext.xls]Other")};
    Bytes iferror = nameX(3, 1);
    // Tokens are in postfix order: the function's name, the integers 1 and 2, then a call of
    // function 0xFF with 3 arguments. The name counts as the first argument, which leaves two to
    // show.
    for (const unsigned char b : {0x1E, 1, 0, 0x1E, 2, 0, 0x22, 3, 0xFF, 0}) iferror.push_back(b);
    book.cells = {formula(1, ref3d(-1, 0, 0, 1, 1)), formula(2, ref3d(2, 0, 0, 2, 2)), formula(3, nameX(2, 1)),
                  formula(4, iferror),           formula(5, ref3d(4, 0, 0, 1, 1)), formula(6, nameX(2, 5))};
    const auto wb = book.read();
    const Sheet& s = *wb->sheets[0];
    EXPECT_EQ(s.formulaAt(1, 1).value_or("-"), "=Sheet!A1");
    EXPECT_EQ(s.formulaAt(1, 2).value_or("-"), "=[1]Data!B2");
    EXPECT_EQ(s.formulaAt(1, 3).value_or("-"), "=[1]!Rate");
    EXPECT_EQ(s.formulaAt(1, 4).value_or("-"), "=IFERROR(1,2)");
    EXPECT_EQ(s.formulaAt(1, 5).value_or("-"), "=[1]Other!A1");  // the same other book
    EXPECT_EQ(s.formulaAt(1, 6).value_or("-"), "#FORMULA?");     // a name it does not list
    // Entry 2 lists one name, so index 5 cannot be resolved. That costs this one formula its text,
    // with the reason kept beside it, and the book still opens.
    EXPECT_EQ(s.formulas().problem(*s.formulas().at(1, 6)).value_or(""), "external name 5 the book does not list");
}

TEST(XlsRecords, DamageIsReportedAsCorrupt) {
    {
        SCOPED_TRACE("a record longer than its stream");
        Book book;
        Bytes number = cellHead(1, 1);
        putDouble(number, 1);
        Bytes r = record(0x0203, number);
        // The low byte of the length field; the body really has 14 bytes.
        r[2] = 0xF0;  // claims 240 bytes
        book.cells = {r};
        Bytes stream = book.build();
        // The sheet's EOF is a bare 4-byte header, so this cut leaves the NUMBER record last.
        stream.resize(stream.size() - 4);  // and the EOF is gone
        try {
            xls::readBiffWorkbook(xls::WorkbookStream{stream, "Workbook"}, "test.xls");
            ADD_FAILURE() << "opened";
        } catch (const OpenError& e) {
            EXPECT_EQ(e.failure(), OpenFailure::Corrupt);
            EXPECT_NE(e.where().find("0x0203"), std::string::npos) << e.where();
        }
    }
    {
        SCOPED_TRACE("a sheet offset past the end of the stream");
        Book book;
        Bytes stream = book.build();
        // Steps from header to header by each record's length, so that the same two bytes inside a
        // body are not taken for a BOUNDSHEET.
        for (std::size_t at = 0; at + 4 <= stream.size(); at += 4 + std::size_t(stream[at + 2] | stream[at + 3] << 8))
            if (stream[at] == 0x85 && stream[at + 1] == 0x00) {
                // Puts the offset at 0x7F000000 or above, far beyond this small stream.
                stream[at + 4 + 3] = 0x7F;  // the high byte of the BOUNDSHEET offset
                break;
            }
        try {
            xls::readBiffWorkbook(xls::WorkbookStream{stream, "Workbook"}, "test.xls");
            ADD_FAILURE() << "opened";
        } catch (const OpenError& e) {
            EXPECT_EQ(e.failure(), OpenFailure::Corrupt);
        }
    }
    {
        SCOPED_TRACE("two sheets naming one substream");
        Book book;
        Bytes stream = book.build();
        // a second BOUNDSHEET, a copy of the first, just before the globals' EOF
        std::size_t at = 0, boundSheet = 0, eof = 0;
        while (at + 4 <= stream.size()) {
            const std::size_t len = std::size_t(stream[at + 2] | stream[at + 3] << 8);
            if (stream[at] == 0x85 && stream[at + 1] == 0x00) boundSheet = at;
            if (stream[at] == 0x0A && stream[at + 1] == 0x00) {
                eof = at;
                break;
            }
            at += 4 + len;
        }
        // build() writes the globals' EOF right after BOUNDSHEET, so this range is exactly one
        // record.
        const Bytes copy(stream.begin() + long(boundSheet), stream.begin() + long(eof));
        stream.insert(stream.begin() + long(eof), copy.begin(), copy.end());
        // the sheet moved back by the copy's length; both entries still name one offset
        for (std::size_t entry : {boundSheet, eof}) {
            std::uint32_t offset;
            std::memcpy(&offset, stream.data() + entry + 4, 4);
            // The copy is 17 bytes long, a 4-byte header and a 13-byte body. Without this shift
            // the offsets would miss the sheet's BOF and the book could be refused for another
            // reason.
            offset += std::uint32_t(copy.size());
            std::memcpy(stream.data() + entry + 4, &offset, 4);
        }
        try {
            xls::readBiffWorkbook(xls::WorkbookStream{stream, "Workbook"}, "test.xls");
            ADD_FAILURE() << "opened";
        } catch (const OpenError& e) {
            EXPECT_EQ(e.failure(), OpenFailure::Corrupt);
            EXPECT_NE(e.where().find("share"), std::string::npos) << e.where();
        }
    }
    {
        SCOPED_TRACE("a cell outside the grid");
        Book book;
        // Stored as 19999, which fits the 16-bit field but not the 256 columns of a BIFF8 sheet.
        Bytes number = cellHead(1, 20000);
        putDouble(number, 1);
        book.cells = {record(0x0203, number)};
        EXPECT_EQ(failureOf(book), OpenFailure::Corrupt);
    }
    {
        SCOPED_TRACE("a cell record too short for its fields");
        Book book;
        // The 6-byte head is there, but the 8 bytes of the number are not.
        book.cells = {record(0x0203, cellHead(1, 1))};
        EXPECT_EQ(failureOf(book), OpenFailure::Corrupt);
    }
}
