// Workbooks written by libxlsxwriter, an independent writer: rich strings, cached
// formula results, chart sheets in the sheet order, inline strings in constant-memory mode.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <optional>
#include <string>
#include <vector>

#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"
#include "tests/support/font_checks.h"

using namespace soronea::excel;

namespace {

// Builds the three-sheet workbook that the first two tests read. Returns its path, or an empty
// string when closing fails, so callers check for empty before reading. The library counts rows
// and columns from 0 and the reader from 1: a cell written at (0, 2) is looked up at (1, 3).
std::string writeMain() {
    const std::string path = (soronea::test::scratchDir() / "xlsxwriter.xlsx").string();
    lxw_workbook* wb = workbook_new(path.c_str());
    // Worksheets and chart sheets share one order, set by these calls, and the tests index by it:
    // Data is 0, Chart1 is 1, Second is 2.
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    lxw_chartsheet* cs = workbook_add_chartsheet(wb, "Chart1");
    lxw_worksheet* second = workbook_add_worksheet(wb, "Second");

    // The workbook owns its formats and frees them on closing. A property left unset keeps the
    // default, here Calibri 11, not bold.
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* big = workbook_add_format(wb);
    format_set_font_size(big, 20);
    lxw_format* boldTimes = workbook_add_format(wb);
    format_set_bold(boldTimes);
    format_set_font_name(boldTimes, "Times New Roman");
    // A date is stored as a plain number, so this format is what marks the cell as a date.
    lxw_format* dateFmt = workbook_add_format(wb);
    format_set_num_format(dateFmt, "yyyy-mm-dd hh:mm");
    lxw_format* twoPlaces = workbook_add_format(wb);
    format_set_num_format(twoPlaces, "0.00");
    lxw_format* painted = workbook_add_format(wb);
    format_set_bold(painted);
    format_set_font_size(painted, 16);
    format_set_pattern(painted, LXW_PATTERN_SOLID);
    format_set_bg_color(painted, 0x00FF00);
    lxw_format* rowFmt = workbook_add_format(wb);
    format_set_font_name(rowFmt, "Courier New");
    lxw_format* colFmt = workbook_add_format(wb);
    format_set_font_size(colFmt, 7);

    // A null format leaves the run without a font of its own, so it takes the cell's. The trailing
    // space belongs to the text and must survive reading: "big" and "plain " give "bigplain ".
    lxw_rich_string_tuple plain = {nullptr, const_cast<char*>("plain ")};
    lxw_rich_string_tuple boldRun = {bold, const_cast<char*>("bold")};
    lxw_rich_string_tuple bigRun = {big, const_cast<char*>("big")};
    lxw_rich_string_tuple bold1 = {boldTimes, const_cast<char*>("all ")};
    lxw_rich_string_tuple bold2 = {boldTimes, const_cast<char*>("bold")};
    // The writer gets no count, so each array must end in a null pointer.
    lxw_rich_string_tuple* mixedBold[] = {&plain, &boldRun, nullptr};
    lxw_rich_string_tuple* mixedSize[] = {&bigRun, &plain, nullptr};
    lxw_rich_string_tuple* uniform[] = {&bold1, &bold2, nullptr};
    worksheet_write_rich_string(ws, 0, 0, mixedBold, nullptr);
    worksheet_write_rich_string(ws, 1, 0, mixedSize, nullptr);
    worksheet_write_rich_string(ws, 2, 0, uniform, nullptr);

    // The library calculates nothing; the result passed here is stored beside the formula, and
    // that is what the reader should return.
    worksheet_write_formula_num(ws, 0, 1, "=1+1", nullptr, 2);
    worksheet_write_formula_str(ws, 1, 1, "=\"a\"&\"b\"", nullptr, "ab");
    worksheet_write_formula(ws, 2, 1, "=A1", nullptr);  // cached as 0 by the writer
    worksheet_write_boolean(ws, 3, 1, 0, nullptr);

    lxw_datetime when = {2023, 7, 14, 18, 45, 0};
    worksheet_write_datetime(ws, 0, 2, &when, dateFmt);
    worksheet_write_number(ws, 1, 2, 3.14159, twoPlaces);
    worksheet_write_number(ws, 2, 2, 0.1 + 0.2, nullptr);

    // The library drops a blank cell that has no format, so the format is what puts this one into
    // the file.
    worksheet_write_blank(ws, 0, 3, painted);
    // Row 10 and columns 8 to 9 in the reader's count. They cross at (10, 8), where the row's
    // style has to win.
    worksheet_set_row(ws, 9, 20, rowFmt);
    worksheet_set_column(ws, 7, 8, 12, colFmt);

    lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_COLUMN);
    chart_add_series(chart, nullptr, "=Data!$C$2:$C$3");
    chartsheet_set_chart(cs, chart);

    worksheet_write_string(second, 19, 27, "far", nullptr);  // AB20
    worksheet_hide(second);
    // Closing writes the file and frees the workbook with its sheets and formats, even on failure,
    // so none of those pointers may be used afterwards.
    if (workbook_close(wb) != LXW_NO_ERROR) return {};
    return path;
}

// Writes 100 rows of a text and a number in the mode that keeps strings in the cells instead of a
// shared table. Like writeMain, it returns an empty string on failure.
std::string writeConstantMemory() {
    const std::string path = (soronea::test::scratchDir() / "constant.xlsx").string();
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    // Rows must go up: this mode flushes a row once a later one begins and cannot return to it.
    // The last pass, r = 99, writes "row 100" and 49.5.
    for (lxw_row_t r = 0; r < 100; ++r) {
        worksheet_write_string(ws, r, 0, ("row " + std::to_string(r + 1)).c_str(), nullptr);
        worksheet_write_number(ws, r, 1, r * 0.5, nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) return {};
    return path;
}

}  // namespace

TEST(XlsxXlsxwriter, RichStringsFormulasAndFormats) {
    const std::string path = writeMain();
    ASSERT_FALSE(path.empty());
    const auto wb = readWorkbook(path);
    const Sheet& s = *wb->sheets[0];

    struct Want {
        std::uint32_t row, col;
        ValueKind kind;
        double number;
        std::string text;
    };
    // The formula at (3, 2) points at a text cell yet is expected as 0, which shows that the
    // stored result is read and nothing is recalculated. The date is day 45121 plus 18:45 as a
    // fraction of a day, 18.75 / 24.
    const std::vector<Want> values = {
        {1, 1, ValueKind::Text, 0, "plain bold"},
        {2, 1, ValueKind::Text, 0, "bigplain "},
        {3, 1, ValueKind::Text, 0, "all bold"},
        {1, 2, ValueKind::Number, 2, ""},
        {2, 2, ValueKind::Text, 0, "ab"},
        {3, 2, ValueKind::Number, 0, ""},
        {4, 2, ValueKind::Boolean, 0, ""},
        {1, 3, ValueKind::Date, 45121 + 18.75 / 24, ""},
        {2, 3, ValueKind::Number, 3.14159, ""},
        {3, 3, ValueKind::Number, 0.1 + 0.2, ""},
        {1, 4, ValueKind::Empty, 0, ""},
    };
    for (const auto& w : values) {
        SCOPED_TRACE(std::to_string(w.row) + "," + std::to_string(w.col));
        const Value v = wb->value(s, w.row, w.col);
        EXPECT_EQ(v.kind, w.kind);
        if (w.kind == ValueKind::Text) {
            EXPECT_EQ(v.text, w.text);
        } else if (w.kind != ValueKind::Empty) {
            // The tolerance grows with the value but stays at 1e-9 for values up to 1; for the
            // date it is about 0.000045 days, some four seconds.
            EXPECT_NEAR(v.number, w.number, 1e-9 * std::max(1.0, w.number));
        }
    }

    // A property is absent where the runs disagree: at (2, 1) the sizes are 20 and 11, while both
    // runs are not bold. At (10, 8) the size is 11, not the column's 7, so the row's style
    // replaces the column's instead of blending with it.
    const std::vector<soronea::test::WantFont> fonts = {
        {1, 1, "Calibri", 11.0, std::nullopt, std::nullopt},  // bold varies between the runs
        {2, 1, "Calibri", std::nullopt, false, std::nullopt},  // size varies
        {3, 1, "Times New Roman", 11.0, true, std::nullopt},   // every run bold: uniform
        {1, 4, "Calibri", 16.0, true, rgb(0, 255, 0)},         // blank, styled
        {10, 5, "Courier New", 11.0, false, std::nullopt},     // row style
        {10, 8, "Courier New", 11.0, false, std::nullopt},     // row beats column
        {11, 8, "Calibri", 7.0, false, std::nullopt},          // column style
        {11, 10, "Calibri", 11.0, false, std::nullopt},
    };
    soronea::test::expectFonts(*wb, s, fonts);
}

TEST(XlsxXlsxwriter, ChartSheetsCountInTheSheetOrder) {
    const std::string path = writeMain();
    ASSERT_FALSE(path.empty());
    // The names-only path and the full read must both keep the chart sheet in its place; if it
    // were dropped, Second would move to index 1.
    EXPECT_EQ(readSheetNames(path), (std::vector<std::string>{"Data", "Chart1", "Second"}));
    const auto wb = readWorkbook(path);
    ASSERT_EQ(wb->sheets.size(), 3u);
    EXPECT_EQ(wb->sheets[1]->kind, SheetKind::Chartsheet);
    EXPECT_TRUE(wb->sheets[1]->extent().empty);
    const Sheet& second = *wb->sheets[2];
    EXPECT_TRUE(second.hidden);
    EXPECT_EQ(second.extent().firstRow, 20u);
    EXPECT_EQ(second.extent().firstCol, 28u);
    EXPECT_EQ(wb->value(second, 20, 28).text, "far");
}

TEST(XlsxXlsxwriter, InlineStringsOfConstantMemoryMode) {
    const std::string path = writeConstantMemory();
    ASSERT_FALSE(path.empty());
    const auto wb = readWorkbook(path);
    const Sheet& s = *wb->sheets[0];
    // 100 rows of two cells each.
    EXPECT_EQ(s.cells().size(), 200u);
    EXPECT_EQ(wb->value(s, 1, 1).text, "row 1");
    EXPECT_EQ(wb->value(s, 100, 1).text, "row 100");
    EXPECT_EQ(wb->value(s, 100, 2).number, 49.5);
}
