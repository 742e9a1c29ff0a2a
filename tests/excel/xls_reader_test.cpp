/*
 * Checks the .xls reader against two workbooks that xlwt writes when the suite starts. The fixture
 * runs the embedded Python script once, opens the first workbook and keeps it in static members,
 * which the tests read and leave unchanged; the 1904 test opens the second workbook itself from
 * the same directory. Checks count rows and columns from 1 where the script counts from 0, so
 * ws.write(6, 1, 'red') is looked up at row 7, column 2. A change to the script therefore has to
 * be carried into the check tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"
#include "tests/support/font_checks.h"

using namespace soronea::excel;

namespace {

// Written by python3-xlwt, an independent BIFF8 writer. Rows and columns are 0-based here.
const char* kFixtureScript = R"PY(
import sys, datetime, xlwt
out = sys.argv[1]
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('データ')

def style(name=None, height=None, bold=False, pattern=None, fore=None, fmt=None):
    st = xlwt.XFStyle()
    f = xlwt.Font()
    if name: f.name = name
    if height: f.height = height
    f.bold = bold
    st.font = f
    if pattern is not None:
        p = xlwt.Pattern()
        p.pattern = pattern
        if fore is not None: p.pattern_fore_colour = fore
        st.pattern = p
    if fmt: st.num_format_str = fmt
    return st

def font(name=None, height=None, bold=False):
    f = xlwt.Font()
    if name: f.name = name
    if height: f.height = height
    f.bold = bold
    return f

ws.write(0, 0, 'plain')
ws.write(0, 1, 'ゴシック', style(name='ＭＳ ゴシック', height=280, bold=True))
ws.write(0, 2, 3.25, style(height=190))
ws.write(1, 0, 42)
ws.write(1, 1, -1.5e-7)
ws.write(1, 2, 123456789012345678.0)
ws.write(2, 0, datetime.datetime(2026, 12, 22), style(fmt='yyyy/mm/dd'))
ws.write(2, 1, datetime.datetime(2026, 12, 22, 13, 45), style(fmt='yyyy/mm/dd h:mm'))
ws.write(2, 2, datetime.time(6, 30), style(fmt='h:mm'))
ws.write(3, 0, True)
ws.write(3, 1, False)
# by code: xlwt maps the name '#VALUE!' to the code of #NUM!
for i, e in enumerate([0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A]):
    ws.row(4).set_cell_error(i, e)
ws.write(5, 0, xlwt.Formula('1+2'))
ws.write(5, 1, xlwt.Formula('"a"&"b"'))
ws.write(6, 0, 'fill', style(pattern=xlwt.Pattern.SOLID_PATTERN, fore=0x0D))
ws.write(6, 1, 'red', style(pattern=xlwt.Pattern.SOLID_PATTERN, fore=0x0A))
ws.write(6, 2, '', style(pattern=xlwt.Pattern.SOLID_PATTERN, fore=0x0C))
bold, plain, big = font(bold=True), font(), font(height=400)
ws.write_rich_text(7, 0, [('ab', bold), ('cd', plain)])
ws.write_rich_text(7, 1, ['lead ', ('big', big)])
ws.write_rich_text(7, 2, [('x', bold), ('y', bold)], style(bold=True))
ws.row(10).set_style(style(bold=True))
ws.write(10, 0, 'row styled')
ws.col(8).set_style(style(height=400))
ws.col(2).width = 256 * 30
ws.row(15).height_mismatch = True
ws.row(15).height = 600
ws.write(15, 0, 'tall')
ws.write(12, 0, 'あ' * 10000)
ws.write(13, 0, 'x' * 20000)
for i in range(1500):
    ws.write(20 + i, 1, 'text %d' % i)

ws2 = wb.add_sheet('Sheet 2')
ws2.write(4, 3, 'first')
ws2.write(6, 5, 7)
wb.save(out)

wb = xlwt.Workbook()
wb.dates_1904 = True
ws = wb.add_sheet('1904')
ws.write(0, 0, datetime.datetime(2026, 12, 22), style(fmt='yyyy/mm/dd'))
ws.write(0, 1, 100.5)
wb.save(out.replace('.xls', '_1904.xls'))
)PY";

// The members are static because gtest builds a new fixture object for each test, while the
// workbook is written and parsed once for the suite.
class XlsFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = soronea::test::scratchDir();
        // The script makes its second file name by replacing ".xls", so xlwt.xls also yields
        // xlwt_1904.xls. The 1904 test spells that name out, so the two have to change together.
        path_ = (dir_ / "xlwt.xls").string();
        ASSERT_EQ(soronea::test::runPython(kFixtureScript, {path_}), 0);
        // release() gives up the smart pointer's ownership; from here TearDownTestSuite has to
        // delete the workbook.
        book_ = readWorkbook(path_).release();
    }
    static void TearDownTestSuite() {
        delete book_;
        book_ = nullptr;
    }
    // The sheet index counts from 0, unlike rows and columns. at() throws if the reader delivered
    // fewer sheets, and book_ must have been set by the suite's setup.
    static const Sheet& sheet(std::size_t i = 0) { return *book_->sheets.at(i); }

    static inline std::filesystem::path dir_;
    static inline std::string path_;
    static inline WorkbookData* book_ = nullptr;
};

}  // namespace

TEST_F(XlsFixture, SheetsInOrderWithTheirNames) {
    ASSERT_EQ(book_->sheets.size(), 2u);
    EXPECT_EQ(sheet(0).name, "データ");
    EXPECT_EQ(sheet(1).name, "Sheet 2");
    // The names are also read by the separate call that takes just a path, which has to agree with
    // the full read in order and in spelling.
    EXPECT_EQ(readSheetNames(path_), (std::vector<std::string>{"データ", "Sheet 2"}));
    EXPECT_EQ(book_->format, FileFormat::Xls);
}

// Each row of the table names a cell and the one field that counts for its kind; the other fields
// stay 0 or null and are not compared.
TEST_F(XlsFixture, ValuesOfEveryKind) {
    struct Check {
        std::uint32_t row, col;
        ValueKind kind;
        double number;     // Number, Date, Boolean
        std::int32_t err;  // Error
        const char* text;  // Text
    };
    // The serial day number that dates are compared with. A time is a fraction of a day added to
    // it: 13:45 is 825 of 1440 minutes, and 6:30 without a date is 6.5 / 24.
    const double d = 46378;  // 2026/12/22
    const std::vector<Check> checks = {
        {1, 1, ValueKind::Text, 0, 0, "plain"},
        {1, 2, ValueKind::Text, 0, 0, "ゴシック"},
        {1, 3, ValueKind::Number, 3.25, 0, nullptr},
        {2, 1, ValueKind::Number, 42, 0, nullptr},
        {2, 2, ValueKind::Number, -1.5e-7, 0, nullptr},
        {2, 3, ValueKind::Number, 123456789012345678.0, 0, nullptr},
        {3, 1, ValueKind::Date, d, 0, nullptr},
        {3, 2, ValueKind::Date, d + (13 * 60 + 45) / 1440.0, 0, nullptr},
        {3, 3, ValueKind::Date, 6.5 / 24, 0, nullptr},
        {4, 1, ValueKind::Boolean, 1, 0, nullptr},
        {4, 2, ValueKind::Boolean, 0, 0, nullptr},
        {5, 1, ValueKind::Error, 0, kErrNull, nullptr},
        {5, 2, ValueKind::Error, 0, kErrDiv0, nullptr},
        {5, 3, ValueKind::Error, 0, kErrValue, nullptr},
        {5, 4, ValueKind::Error, 0, kErrRef, nullptr},
        {5, 5, ValueKind::Error, 0, kErrName, nullptr},
        {5, 6, ValueKind::Error, 0, kErrNum, nullptr},
        {5, 7, ValueKind::Error, 0, kErrNA, nullptr},
        // xlwt caches an empty text as every formula's result
        {6, 1, ValueKind::Text, 0, 0, ""},
        {6, 2, ValueKind::Text, 0, 0, ""},
        {7, 3, ValueKind::Empty, 0, 0, nullptr},
        {8, 1, ValueKind::Text, 0, 0, "abcd"},
        {8, 2, ValueKind::Text, 0, 0, "lead big"},
        {1520, 2, ValueKind::Text, 0, 0, "text 1499"},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col);
        const Value v = book_->value(sheet(), c.row, c.col);
        // A wrong kind ends the test, as the fields compared below would mean nothing.
        ASSERT_EQ(v.kind, c.kind);
        if (c.kind == ValueKind::Number || c.kind == ValueKind::Date || c.kind == ValueKind::Boolean) {
            // The tolerance has a relative and a fixed part. For 123456789012345678 the relative
            // part allows about 123457, while for 0 and -1.5e-7 the fixed 1e-12 decides.
            EXPECT_NEAR(v.number, c.number, std::abs(c.number) * 1e-12 + 1e-12);
        }
        if (c.kind == ValueKind::Error) {
            EXPECT_EQ(v.errorCode, c.err);
        }
        if (c.kind == ValueKind::Text) {
            EXPECT_EQ(v.text, c.text);
        }
    }
}

// A BIFF8 record body holds at most 8224 bytes. 10000 kana take 20000 bytes as UTF-16 and 20000
// letters x take as many at one byte each, so both texts have to be joined from several records.
TEST_F(XlsFixture, LongTextsAcrossContinueRecords) {
    std::string kana;
    for (int i = 0; i < 10000; ++i) kana += "あ";
    EXPECT_EQ(book_->value(sheet(), 13, 1).text, kana);
    EXPECT_EQ(book_->value(sheet(), 14, 1).text, std::string(20000, 'x'));
    // Samples every 97th of the 1500 short texts, from 0 to 1455, to show that strings stored
    // after the long ones are still found under the right index. The script's row 20 + i is row 21
    // + i here.
    for (int i = 0; i < 1500; i += 97) {
        EXPECT_EQ(book_->value(sheet(), 21 + i, 2).text, "text " + std::to_string(i));
    }
}

// Font heights in the script are twentieths of a point, so 280 is 14 pt and 190 is 9.5 pt. An
// empty optional for bold or size stands for runs that differ: 'lead ' at 10 pt and 'big' at 20 pt
// leave cell (8, 2) without a single size.
TEST_F(XlsFixture, FontsFillsAndRichText) {
    const std::optional<std::string> arial = "Arial";
    const std::vector<soronea::test::WantFont> checks = {
        {1, 1, arial, 10, false, std::nullopt},
        {1, 2, "ＭＳ ゴシック", 14, true, std::nullopt},
        {1, 3, arial, 9.5, false, std::nullopt},
        {7, 1, arial, 10, false, rgb(255, 255, 0)},
        {7, 2, arial, 10, false, rgb(255, 0, 0)},
        {7, 3, arial, 10, false, rgb(0, 0, 255)},  // a blank cell keeps its fill
        {8, 1, arial, 10, std::nullopt, std::nullopt},  // bold varies between runs
        {8, 2, arial, std::nullopt, false, std::nullopt},
        {8, 3, arial, 10, true, std::nullopt},  // runs that agree are no mixture
        {11, 1, arial, 10, false, std::nullopt},  // a cell's own format beats its row's
        {11, 6, arial, 10, true, std::nullopt},   // an empty cell takes its row's format
        {30, 9, arial, 20, false, std::nullopt},  // and else its column's
        {30, 10, arial, 10, false, std::nullopt},
    };
    soronea::test::expectFonts(*book_, sheet(), checks);
}

// The second sheet holds two cells, (5, 4) and (7, 6) counted from 1, so the first fixes the top
// left corner and the second the bottom right.
TEST_F(XlsFixture, UsedRangeComesFromTheCellsPresent) {
    const Extent& e = sheet(1).extent();
    ASSERT_FALSE(e.empty);
    EXPECT_EQ(e.firstRow, 5u);
    EXPECT_EQ(e.firstCol, 4u);
    EXPECT_EQ(e.lastRow, 7u);
    EXPECT_EQ(e.lastCol, 6u);
}

// Serials of the 1904 system are 1462 lower, so the file stores 44916 for this date and the reader
// has to return 46378. The shift depends on the cell being a date, which the 100.5 beside it
// confirms.
TEST_F(XlsFixture, The1904DateSystemGivesTheSameDates) {
    const auto wb = readWorkbook((dir_ / "xlwt_1904.xls").string());
    EXPECT_TRUE(wb->date1904);
    const Value date = wb->value(*wb->sheets[0], 1, 1);
    EXPECT_EQ(date.kind, ValueKind::Date);
    EXPECT_DOUBLE_EQ(date.number, 46378);
    EXPECT_DOUBLE_EQ(wb->value(*wb->sheets[0], 1, 2).number, 100.5);  // plain numbers are not shifted
}

// The script's width of 256 * 30 is in 1/256 of a character and gives 30; its height of 600 is in
// twentieths of a point and gives 30 as well.
TEST_F(XlsFixture, ColumnWidthsAndRowHeights) {
    const Sheet& s = sheet();
    bool sawWidth = false;
    // A column entry covers a range, so column 3 is looked for between first and last. The flag
    // makes the test fail when no entry covers it, where the loop alone would pass without
    // checking anything.
    for (const ColInfo& c : s.cols())
        if (c.first <= 3 && 3 <= c.last) {
            ASSERT_TRUE(c.width.has_value());
            EXPECT_DOUBLE_EQ(*c.width, 30);
            sawWidth = true;
        }
    EXPECT_TRUE(sawWidth);
    bool sawHeight = false;
    for (const RowInfo& r : s.rows())
        if (r.row == 16) {
            ASSERT_TRUE(r.height.has_value());
            EXPECT_DOUBLE_EQ(*r.height, 30);
            sawHeight = true;
        }
    EXPECT_TRUE(sawHeight);
}
