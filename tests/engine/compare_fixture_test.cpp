// The sheet comparison on workbooks written by independent writers: openpyxl for values,
// fonts and shapes, libxlsxwriter for formulas with cached results.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/compare_sheets.h"
#include "tests/engine/compare_support.h"
#include "tests/support/corpus.h"

using namespace soronea;
using namespace soronea::test;
using engine::ComparisonSettings;
namespace fs = std::filesystem;

namespace {

// Column A of sheet "V" in left.xlsx against the same column in right.xlsx, one case a
// row; the comment says whether the row must be painted.
constexpr const char* kValuesScript = R"PY(
import sys, datetime
from openpyxl import Workbook
from openpyxl.styles import Font
out = sys.argv[1]
rows = [
    (1, "1"),                                               # equal
    ("abc", "ABC"),                                         # differ
    ((1.5, "0.0"), (1.5, "0.00")),                          # equal
    (0.3, 0.30000000000000004),                             # equal
    (datetime.datetime(2026, 12, 22), "2026/12/22"),        # equal
    (datetime.datetime(2026, 12, 22, 13, 45), datetime.datetime(2026, 12, 22, 13, 45, 1)),  # differ
    (datetime.datetime(2026, 12, 22, 13, 45), "2026/12/22 13:45:00"),  # equal
    (True, "True"),                                         # equal
    (True, False),                                          # differ
    ("#DIV/0!", "#DIV/0!"),                                 # equal
    ("#DIV/0!", "#N/A"),                                    # differ
    (1e15, "1E+15"),                                        # equal
    (datetime.time(6, 0), "6:00:00"),                       # equal
    ("a ", "a"),                                            # differ
    (None, 0),                                              # differ
]
def put(ws, r, v):
    if isinstance(v, tuple):
        c = ws.cell(row=r, column=1, value=v[0])
        c.number_format = v[1]
    elif v is not None:
        ws.cell(row=r, column=1, value=v)
for name, side in (("left", 0), ("right", 1)):
    wb = Workbook()
    ws = wb.active
    ws.title = "V"
    for i, pair in enumerate(rows, start=1):
        put(ws, i, pair[side])
    ws.cell(row=len(rows) + 1, column=2, value="end")
    wb.save(out + "/" + name + ".xlsx")

# Fonts: row 1 size, row 2 bold, row 3 name, row 4 the same; values differ in every row.
for name, fonts in (("fonts_left", [Font(size=11), Font(bold=False), Font(name="Calibri"), Font(name="Arial")]),
                    ("fonts_right", [Font(size=11.5), Font(bold=True), Font(name="Arial"), Font(name="Arial")])):
    wb = Workbook()
    ws = wb.active
    for i, f in enumerate(fonts, start=1):
        c = ws.cell(row=i, column=1, value=name + str(i))
        c.font = f
    wb.save(out + "/" + name + ".xlsx")

def book(path, cells, sheets=("Sheet1",)):
    wb = Workbook()
    wb.remove(wb.active)
    for s in sheets:
        ws = wb.create_sheet(s)
        for ref, v in cells:
            ws[ref] = v
    wb.save(path)

book(out + "/tall.xlsx", [("A1", 1), ("C10", "x")])
book(out + "/wide.xlsx", [("A1", 1), ("E4", "y")])
book(out + "/inner_left.xlsx", [("C3", "same"), ("E6", "left")])
book(out + "/inner_right.xlsx", [("C3", "same"), ("E6", "right")])
book(out + "/rows4.xlsx", [("A4", "x")])
book(out + "/rows20.xlsx", [("A20", "x")])
)PY";

// Formulas with cached results, as the office suite saves them.
void writeFormulas(const std::string& path, bool right) {
    // libxlsxwriter counts rows and columns from 0, so row 3 here is row 4 in the test's
    // expectation. It does not calculate formulas: the last argument is stored as the cached
    // result, which lets each row choose formula and result independently.
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "F");
    if (right) {
        worksheet_write_formula_num(ws, 0, 0, "=4/2", nullptr, 2);      // equal: one result
        // The other side caches 0.1 + 0.2, which as a double is 0.30000000000000004; the two part
        // only after the fifteenth significant digit.
        worksheet_write_number(ws, 1, 0, 0.3, nullptr);                  // equal to 15 digits
        worksheet_write_formula_num(ws, 2, 0, "=2/6", nullptr, 2.0 / 6);  // equal
        worksheet_write_formula_str(ws, 3, 0, "=\"y\"", nullptr, "y");    // differ
        worksheet_write_formula_num(ws, 4, 0, "=1+1", nullptr, 2);       // differ: other result
    } else {
        worksheet_write_formula_num(ws, 0, 0, "=1+1", nullptr, 2);
        worksheet_write_formula_num(ws, 1, 0, "=0.1+0.2", nullptr, 0.1 + 0.2);
        worksheet_write_formula_num(ws, 2, 0, "=1/3", nullptr, 1.0 / 3);
        worksheet_write_formula_str(ws, 3, 0, "=\"x\"", nullptr, "x");
        worksheet_write_formula_num(ws, 4, 0, "=1+2", nullptr, 3);
    }
    // workbook_close writes the file and frees the workbook with its sheets, so neither pointer
    // may be used afterwards. ASSERT_EQ needs a function returning void and leaves only this one;
    // the failure is recorded in the test that first asked for the fixtures.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// Writes all the workbooks on the first call and returns the same folder from then on, so tests
// must not change the files. The path is empty when the Python script failed, and the formula
// workbooks are then not written either.
const fs::path& fixtures() {
    static const fs::path dir = [] {
        const fs::path d = scratchDir();
        if (runPython(kValuesScript, {d.string()}) != 0) return fs::path();
        writeFormulas((d / "formulas_left.xlsx").string(), false);
        writeFormulas((d / "formulas_right.xlsx").string(), true);
        return d;
    }();
    return dir;
}

// One complete comparison of the first sheets of two fixture files, done in the constructor. The
// application is a member because the workbooks belong to it: a test can still reach them through
// app after construction, left as item 1 and right as item 2.
struct Compared {
    std::shared_ptr<excel::Application> app = excel::Application::Create();
    FakeMainWindow window;
    std::vector<Painting> paintings;

    Compared(const std::string& left, const std::string& right, const ComparisonSettings& s) {
        // Both files are opened in one application, and left and right may name the same file, as
        // the progress test does.
        auto& a = app->Workbooks().Open((fixtures() / left).string());
        auto& b = app->Workbooks().Open((fixtures() / right).string());
        PaintLog log;
        engine::CompareSheets(a, b, 1, 1, s, window, &log);
        // The log is local, so its paintings are copied out as single cells, in the order they
        // were painted.
        paintings = log.cells();
    }
    // Looks at workbook 1 only, so a difference painted on both sides counts once. A row with two
    // differing cells would be listed twice; the fixtures read through this have at most one per
    // row.
    std::vector<std::uint32_t> paintedRows() const {
        std::vector<std::uint32_t> rows;
        for (const auto& p : paintings)
            if (p.workbook == 1) rows.push_back(p.row);
        return rows;
    }
};

// A macro and not a function because FAIL() returns from the function it stands in, and that has
// to be the test itself.
#define REQUIRE_FIXTURES() \
    if (fixtures().empty()) FAIL() << "python3-openpyxl could not write the fixtures"

}  // namespace

// Several rows pin down the text form of a value: a date at midnight has no time part, 13:45 gets
// its seconds (13:45:00), a bare time has no leading zero (6:00:00), and 1e15 takes the exponent
// form. The number format does not count, as 1.5 shown with one or two decimals is equal.
TEST(CompareFixtures, ValuesWrittenByOpenpyxlCompareByTheirTextForms) {
    REQUIRE_FIXTURES();
    Compared c("left.xlsx", "right.xlsx", ComparisonSettings{});
    // Rows 2, 6, 9, 11, 14 and 15 differ; every painting is in column A, on both sides.
    EXPECT_EQ(c.paintedRows(), (std::vector<std::uint32_t>{2, 6, 9, 11, 14, 15}));
    for (const auto& p : c.paintings) EXPECT_EQ(p.col, 1u) << p;
    // Six differing rows times two sides. Row 15 is among them although its left cell is empty, so
    // an empty cell is painted too and is not taken for 0.
    EXPECT_EQ(c.paintings.size(), 12u);
}

TEST(CompareFixtures, FormulasCompareByTheirCachedResults) {
    REQUIRE_FIXTURES();
    Compared c("formulas_left.xlsx", "formulas_right.xlsx", ComparisonSettings{});
    // Rows 1 and 3 have different formula texts and row 2 sets a formula against a plain number,
    // yet none of them is painted: only the results of rows 4 and 5 differ.
    EXPECT_EQ(c.paintedRows(), (std::vector<std::uint32_t>{4, 5}));
}

TEST(CompareFixtures, EachFontCriterionAloneSeesOnlyItsAttribute) {
    REQUIRE_FIXTURES();
    // The flags of only() are value, size, bold and font name, in that order. Since the values
    // differ in every row, a font criterion that also looked at values would paint row 4, where
    // the fonts are the same.
    struct Case {
        const char* what;
        ComparisonSettings settings;
        std::vector<std::uint32_t> rows;
    } cases[] = {
        {"size", only(false, true, false, false), {1}},
        {"bold", only(false, false, true, false), {2}},
        {"name", only(false, false, false, true), {3}},
        {"all three", only(false, true, true, true), {1, 2, 3}},
        {"value", only(true, false, false, false), {1, 2, 3, 4}},
        {"nothing", only(false, false, false, false), {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Compared c("fonts_left.xlsx", "fonts_right.xlsx", k.settings);
        EXPECT_EQ(c.paintedRows(), k.rows);
    }
}

TEST(CompareFixtures, AllCriteriaOffStillMovesTheBar) {
    REQUIRE_FIXTURES();
    Compared c("tall.xlsx", "wide.xlsx", only(false, false, false, false));
    EXPECT_TRUE(c.paintings.empty());
    // The longer sheet ends at row 10, which makes the bound 11. The single step before the
    // closing 0 is 1665 / 11 = 151, rounded down.
    EXPECT_EQ(c.window.widths, (std::vector<int>{151, 0}));  // row bound 11
}

TEST(CompareFixtures, RectanglesCoverTheUsedRangesToTheirEnds) {
    REQUIRE_FIXTURES();
    {
        // A1:C10 against A1:E4: both cells filled on one side only are painted on both.
        Compared c("tall.xlsx", "wide.xlsx", ComparisonSettings{});
        // E4 lies outside the columns of the first sheet and C10 below the last row of the second,
        // so the rectangle has to take the larger end in each direction. The paintings come row by
        // row, workbook 1 before workbook 2 for each cell.
        EXPECT_EQ(c.paintings, (std::vector<Painting>{{1, 1, 4, 5}, {2, 1, 4, 5}, {1, 1, 10, 3}, {2, 1, 10, 3}}));
    }
    {
        // Both used ranges C3:E6: row 6 and column E are compared.
        Compared c("inner_left.xlsx", "inner_right.xlsx", ComparisonSettings{});
        // The only difference sits in the last row and last column, so a loop ending one short
        // would paint nothing. The position is counted from A1, not from the used range's own
        // corner C3.
        EXPECT_EQ(c.paintings, (std::vector<Painting>{{1, 1, 6, 5}, {2, 1, 6, 5}}));
        const auto bounds = engine::comparedRectangle(c.app->Workbooks().Item(1).Sheets().Item(1),
                                                      c.app->Workbooks().Item(2).Sheets().Item(1));
        // Both bounds are one past the end: the last used row is 6 and the last used column is E,
        // the fifth.
        EXPECT_EQ(bounds.rows, 7u);
        EXPECT_EQ(bounds.cols, 6u);
    }
}

TEST(CompareFixtures, ProgressForRowBoundsFiveAndTwentyOne) {
    REQUIRE_FIXTURES();
    {
        // A file against itself paints nothing, which leaves only the progress calls. The last
        // used row 4 gives the bound 5, and 1665 / 5 = 333. Events are handled after a step of the
        // bar, but not after the final 0.
        Compared c("rows4.xlsx", "rows4.xlsx", ComparisonSettings{});
        EXPECT_EQ(c.window.log, (std::vector<std::string>{"width:333", "events", "width:0"}));
    }
    {
        Compared c("rows20.xlsx", "rows20.xlsx", ComparisonSettings{});
        // With the bound 21 the bar moves twice: 1665 / 21 = 79 rounded down for row 1, then the
        // full 1665 for row 21. The shorter sheets above end before a second step.
        EXPECT_EQ(c.window.log,
                  (std::vector<std::string>{"width:79", "events", "width:1665", "events", "width:0"}));
    }
}

TEST(CompareFixtures, CorpusPairsCompareWithoutFailing) {
    SORONEA_REQUIRE_CORPUS();
    // Every corpus workbook against itself: nothing differs, whatever it holds.
    int compared = 0;
    for (const auto& folder : {"xlsx", "xls", "ods", "csv"}) {
        for (const auto& file : corpusFiles(folder)) {
            // A new application for each file, so that workbooks do not pile up over the whole
            // corpus.
            auto app = excel::Application::Create();
            // Pointers, because the references returned by Open() have to outlive the try block.
            excel::Workbook* a = nullptr;
            excel::Workbook* b = nullptr;
            try {
                a = &app->Workbooks().Open(file.string());
                b = &app->Workbooks().Open(file.string());
            } catch (const std::exception&) {
                continue;  // the readers' own tests say which files open
            }
            for (int i = 1; i <= a->Sheets().Count(); ++i) {
                SCOPED_TRACE(file.string() + " sheet " + std::to_string(i));
                FakeMainWindow window;
                PaintLog log;
                // With all four criteria on, a font attribute that read differently on the second
                // opening would show up as well.
                ComparisonSettings all = only(true, true, true, true);
                engine::CompareSheets(*a, *b, i, i, all, window, &log);
                EXPECT_TRUE(log.cells().empty());
                // The bar has to end at 0 whatever the size of the sheet.
                EXPECT_EQ(window.widths.back(), 0);
                ++compared;
            }
        }
    }
    // Files that do not open are skipped, so without this check the test would pass even if none
    // of them did.
    EXPECT_GT(compared, 0);
}

TEST(CompareFixtures, CorpusTwinsDifferOnlyWhereTheirWritersDid) {
    SORONEA_REQUIRE_CORPUS();
    using Cells = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // The painted cells are row and column pairs, so {3, 3} is C3. One list serves every sheet of
    // a pair, which is why the pairs with several sheets are ones expected to have no differences.
    struct Case {
        const char* a;
        const char* b;
        int sheets;
        Cells painted;  // in every compared sheet
    } cases[] = {
        // The time of C3 was dropped; D3 went from the text 0.3 to the number 0.3, the same text.
        {"xls/sheetjs__write.xls", "xls/sheetjs__artifacts_wps_write.xls", 1, {{3, 3}}},
        {"xlsx/sheetjs__write.xlsx", "xlsx/sheetjs__artifacts_wps_write.xlsx", 1, {{3, 3}}},
        {"xls/sheetjs__write.xls", "xls/calamine__biff5_write.xls", 1, {}},
        {"xls/sheetjs__artifacts_quattro_write_57.xls", "xls/sheetjs__artifacts_quattro_write_97.xls", 1, {}},
        // Dates of the 1900 and the 1904 system that show the same day.
        {"xls/poi__1900DateWindowing.xls", "xls/poi__1904DateWindowing.xls", 3, {}},
        {"xls/readxl__datasets.xls", "xlsx/readxl__datasets.xlsx", 3, {}},
        {"xlsx/sheetjs__rich_text_stress.xlsx", "xls/sheetjs__rich_text_stress.xls", 1, {}},
        {"xls/calamine__any_sheets.xls", "xlsx/calamine__any_sheets.xlsx", 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " against " + c.b);
        auto app = excel::Application::Create();
        auto& a = app->Workbooks().Open((corpusDir() / c.a).string());
        auto& b = app->Workbooks().Open((corpusDir() / c.b).string());
        // Checked before the loop, since Item(i) is asked of both workbooks up to this count. A
        // mismatch ends the whole test, not just this pair.
        ASSERT_EQ(a.Sheets().Count(), c.sheets);
        ASSERT_EQ(b.Sheets().Count(), c.sheets);
        for (int i = 1; i <= c.sheets; ++i) {
            FakeMainWindow window;
            PaintLog log;
            engine::CompareSheets(a, b, i, i, ComparisonSettings{}, window, &log);
            Cells painted;
            for (const auto& p : log.cells())
                if (p.workbook == 1) painted.emplace_back(p.row, p.col);
            EXPECT_EQ(painted, c.painted) << "sheet " << i;
        }
    }
}
