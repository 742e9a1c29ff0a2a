/*
 * Checks how CSV and tab-separated bytes turn into a workbook: which encoding is detected, where
 * fields and rows are split, which fields become numbers, dates, booleans or errors, and how the
 * single sheet is named and styled. Most tests pass literal bytes with a made-up path through
 * readCsvBytes and look at cells by 1-based row and column, with textAt for the text ones. The
 * unmarked UTF-16 test and the corpus tests open real files by path instead. Expected values sit
 * in tables of cases, and SCOPED_TRACE names the failing case, since the assertions are shared by
 * a whole table.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "excel/csv/csv_decode.h"
#include "excel/csv/csv_field_value.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

// No file has to exist at the path, but it still matters: its extension picks the separator and
// its file name becomes the sheet name. The default ends in .csv, so a test that gives no path
// gets commas.
std::unique_ptr<WorkbookData> readCsvBytes(const std::string& bytes, const std::string& path = "/data/表1.csv") {
    const Source src{path, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}};
    return readWorkbook(src);
}

// Returns a copy, so the result may outlive a temporary workbook. A cell that is not text yields a
// marker instead of an empty string, so a field wrongly taken for a number or left out shows up as
// a plain mismatch.
std::string textAt(const WorkbookData& wb, std::uint32_t row, std::uint32_t col) {
    const Value v = wb.value(*wb.sheets.at(0), row, col);
    return v.kind == ValueKind::Text ? std::string(v.text) : "<not text>";
}

}  // namespace

TEST(CsvEncoding, ByteOrderMarkThenValidUtf8ThenCp932) {
    struct Case {
        const char* what;
        std::string bytes;
        CsvEncoding encoding;
    };
    // Each row spells the same text, 日本,x. The UTF-16 rows give their length because a string
    // built from a bare literal would stop at the first zero byte: 10 is two bytes of mark plus
    // four units of two bytes, and 8 is the same without the mark.
    const std::vector<Case> cases = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC,x", CsvEncoding::Utf8Bom},
        {"UTF-16 LE with BOM", std::string("\xFF\xFE\xE5\x65\x2C\x67,\0x\0", 10), CsvEncoding::Utf16LeBom},
        {"UTF-16 BE with BOM", std::string("\xFE\xFF\x65\xE5\x67\x2C\0,\0x", 10), CsvEncoding::Utf16BeBom},
        {"UTF-8 without BOM", "\xE6\x97\xA5\xE6\x9C\xAC,x", CsvEncoding::Utf8},
        {"CP932 (Shift_JIS)", "\x93\xFA\x96\x7B,x", CsvEncoding::Cp932},
        {"UTF-16 LE without BOM", std::string("\xE5\x65\x2C\x67,\0x\0", 8), CsvEncoding::Utf16Le},
        {"UTF-16 BE without BOM", std::string("\x65\xE5\x67\x2C\0,\0x", 8), CsvEncoding::Utf16Be},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CsvEncoding detected{};
        // The decoder is called directly to see the encoding it reports; the same bytes then go
        // through the reader below, so both ways in must agree. The expected text has no mark at
        // its start, so the decoder has to drop it.
        const std::string text =
            decodeCsvText({reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()}, &detected);
        EXPECT_EQ(detected, c.encoding);
        EXPECT_EQ(text, "日本,x");
        const auto wb = readCsvBytes(c.bytes);
        EXPECT_EQ(textAt(*wb, 1, 1), "日本");
        EXPECT_EQ(textAt(*wb, 1, 2), "x");
    }
}

// Unmarked UTF-16 of mostly ASCII text is valid UTF-8 too, byte by byte (a zero after every
// letter): a file on disk, opened as the window opens it, still reads as UTF-16.
TEST(CsvEncoding, UnmarkedUtf16FilesOfMostlyAsciiTextOpenAsUtf16) {
    const std::u16string text = u"name,数\r\nalpha,1\r\nbeta,2\r\n";
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        std::string bytes;
        // Bytes are put together by shifting, so the order does not depend on the machine running
        // the test. Little-endian "na" becomes 6E 00 61 00.
        for (const char16_t u : text) {
            const char hi = char(u >> 8), lo = char(u & 0xFF);
            // The braces matter: they make a string of these two characters, where parentheses
            // would mean a repeat count and a character.
            bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        const auto path = soronea::test::scratchDir() / (bigEndian ? "be.csv" : "le.csv");
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the reader opens the file. Binary mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary) << bytes;
        const auto wb = readWorkbook(path.string());
        EXPECT_EQ(textAt(*wb, 1, 1), "name");
        EXPECT_EQ(textAt(*wb, 1, 2), "数");
        EXPECT_EQ(textAt(*wb, 3, 1), "beta");
        EXPECT_EQ(wb->value(*wb->sheets[0], 3, 2).number, 2);
        // The line end after the last record starts no fourth row.
        EXPECT_EQ(wb->sheets[0]->extent().lastRow, 3u);
    }
}

TEST(CsvEncoding, Cp932HalfWidthKanaAndUndecodableBytesAreKept) {
    // 0xB1 is half-width katakana "ｱ" in CP932; 0x81 0x20 decodes to nothing
    const auto wb = readCsvBytes("\xB1\x93\xFA,\x81\x20z");
    EXPECT_EQ(textAt(*wb, 1, 1), "ｱ日");
    // Only the lead byte 0x81 turns into the replacement character U+FFFD. The 0x20 after it
    // cannot complete a pair, so it is read again as a plain space and not swallowed.
    EXPECT_EQ(textAt(*wb, 1, 2), "\xEF\xBF\xBD z");
}

TEST(CsvLayout, SeparatorsQuotingAndLineEnds) {
    struct Cell {
        std::uint32_t row, col;
        std::string text;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Cell> cells;  // every text cell present, in order
    };
    // A sep line takes up no row: the record after it is row 1. An empty line does take one, so in
    // "a,,b\n\n,c\n" the c lands in row 3, column 2, while the empty fields leave no cell at all.
    // A quote opens a quoted field only at the field's start; later on it is an ordinary
    // character.
    const std::vector<Case> cases = {
        {"comma", "a,b\nc,d\n", {{1, 1, "a"}, {1, 2, "b"}, {2, 1, "c"}, {2, 2, "d"}}},
        {"sep line sets the separator", "sep=;\na;b,c\n", {{1, 1, "a"}, {1, 2, "b,c"}}},
        {"sep line with CRLF", "sep=\t\r\na\tb\r\n", {{1, 1, "a"}, {1, 2, "b"}}},
        {"semicolons without a sep line are text", "a;b\n", {{1, 1, "a;b"}}},
        {"quoted separator", "\"a,b\",c", {{1, 1, "a,b"}, {1, 2, "c"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",x", {{1, 1, "say \"hi\""}, {1, 2, "x"}}},
        {"newline inside quotes", "\"l1\nl2\",x\ny", {{1, 1, "l1\nl2"}, {1, 2, "x"}, {2, 1, "y"}}},
        {"CRLF inside quotes kept", "\"l1\r\nl2\"", {{1, 1, "l1\r\nl2"}}},
        {"text after the closing quote", "\"ab\"cd,e", {{1, 1, "abcd"}, {1, 2, "e"}}},
        {"quote inside an unquoted field", "ab\"c,d", {{1, 1, "ab\"c"}, {1, 2, "d"}}},
        {"unterminated quote runs to the end", "\"ab,c\nd", {{1, 1, "ab,c\nd"}}},
        {"CR, LF and CRLF line ends", "a\rb\r\nc\nd", {{1, 1, "a"}, {2, 1, "b"}, {3, 1, "c"}, {4, 1, "d"}}},
        {"empty lines and fields keep positions", "a,,b\n\n,c\n", {{1, 1, "a"}, {1, 3, "b"}, {3, 2, "c"}}},
        {"empty quoted field is no cell", "\"\",x", {{1, 2, "x"}}},
        {"spaces are kept in text", " a ,b", {{1, 1, " a "}, {1, 2, "b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto wb = readCsvBytes(c.bytes);
        const auto cells = wb->sheets.at(0)->cells();
        // Must stop the test on a mismatch, because the loop below uses the same index for both
        // lists and would run past the end of the shorter one.
        ASSERT_EQ(cells.size(), c.cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].row(), c.cells[i].row) << i;
            EXPECT_EQ(cells[i].col(), c.cells[i].col) << i;
            EXPECT_EQ(textAt(*wb, cells[i].row(), cells[i].col()), c.cells[i].text) << i;
        }
    }
}

TEST(CsvValues, NumbersDatesBooleansAndErrorsAreRecognised) {
    struct Case {
        std::string field;
        ValueKind kind;
        double number;  // Number/Date/Boolean
    };
    // Day serial of 2026-12-22: the first of January 2026 is 46023, and this is 355 days later.
    constexpr double d20261222 = 46378;
    // Serials follow the 1900 date system, which counts a 29 February 1900 that never was: January
    // and February give 31 + 28 = 59 days, yet 1 March is 61, not 60. A time is a fraction of a
    // day, so 13:45 is 825 / 1440. Thousands separators count only in groups of three, which is
    // why 12,34 stays text.
    const std::vector<Case> cases = {
        {"42", ValueKind::Number, 42},
        {"-1.5", ValueKind::Number, -1.5},
        {"+3", ValueKind::Number, 3},
        {".5", ValueKind::Number, 0.5},
        {"007", ValueKind::Number, 7},
        {" 12 ", ValueKind::Number, 12},
        {"1e3", ValueKind::Number, 1000},
        {"-2.5E-2", ValueKind::Number, -0.025},
        {"\"1,234,567.5\"", ValueKind::Number, 1234567.5},
        {"12%", ValueKind::Number, 0.12},
        {"(5)", ValueKind::Number, -5},
        {"\"\u00a51,234\"", ValueKind::Number, 1234},
        {"\uffe5-500", ValueKind::Number, -500},
        {"\\300", ValueKind::Number, 300},
        {"\u00a5", ValueKind::Text, 0},
        {"2026\u5e7412\u670822\u65e5", ValueKind::Date, d20261222},
        {"2026\u5e7413\u670822\u65e5", ValueKind::Text, 0},
        {"\"12,34\"", ValueKind::Text, 0},
        {"1.2.3", ValueKind::Text, 0},
        {"1e", ValueKind::Text, 0},
        {"2026/12/22", ValueKind::Date, d20261222},
        {"2026-12-22", ValueKind::Date, d20261222},
        {"2026/1/2", ValueKind::Date, 46024},
        {"2026-12-22 13:45", ValueKind::Date, d20261222 + (13 * 60 + 45) / 1440.0},
        {"2026/12/22 6:05:30", ValueKind::Date, d20261222 + (6 * 3600 + 5 * 60 + 30) / 86400.0},
        {"13:45", ValueKind::Date, (13 * 60 + 45) / 1440.0},
        {"1900/1/1", ValueKind::Date, 1},
        {"1900/3/1", ValueKind::Date, 61},
        {"2026/2/30", ValueKind::Text, 0},
        {"2026/13/01", ValueKind::Text, 0},
        {"25:00", ValueKind::Text, 0},
        {"TRUE", ValueKind::Boolean, 1},
        {"false", ValueKind::Boolean, 0},
        {"True1", ValueKind::Text, 0},
        {"abc", ValueKind::Text, 0},
        {"#N/A", ValueKind::Error, 0},
        {"#div/0!", ValueKind::Error, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // The field goes in as raw CSV, so a case holding commas brings its own quotes; without
        // them it would split into several columns.
        const auto wb = readCsvBytes("x," + c.field + "\n");
        const Value v = wb->value(*wb->sheets[0], 1, 2);
        ASSERT_EQ(v.kind, c.kind);
        if (c.kind == ValueKind::Number || c.kind == ValueKind::Date || c.kind == ValueKind::Boolean) {
            // Values such as 0.12 or a time of day have no exact binary form, hence the tolerance.
            // In days, 1e-9 is under a tenth of a millisecond.
            EXPECT_NEAR(v.number, c.number, 1e-9);
        }
        if (c.kind == ValueKind::Text) {
            // Quotes are part of the CSV and not of the value, so they are taken off before
            // comparing: "12,34" in quotes must read as 12,34.
            EXPECT_EQ(v.text, c.field[0] == '"' ? c.field.substr(1, c.field.size() - 2) : c.field);
        }
    }
    const auto wb = readCsvBytes("#N/A,#DIV/0!");
    EXPECT_EQ(wb->value(*wb->sheets[0], 1, 1).errorCode, kErrNA);
    EXPECT_EQ(wb->value(*wb->sheets[0], 1, 2).errorCode, kErrDiv0);
}

// What the office suite in a Japanese locale makes of date-like texts: the short and
// long Japanese forms, the eras, a year and month alone (the month's first day) and a
// month and day alone (in this year).
TEST(CsvValues, JapaneseDateFormsBecomeDates) {
    struct Case {
        std::string field;
        // A negative year marks a time with no date, whose whole-day part is 0.
        int year, month, day;  // year 0: this year
        double time = 0;       // seconds into the day
    };
    const std::vector<Case> cases = {
        {"1972-4", 1972, 4, 1},
        {"2024/4", 2024, 4, 1},
        {"4/1", 0, 4, 1},
        {"12-25", 0, 12, 25},
        {"R6/4/1", 2024, 4, 1},
        {"r6-4-1", 2024, 4, 1},
        {"H31.4.1", 2019, 4, 1},
        {"S47/4/1", 1972, 4, 1},
        {"T1/8/1", 1912, 8, 1},
        {"\u5e73\u621031\u5e744\u67081\u65e5", 2019, 4, 1},          // 平成31年4月1日
        {"\u4ee4\u548c\u5143\u5e745\u67081\u65e5", 2019, 5, 1},      // 令和元年5月1日
        {"\u662d\u548c47\u5e7412\u670831\u65e5", 1972, 12, 31},      // 昭和47年12月31日
        {"2024\u5e744\u6708", 2024, 4, 1},                           // 2024年4月
        {"4\u67081\u65e5", 0, 4, 1},                                 // 4月1日
        {"12:30", -1, 0, 0, 12 * 3600 + 30 * 60},
        {"12:30:15", -1, 0, 0, 12 * 3600 + 30 * 60 + 15},
        {"12\u664230\u5206", -1, 0, 0, 12 * 3600 + 30 * 60},         // 12時30分
        {"12\u664230\u520615\u79d2", -1, 0, 0, 12 * 3600 + 30 * 60 + 15},
    };
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const auto wb = readCsvBytes(c.field + "\n");
        const Value v = wb->value(*wb->sheets[0], 1, 1);
        ASSERT_EQ(v.kind, ValueKind::Date);
        // tm_year counts from 1900. For 12:30 the day is 0 and the expected value is 45000 /
        // 86400, about 0.5208.
        const double day = c.year < 0 ? 0 : serialOfDate(c.year ? c.year : local.tm_year + 1900, c.month, c.day);
        EXPECT_NEAR(v.number, day + c.time / 86400.0, 1e-9);
    }
}

TEST(CsvValues, DateLikeTextsTheOfficeSuiteKeepsAsText) {
    // Each text breaks one rule: a month 13, a 30 February, an unknown era letter, an era year 0
    // or none, an era date without its day, mixed separators, a minute 60 or one of a single
    // digit. 13/1 is not turned round into 13 January either.
    for (const std::string field : {"2024/13", "13/1", "2/30", "X6/4/1", "R0/4/1", "R6/4", "R6/4-1",
                                    "\u5e73\u6210\u5e744\u67081\u65e5", "2024\u5e7413\u6708", "12\u664260\u5206",
                                    "1-2-3", "12:3"}) {
        SCOPED_TRACE(field);
        EXPECT_EQ(textAt(*readCsvBytes(field + "\n"), 1, 1), field);
    }
}

TEST(CsvLayout, TxtAndTsvFilesAreTabSeparated) {
    struct Case {
        std::string path;
        std::string second;  // of "a,b\tc"
    };
    // The upper-case TSV shows that the extension's case does not matter. Both splits give two
    // cells, so the count below holds for every path.
    for (const Case& c : std::vector<Case>{{"/d/x.txt", "c"}, {"/d/x.TSV", "c"}, {"/d/x.csv", "<none>"}}) {
        SCOPED_TRACE(c.path);
        const auto wb = readCsvBytes("a,b\tc\n", c.path);
        const Sheet& sheet = *wb->sheets[0];
        if (c.second == "<none>") {
            EXPECT_EQ(textAt(*wb, 1, 1), "a");
            EXPECT_EQ(textAt(*wb, 1, 2), "b\tc");
        } else {
            EXPECT_EQ(textAt(*wb, 1, 1), "a,b");
            EXPECT_EQ(textAt(*wb, 1, 2), c.second);
        }
        EXPECT_EQ(sheet.cells().size(), 2u);
    }
    // a sep line still names the separator
    const auto wb = readCsvBytes("sep=,\na,b\tc\n", "/d/x.txt");
    EXPECT_EQ(textAt(*wb, 1, 2), "b\tc");
}

TEST(CsvWorkbook, OneSheetNamedAfterTheFileWithTheDefaultFontAndNoFills) {
    const auto wb = readCsvBytes("a,1\n", "/tmp/月次 報告.v2.csv");
    ASSERT_EQ(wb->sheets.size(), 1u);
    // Only the folder and the last extension are dropped; the earlier dot and the space stay in
    // the name.
    EXPECT_EQ(wb->sheets[0]->name, "月次 報告.v2");
    const auto f = wb->font(*wb->sheets[0], 1, 2);
    EXPECT_EQ(f.name, std::optional<std::string>("ＭＳ Ｐゴシック"));
    EXPECT_EQ(f.size, std::optional<double>(11));
    EXPECT_EQ(f.bold, std::optional<bool>(false));
    EXPECT_FALSE(wb->fill(*wb->sheets[0], 1, 1).has_value());
    EXPECT_EQ(wb->sheets[0]->extent().lastCol, 2u);

    const std::string bytes = "a\n";
    // The source points into bytes, which therefore has to be a named variable that lives until
    // the names are read. The size 2 covers the letter and the line end.
    const Source src{"/x/" + std::string(40, 'n') + ".csv", {reinterpret_cast<const unsigned char*>(bytes.data()), 2}};
    // A name of 40 characters is cut to 31, the longest sheet name Excel allows.
    EXPECT_EQ(readSheetNames(src), std::vector<std::string>{std::string(31, 'n')});
}

TEST(CsvWorkbook, EmptyFileIsOneEmptySheet) {
    const auto wb = readCsvBytes("");
    ASSERT_EQ(wb->sheets.size(), 1u);
    EXPECT_TRUE(wb->sheets[0]->extent().empty);
}

TEST(CsvCorpus, EveryFileOpens) {
    SORONEA_REQUIRE_CORPUS();
    for (const auto& path : soronea::test::corpusFiles("csv")) {
        SCOPED_TRACE(path.string());
        // Declared outside the check so that it stays null when opening throws; the loop then
        // skips the sheet count and goes on to the next file.
        std::unique_ptr<WorkbookData> wb;
        EXPECT_NO_THROW(wb = readWorkbook(path.string()));
        if (wb) {
            EXPECT_EQ(wb->sheets.size(), 1u);
        }
    }
}

TEST(CsvCorpus, KnownContents) {
    SORONEA_REQUIRE_CORPUS();
    const auto dir = soronea::test::corpusDir() / "csv";
    const auto unmarked = readWorkbook((dir / "phpss__encoding.utf16le.csv").string());
    EXPECT_EQ(textAt(*unmarked, 1, 1), "\u00c5");
    const auto utf16 = readWorkbook((dir / "phpss__premiere.utf16bebom.csv").string());
    EXPECT_EQ(textAt(*utf16, 1, 1), "premi\u00e8re");
    EXPECT_EQ(textAt(*utf16, 2, 3), "sixi\u00e8me");
    // 1252 bytes are not UTF-8, so they are read as CP932, as the office suite on a
    // Japanese system reads them: the row and column layout survives
    const auto win1252 = readWorkbook((dir / "phpss__premiere.win1252.csv").string());
    EXPECT_EQ(win1252->sheets[0]->extent().lastRow, 2u);
    EXPECT_EQ(win1252->sheets[0]->extent().lastCol, 3u);
    const auto sep = readWorkbook((dir / "phpss__sep.csv").string());
    EXPECT_EQ(textAt(*sep, 1, 1), "A");
    EXPECT_EQ(sep->value(*sep->sheets[0], 1, 2).number, 1);
    EXPECT_EQ(sep->value(*sep->sheets[0], 2, 2).number, 3);
    EXPECT_EQ(sep->sheets[0]->name, "phpss__sep");
}

TEST(CsvWorkbook, MoreColumnsThanTheGridHoldsIsRefusedNotCut) {
    std::string line;
    // One field more than the 16384 columns of the grid. The comma at the end adds only an empty
    // field, so it is the last x that does not fit.
    for (int i = 0; i < 16385; ++i) line += "x,";
    try {
        readCsvBytes(line);
        ADD_FAILURE() << "opened";
    } catch (const OpenError& e) {
        EXPECT_EQ(e.failure(), OpenFailure::TooLarge);
    }
    // the last column of the grid is still fine
    const auto wb = readCsvBytes(line.substr(0, 16384 * 2 - 1));
    EXPECT_EQ(wb->sheets[0]->extent().lastCol, 16384u);
}
