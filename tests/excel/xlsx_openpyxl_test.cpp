// Workbooks written by python3-openpyxl, an independent writer: absolute relationship
// targets, formulas without cached values, row and column styles, empty styled cells.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

// Checks the reader against books that openpyxl writes from the script below. The script saves two
// files, the main book and a second one in the 1904 date system beside it; fixture() runs it and
// reads the main book, and the tests share that result. The first test walks a table of expected
// values, fonts and fills, the second checks sheet order, extents and hidden flags, the third
// reads the 1904 file. The tables mirror the script's cells, so both must change together.
const char* kScript = R"PY(
import datetime, sys
import openpyxl
from openpyxl.styles import Font, PatternFill

out = sys.argv[1]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Values"
ws["A1"] = 1.5
ws["A2"] = "abc"
ws["A3"] = True
ws["A4"] = datetime.datetime(2024, 1, 31, 12, 30)
ws["A5"] = "=1/0"                      # openpyxl stores no cached value
ws["A6"] = "#N/A"                      # an error cell
ws["A7"] = "tab\there\nnext"
ws["A8"] = datetime.date(1999, 12, 31)
ws["A9"] = -0.000012345
ws["A10"] = 123456789012345678
ws["B1"] = "styled"
ws["B1"].font = Font(name="Arial", size=14, bold=True)
ws["B1"].fill = PatternFill(fill_type="solid", fgColor="FFFF0000")
ws["B2"].font = Font(name="Times New Roman", size=20)   # empty, styled
ws["B3"] = 7
ws["B3"].fill = PatternFill(fill_type="solid", fgColor="FF0000FF")
ws.row_dimensions[12].font = Font(name="Courier New", size=9, bold=True)
ws.column_dimensions["F"].font = Font(name="Verdana", size=8)
ws["F1"] = "in F"

offset = wb.create_sheet("Offset")
offset["C5"] = "first"
offset["E9"] = 2

wb.create_sheet("Empty")
hidden = wb.create_sheet("Hidden")
hidden.sheet_state = "hidden"
hidden["A1"] = "h"
wb.save(out)

mac = openpyxl.Workbook()
mac.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
mac.active["A1"] = datetime.datetime(2000, 1, 1)
mac.save(out.replace(".xlsx", "-1904.xlsx"))
)PY";

struct Fixture {
    std::string path;
    std::unique_ptr<WorkbookData> book;
};

// The static is built on the first call, so Python runs once per process for these tests. If the
// script fails, book stays null while path is set, which is why each test asserts f.book before
// using it. If readWorkbook throws, the static stays uninitialised and the next call tries again.
const Fixture& fixture() {
    static Fixture f = [] {
        Fixture x;
        x.path = (soronea::test::scratchDir() / "openpyxl.xlsx").string();
        if (soronea::test::runPython(kScript, {x.path}) != 0) return x;
        x.book = readWorkbook(x.path);
        return x;
    }();
    return f;
}

struct Expected {
    int sheet;  // 0-based
    std::uint32_t row, col;
    ValueKind kind;
    // Holds the error code when kind is Error and 1 for a true Boolean; it is not compared for
    // Text or Empty.
    double number;
    std::string text;
    std::string font;
    double size;
    bool bold;
    std::optional<Rgb> fill;
};

}  // namespace

TEST(XlsxOpenpyxl, CellsValuesFontsAndFills) {
    const Fixture& f = fixture();
    ASSERT_TRUE(f.book) << "openpyxl could not write the fixture";
    const WorkbookData& wb = *f.book;
    // Dates are serials: 2024-01-31 is 45322, and 12:30 adds 12.5 / 24. Cell (12, 6) lies both in
    // styled row 12 and in styled column F and expects the row's Courier New; (30, 6) lies only in
    // column F and gets Verdana; (30, 7) lies in neither and falls back to Calibri 11.
    const std::vector<Expected> table = {
        {0, 1, 1, ValueKind::Number, 1.5, "", "Calibri", 11, false, std::nullopt},
        {0, 2, 1, ValueKind::Text, 0, "abc", "Calibri", 11, false, std::nullopt},
        {0, 3, 1, ValueKind::Boolean, 1, "", "Calibri", 11, false, std::nullopt},
        {0, 4, 1, ValueKind::Date, 45322 + 12.5 / 24, "", "Calibri", 11, false, std::nullopt},
        {0, 5, 1, ValueKind::Empty, 0, "", "Calibri", 11, false, std::nullopt},
        {0, 6, 1, ValueKind::Error, kErrNA, "", "Calibri", 11, false, std::nullopt},
        {0, 7, 1, ValueKind::Text, 0, "tab\there\nnext", "Calibri", 11, false, std::nullopt},
        {0, 8, 1, ValueKind::Date, 36525, "", "Calibri", 11, false, std::nullopt},
        {0, 9, 1, ValueKind::Number, -0.000012345, "", "Calibri", 11, false, std::nullopt},
        {0, 10, 1, ValueKind::Number, 123456789012345678.0, "", "Calibri", 11, false, std::nullopt},
        {0, 1, 2, ValueKind::Text, 0, "styled", "Arial", 14, true, rgb(255, 0, 0)},
        {0, 2, 2, ValueKind::Empty, 0, "", "Times New Roman", 20, false, std::nullopt},
        {0, 3, 2, ValueKind::Number, 7, "", "Calibri", 11, false, rgb(0, 0, 255)},
        // Cells nowhere in the file take their row's style, else their column's.
        {0, 12, 3, ValueKind::Empty, 0, "", "Courier New", 9, true, std::nullopt},
        {0, 12, 6, ValueKind::Empty, 0, "", "Courier New", 9, true, std::nullopt},
        {0, 30, 6, ValueKind::Empty, 0, "", "Verdana", 8, false, std::nullopt},
        {0, 30, 7, ValueKind::Empty, 0, "", "Calibri", 11, false, std::nullopt},
        {1, 5, 3, ValueKind::Text, 0, "first", "Calibri", 11, false, std::nullopt},
        {1, 9, 5, ValueKind::Number, 2, "", "Calibri", 11, false, std::nullopt},
        {3, 1, 1, ValueKind::Text, 0, "h", "Calibri", 11, false, std::nullopt},
    };
    for (const auto& e : table) {
        SCOPED_TRACE("sheet " + std::to_string(e.sheet) + " (" + std::to_string(e.row) + "," + std::to_string(e.col) + ")");
        const Sheet& s = *wb.sheets[static_cast<std::size_t>(e.sheet)];
        const Value v = wb.value(s, e.row, e.col);
        EXPECT_EQ(v.kind, e.kind);
        if (e.kind == ValueKind::Text) {
            EXPECT_EQ(v.text, e.text);
        } else if (e.kind == ValueKind::Error) {
            EXPECT_EQ(v.errorCode, static_cast<std::int32_t>(e.number));
        } else if (e.kind != ValueKind::Empty) {
            // The tolerance grows with the value but not below 1e-9: for 1.5 it is 1.5e-9, for the
            // 18-digit number about 1.2e8, since a double cannot hold all of its digits.
            EXPECT_NEAR(v.number, e.number, 1e-9 * std::max(1.0, std::abs(e.number)));
        }
        // Font and fill are checked for Empty cells too, as a cell without a value still has a
        // format.
        const auto font = wb.font(s, e.row, e.col);
        EXPECT_EQ(font.name, e.font);
        EXPECT_EQ(font.size, e.size);
        EXPECT_EQ(font.bold, e.bold);
        EXPECT_EQ(wb.fill(s, e.row, e.col), e.fill);
    }
}

TEST(XlsxOpenpyxl, SheetsInOrderWithUsedRanges) {
    const Fixture& f = fixture();
    ASSERT_TRUE(f.book);
    EXPECT_EQ(readSheetNames(f.path), (std::vector<std::string>{"Values", "Offset", "Empty", "Hidden"}));
    const auto& sheets = f.book->sheets;
    ASSERT_EQ(sheets.size(), 4u);
    // C5 and E9 are the sheet's two cells, so the extent spans rows 5 to 9 and columns 3 to 5,
    // counted from 1.
    const Extent& offset = sheets[1]->extent();
    EXPECT_FALSE(offset.empty);
    EXPECT_EQ(offset.firstRow, 5u);
    EXPECT_EQ(offset.firstCol, 3u);
    EXPECT_EQ(offset.lastRow, 9u);
    EXPECT_EQ(offset.lastCol, 5u);
    EXPECT_TRUE(sheets[2]->extent().empty);
    EXPECT_TRUE(sheets[3]->hidden);
    EXPECT_FALSE(sheets[0]->hidden);
}

TEST(XlsxOpenpyxl, Date1904System) {
    const Fixture& f = fixture();
    ASSERT_TRUE(f.book);
    std::string mac = f.path;
    // Must give the name the script builds with out.replace. The 5 is the length of ".xlsx", and
    // the first match is the one replaced, so the directory part must not contain that text.
    mac.replace(mac.find(".xlsx"), 5, "-1904.xlsx");
    const auto wb = readWorkbook(mac);
    EXPECT_TRUE(wb->date1904);
    const Value v = wb->value(*wb->sheets[0], 1, 1);
    EXPECT_EQ(v.kind, ValueKind::Date);
    // The file's own serial is 35064; the reader adds the 1462 days between the two systems.
    EXPECT_EQ(v.number, 36526);  // 2000-01-01 in the 1900 system
}
