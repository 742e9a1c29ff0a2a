// Two sheets whose used ranges are the whole grid and which differ in every cell through
// their column styles: compared, painted and saved as runs.
#include <gtest/gtest.h>

#include "engine/compare_sheets.h"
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
