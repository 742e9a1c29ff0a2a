/*
 * Checks the text a cell shows, given its value and its number format code. Most tests run tables
 * of code, value and expected text through expectAll, which builds a Value from the number with
 * the maker it is given, so the same codes can be tried on plain numbers and on dates. The last
 * test goes through a small workbook instead, where the code is found from the cell's format.
 */
#include <gtest/gtest.h>

#include "excel/display_text.h"
#include "excel/workbook_data.h"

using namespace soronea::excel;

namespace {

// The braces fill kind, number, error code and text in that order, here and in OtherKinds below,
// so a change to the order of Value's fields must be followed in both places.
Value number(double v) { return Value{ValueKind::Number, v, 0, {}}; }
Value date(double v) { return Value{ValueKind::Date, v, 0, {}}; }
Value text(std::string_view t) { return Value{ValueKind::Text, 0, 0, t}; }

struct Case {
    const char* code;
    double value;
    const char* expected;
};

// Code and value are put into the message because the loop sets no trace; without them a failure
// would not tell which row of the table broke.
void expectAll(std::initializer_list<Case> cases, Value (*make)(double)) {
    for (const auto& c : cases)
        EXPECT_EQ(displayText(make(c.value), c.code), c.expected) << "code " << c.code << " value " << c.value;
}

}  // namespace

// The eleven characters include sign and point: 1/3 shows nine decimals, -1/3 only eight. Eleven
// digits still fit, twelve switch to an exponent. Small numbers switch below 0.0001 even when the
// plain form would fit, as 0.00001 does. An empty code acts as General.
TEST(DisplayText, GeneralFitsElevenCharacters) {
    expectAll({{"General", 0, "0"},
               {"General", 42, "42"},
               {"General", -42, "-42"},
               {"General", 0.1 + 0.2, "0.3"},
               {"General", 1.0 / 3, "0.333333333"},
               {"General", -1.0 / 3, "-0.33333333"},
               {"General", 123456.789012345, "123456.789"},
               {"General", 12345678901, "12345678901"},
               {"General", 123456789012, "1.23457E+11"},
               {"General", 1e11, "1E+11"},
               {"General", 0.0001234, "0.0001234"},
               {"General", 0.00001, "1E-05"},
               {"General", 0.0001, "0.0001"},
               {"General", 1.5e-7, "1.5E-07"},
               {"General", 1e100, "1E+100"},
               {"", 7.25, "7.25"}},
              number);
}

TEST(DisplayText, GeneralInNarrowerColumnsShowsFewerDigits) {
    struct {
        double v;
        int width;
        const char* expected;
    } cases[] = {{12345.6789, 8, "12345.68"}, {-12345.6789, 8, "-12345.7"}, {12345.6789, 5, "12346"},
                 {123456789, 8, "1.23E+08"}, {0.000123, 5, "1E-04"}, {0.00004, 5, "4E-05"}, {1.0 / 3, 4, "0.33"}};
    // The width again counts every character: 12345.6789 in 8 gives 12345.68, its negative loses
    // one more decimal to the sign, and in 5 no decimals remain. The exponent form is shortened
    // too, so 0.000123 in 5 becomes 1E-04.
    for (const auto& c : cases) EXPECT_EQ(generalText(c.v, c.width), c.expected) << c.v << " in " << c.width;
}

// Digits fill the placeholders from the right, so 1234567 in 000-0000 gives 123-4567. The point is
// printed even when no decimals follow it, as in "5.", and _) leaves a blank. ##0.0E+0 keeps the
// exponent a multiple of three.
TEST(DisplayText, FixedDecimalsThousandsAndPercent) {
    expectAll({{"0", 2.5, "3"},  // rounds half away from zero like the office suite
               {"0", -2.5, "-3"},
               {"0.00", 3.14159, "3.14"},
               {"0.00", -0.001, "0.00"},  // no "-0.00"
               {"0.00", 0, "0.00"},
               {"#,##0", 1234567.4, "1,234,567"},
               {"#,##0", 999, "999"},
               {"#,##0", 0, "0"},
               {"#,##0.00", -1234.5, "-1,234.50"},
               {"#,##0.00", 0.5, "0.50"},
               {"#.##", 5, "5."},
               {"#.##", 5.1, "5.1"},
               {"0.0#", 2, "2.0"},
               {"000", 7, "007"},
               {"0%", 0.256, "26%"},
               {"0.00%", 0.12345, "12.35%"},
               {"0.00E+00", 12345, "1.23E+04"},
               {"0.00E+00", 0.00012, "1.20E-04"},
               {"##0.0E+0", 12345, "12.3E+3"},
               {"#,##0,", 1234567, "1,235"},  // a trailing comma scales by a thousand
               {"\"¥\"#,##0", 1500, "¥1,500"},
               {"[$¥-411]#,##0", 1500, "¥1,500"},
               {"#,##0\"円\"", 1500, "1,500円"},
               {"0_);(0)", 5, "5 "},
               {"000-0000", 1234567, "123-4567"}},
              number);
}

// Without conditions the sections serve positive, negative, zero and text in turn. The negative
// section gets the value without its sign, so -1234 shows as (1,234). With conditions the first
// that holds wins: 7 is neither >=100 nor <0 and falls to the last section. Colours in brackets
// print nothing.
TEST(DisplayText, SectionsAndConditions) {
    expectAll({{"#,##0;[Red](#,##0)", -1234, "(1,234)"},
               {"#,##0;[Red](#,##0)", 1234, "1,234"},
               {"0.0;-0.0;\"zero\"", 0, "zero"},
               {"0.0;-0.0;\"zero\"", -1.25, "-1.3"},
               {";;;", 5, ""},
               {"[>=100]\"big\";[<0]\"neg\";0", 150, "big"},
               {"[>=100]\"big\";[<0]\"neg\";0", -3, "neg"},
               {"[>=100]\"big\";[<0]\"neg\";0", 7, "7"},
               {"0;-0;0;\"text: \"@", 3, "3"}},
              number);
    EXPECT_EQ(displayText(text("abc"), "0;-0;0;\"text: \"@"), "text: abc");
    EXPECT_EQ(displayText(text("abc"), "@"), "abc");
    EXPECT_EQ(displayText(number(12.5), "[Black]@"), "12.5");  // a text format shows numbers as they are
    EXPECT_EQ(displayText(text("abc"), "0.00"), "abc");
    // Brackets inside quotes are plain text and must not be taken for a colour or condition.
    EXPECT_EQ(displayText(text("01"), "\"[\"@\"]\""), "[01]");
}

// mm means minutes next to seconds and months elsewhere. Bracketed units do not wrap at a day or
// an hour: 1.5 days are 36 hours and 0.25 days are 360 minutes. Serial 60 shows the nonexistent
// 1900/2/29, 0 shows day 0 of January, and a negative date shows number signs. 32516 is the first
// day of Heisei, so its era year is 1.
TEST(DisplayText, DatesAndTimes) {
    // 45282 is 2023-12-22, a Friday; 0.5625 is 13:30
    expectAll({{"yyyy/m/d", 45282, "2023/12/22"},
               {"yyyy/mm/dd", 45000, "2023/03/15"},
               {"m/d/yy", 45282, "12/22/23"},
               {"d-mmm-yy", 45282, "22-Dec-23"},
               {"mmmm d, yyyy", 45282, "December 22, 2023"},
               {"dddd", 45282, "Friday"},
               {"ddd", 45282, "Fri"},
               {"aaa", 45282, "金"},
               {"yyyy\"年\"m\"月\"d\"日\"", 45282, "2023年12月22日"},
               {"yyyy年m月d日", 45282, "2023年12月22日"},
               {"ggge年m月d日", 45282, "令和5年12月22日"},
               {"ge.m.d", 32516, "H1.1.8"},
               {"h:mm", 45282.5625, "13:30"},
               {"hh:mm:ss", 0.5625 + 5.0 / 86400, "13:30:05"},
               {"h:mm AM/PM", 0.5625, "1:30 PM"},
               {"h:mm am/pm", 0.25, "6:00 am"},
               {"h:mm AM/PM", 0, "12:00 AM"},
               {"yyyy/m/d h:mm", 45282.999999, "2023/12/23 0:00"},  // rounds to the second first
               {"mm:ss.0", 1.25 / 86400, "00:01.3"},
               {"[h]:mm:ss", 1.5, "36:00:00"},
               {"[mm]:ss", 0.25, "360:00"},
               {"yyyy/m/d", 60, "1900/2/29"},
               {"yyyy/m/d", 61, "1900/3/1"},
               {"yyyy/m/d", 1, "1900/1/1"},
               {"yyyy/m/d", 0, "1900/1/0"},
               {"yyyy/m/d", -1, "########"}},
              number);
    // a date value with no date format (a date read from a text file) still reads as a date
    expectAll({{"General", 45282, "2023/12/22"}, {"General", 45282.5625, "2023/12/22 13:30"}}, date);
}

// Booleans and errors ignore the format code, and a value without content shows nothing even under
// 0.00.
TEST(DisplayText, OtherKinds) {
    EXPECT_EQ(displayText(Value{}, "0.00"), "");
    EXPECT_EQ(displayText(Value{ValueKind::Boolean, 1, 0, {}}, "General"), "TRUE");
    EXPECT_EQ(displayText(Value{ValueKind::Boolean, 0, 0, {}}, "0.00"), "FALSE");
    EXPECT_EQ(displayText(Value{ValueKind::Error, 0, kErrDiv0, {}}, "General"), "#DIV/0!");
    EXPECT_EQ(displayText(Value{ValueKind::Error, 0, kErrNA, {}}, "0"), "#N/A");
}

TEST(DisplayText, CellOfAWorkbookUsesItsFormat) {
    WorkbookData wb;
    wb.styles.numFmtCodes.emplace_back(164, "#,##0.0\"kg\"");
    // Cell format 1 must reach the code registered under 164, and format 2 the id 14, which gets
    // no code here and still has to show a date.
    wb.styles.formats.push_back(CellFormat{0, std::nullopt, 164, false});
    wb.styles.formats.push_back(CellFormat{0, std::nullopt, 14, true});
    Sheet& s = wb.addSheet("S");
    CellEntry a;
    a.row = 1, a.col = 1, a.kind = ValueKind::Number, a.number = 1234.56, a.format = 1;
    CellEntry b;
    b.row = 2, b.col = 1, b.kind = ValueKind::Date, b.number = 45282, b.format = 2;
    s.addCell(a);
    s.addCell(b);
    // Called after the last addCell and before the first lookup; keep that order when adding
    // cells.
    s.finish();
    EXPECT_EQ(displayText(wb, s, 1, 1), "1,234.6kg");
    EXPECT_EQ(displayText(wb, s, 2, 1), "2023/12/22");
    // Row 3 was never added, and a missing cell must show as empty text.
    EXPECT_EQ(displayText(wb, s, 3, 1), "");
}
