// Two sheets whose used ranges are the whole grid and which differ in every cell through
// their column styles: compared, painted and saved as runs.
#include <gtest/gtest.h>

#include <random>

#include "engine/compare_sheets.h"
#include "engine/text_form.h"
#include "excel/workbook_reader.h"
#include "excel/writer/painted_copy.h"
#include "tests/engine/compare_support.h"
#include "tests/support/corpus.h"
#include "tests/support/whole_grid.h"

using namespace soronea;
using namespace soronea::test;
using excel::kMaxCols;
using excel::kMaxRows;
using excel::PaintRect;

namespace {

// openpyxl sees the column styles' fill on every column, and the stray cell keeps its own
// unpainted format.  argv: copy, the fill's ARGB
const char* const kCheckColumnFills = R"PY(
import sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
want = sys.argv[2]
covered = 0
for letter, dim in ws.column_dimensions.items():
    fill = dim.fill
    if fill is None or fill.fill_type != "solid" or fill.fgColor.rgb != want:
        sys.exit("columns %s:%s not filled: %r" % (dim.min, dim.max, fill))
    covered += dim.max - dim.min + 1
if covered != 16384:
    sys.exit("%d columns filled" % covered)
stray = ws.cell(row=1048576, column=16384)
if stray.fill.fill_type == "solid" or not stray.font.b:
    sys.exit("the stray cell changed: %r %r" % (stray.fill.fill_type, stray.font.b))
if ws.max_row != 1048576 or ws.max_column != 16384:
    sys.exit("extent %d x %d" % (ws.max_row, ws.max_column))
)PY";

}  // namespace

TEST(WholeGrid, ColumnStylesDifferingEverywhereAreOneRunEachSavedAsColumnFills) {
    const auto& files = wholeGridPair();
    ASSERT_FALSE(files.left.empty()) << "libxlsxwriter could not write the pair";
    auto app = excel::Application::Create();
    auto& left = app->Workbooks().Open(files.left.string());
    auto& right = app->Workbooks().Open(files.right.string());
    FakeMainWindow window;
    PaintLog log;
    ASSERT_EQ(engine::CompareSheets(left, right, 1, 1, only(false, false, true, false), window, &log),
              engine::CompareOutcome::Completed);

    const excel::Rgb red = engine::kColorRed;
    const std::vector<PaintRect> expected{{1, kMaxRows - 1, 1, kMaxCols, red}, {kMaxRows, kMaxRows, 1, kMaxCols - 1, red}};
    for (auto* book : {&left, &right}) {
        const auto& marks = book->Sheets().Item(1).data().marks();
        EXPECT_EQ(marks.rects(), expected);
        EXPECT_EQ(marks.cellCount(), WholeGridPair::kDiffering);
    }
    // Told as runs: the stretches between progress points and the last row's.
    EXPECT_LE(log.runs.size(), 2u * (kMaxRows / 20 + 3));
    EXPECT_EQ(window.widths.back(), 0);

    for (auto* book : {&left, &right}) {
        SCOPED_TRACE(book->Name());
        const auto copy = scratchDir() / ("painted_" + book->Name());
        excel::savePaintedCopy(book->data(), copy.string());
        EXPECT_EQ(runPython(kCheckColumnFills, {copy.string(), "FFFF0000"}), 0);
        // Read back, every cell shows the paint but the stray one, and keeps its font.
        const auto back = excel::readWorkbook(copy.string());
        const auto& sheet = *back->sheets.at(0);
        const auto& original = book->data();
        for (const auto& [row, col] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                 {1, 1}, {2, 16384}, {524288, 7000}, {kMaxRows, kMaxCols - 1}}) {
            EXPECT_EQ(back->fill(sheet, row, col), red) << row << "," << col;
            EXPECT_EQ(back->font(sheet, row, col).bold,
                      original.font(*original.sheets[0], row, col).bold) << row << "," << col;
        }
        EXPECT_EQ(back->fill(sheet, kMaxRows, kMaxCols), std::nullopt);
        EXPECT_EQ(back->font(sheet, kMaxRows, kMaxCols).bold, std::optional<bool>(true));
    }
}

// Two real workbooks whose default fonts have other names and whose used ranges reach the
// grid's last row and column: every cell differs by its font name but where both name one.
// Cells present and cells drawn at random across the grid are checked one by one.
TEST(WholeGrid, CorpusSheetsDifferingInTheirDefaultFontPaintAsAVisitOfEachCellWould) {
    SORONEA_REQUIRE_CORPUS();
    auto app = excel::Application::Create();
    auto& a = app->Workbooks().Open((corpusDir() / "xlsx/calamine__issue_174.xlsx").string());
    auto& b = app->Workbooks().Open((corpusDir() / "xlsx/calamine__issue_261.xlsx").string());
    FakeMainWindow window;
    const auto s = only(false, false, false, true);
    ASSERT_EQ(engine::CompareSheets(a, b, 1, 1, s, window), engine::CompareOutcome::Completed);
    auto& sheet1 = a.Sheets().Item(1);
    auto& sheet2 = b.Sheets().Item(1);
    const auto bounds = engine::comparedRectangle(sheet1, sheet2);
    EXPECT_EQ(bounds.rows, kMaxRows);
    EXPECT_EQ(bounds.cols, kMaxCols);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
    for (const auto* sheet : {&sheet1.data(), &sheet2.data()})
        for (const auto& c : sheet->cells()) cells.emplace_back(c.row(), c.col());
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i)
        cells.emplace_back(std::uniform_int_distribution<std::uint32_t>(1, kMaxRows)(rng),
                           std::uniform_int_distribution<std::uint32_t>(1, kMaxCols)(rng));
    std::uint64_t painted = 0;
    for (const auto& [row, col] : cells) {
        const bool differs = engine::nameText(sheet1.Cells(row, col).Font().Name()) !=
                             engine::nameText(sheet2.Cells(row, col).Font().Name());
        EXPECT_EQ(sheet1.data().painted(row, col).has_value(), differs) << row << "," << col;
        EXPECT_EQ(sheet2.data().painted(row, col).has_value(), differs) << row << "," << col;
        painted += differs;
    }
    EXPECT_GT(painted, 4000u);
    EXPECT_LT(sheet1.data().marks().rects().size(), 1000u);

    // Its painted copy shows the paint where it was painted and the file's own fill elsewhere.
    const auto copy = scratchDir() / "painted_issue_174.xlsx";
    excel::savePaintedCopy(a.data(), copy.string());
    const auto back = excel::readWorkbook(copy.string());
    const auto& copied = *back->sheets.at(0);
    for (const auto& [row, col] : cells)
        EXPECT_EQ(back->fill(copied, row, col), a.data().fill(sheet1.data(), row, col)) << row << "," << col;
}
