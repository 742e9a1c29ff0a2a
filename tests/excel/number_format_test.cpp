// A number format code means one thing to the text a cell shows and to whether its
// number is a date: a cell whose code shows a weekday, an era or AM/PM compares as a date.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <string>

#include "excel/display_text.h"
#include "excel/style.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

// The kind is Number even for codes that show a date, so displayText has nothing but the code to
// tell it how to show the value.
Value number(double v) { return Value{ValueKind::Number, v, 0, {}}; }

// One row of the table serves both tests: the code and value go in, and isDate and shown are what
// must come out.
struct Case {
    const char* code;
    bool isDate;
    double value;
    const char* shown;
};

// Codes as the corpus's workbooks write them (and the Japanese ones the office suite
// offers); 45282.5625 is Friday 2023-12-22 13:30.
constexpr Case kCases[] = {
    {"aaaa", true, 45282.5625, "金曜日"},
    {"aaa", true, 45282.5625, "金"},
    {"aa", false, 45282.5625, "aa"},
    {"ggge", true, 45282.5625, "令和5"},
    {"gge\"年\"", true, 32516, "平1年"},
    {"[$-411]e", true, 45282.5625, "5"},
    {"[$-411]ggge\"年\"m\"月\"d\"日\"", true, 45282.5625, "令和5年12月22日"},
    {"GGGE\\年M\\月D\"日（\"AAAA\\）", true, 45282.5625, "令和5年12月22日（金曜日）"},
    {"GE\\.M\\.D", true, 32516, "H1.1.8"},
    {"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", true, 45282.5625, "Friday, December 22, 2023"},
    {"A/P", true, 45282.5625, "P"},
    {"AM/PM\\ H:MM", true, 45282.25, "AM 6:00"},
    {"H\\時MM\\分", true, 45282.5625, "13時30分"},
    {"[h]:mm:ss", true, 1.5, "36:00:00"},
    {"MM:SS.0", true, 61.5 / 86400, "01:01.5"},
    {"yyyy/m/d;@", true, 45282.5625, "2023/12/22"},
    {"General", false, 45282.5625, "45282.5625"},
    {"GENERAL", false, 3.5, "3.5"},
    {"0.00E+00", false, 45282.5625, "4.53E+04"},
    {"##0.0E+0", false, 12345, "12.3E+3"},
    {"#,##0.00\\ [$€-407]", false, 1234.5, "1,234.50 €"},
    {"[$-411]#,##0", false, 1500, "1,500"},
    {"[DBNum3][$-411]0", false, 12, "12"},
    {"#,##0\"円\"", false, 1500, "1,500円"},
    {"0;\"▲ \"0", false, -5, "▲ 5"},
    {"\"yyyy\"0", false, 7, "yyyy7"},
    {"\\d0", false, 7, "d7"},
    {"[Red]General", false, 7, "7"},
    {"0;yyyy", false, 7, "7"},  // the first section decides
    {"@", false, 3.5, "3.5"},
    {"# ?/?", false, 3.5, "3.5"},
};

// Writes one case per row into the first column, in table order, so a case's position in kCases
// gives its row. Returns an empty path if the workbook could not be written.
std::string writeCodes() {
    const std::string path = (soronea::test::scratchDir() / "codes.xlsx").string();
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_row_t row = 0;
    for (const Case& c : kCases) {
        // Each case needs its own format object, since a format carries a single number format
        // code. The workbook owns these objects and frees them when it closes.
        lxw_format* f = workbook_add_format(wb);
        format_set_num_format(f, c.code);
        worksheet_write_number(ws, row++, 0, c.value, f);
    }
    // The file is put together and written by workbook_close, so errors in writing show up here.
    if (workbook_close(wb) != LXW_NO_ERROR) return {};
    return path;
}

}  // namespace

// Asks both functions about the same code, for they must agree: 1.5 under [h]:mm:ss is a date and
// shows 36:00:00, while aa is no date code and shows as the letters aa.
TEST(NumberFormat, DateTestAndDisplayReadTheCodeAlike) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(isDateCode(c.code), c.isDate);
        EXPECT_EQ(displayText(number(c.value), c.code), c.shown);
    }
}

TEST(NumberFormat, CellsOfAnIndependentWriterAreDatesByTheirCode) {
    const std::string path = writeCodes();
    // An assertion, because going on would try to open an empty path.
    ASSERT_FALSE(path.empty());
    const auto wb = readWorkbook(path);
    const Sheet& s = *wb->sheets[0];
    // The model counts rows from 1 where the writer counted from 0, so the first case is read from
    // row 1.
    std::uint32_t row = 1;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        // The file stores a bare number for each case. The kind therefore has to come from the
        // cell's format: 45282.5625 is a Date under aaaa and a Number under General.
        EXPECT_EQ(wb->value(s, row, 1).kind, c.isDate ? ValueKind::Date : ValueKind::Number);
        EXPECT_EQ(displayText(*wb, s, row, 1), c.shown);
        ++row;
    }
}
