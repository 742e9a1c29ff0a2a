// Merged areas as independent writers store them: openpyxl's <mergeCell>, xlwt's
// MERGEDCELLS record, SheetJS's spanned OpenDocument cells and XML Spreadsheet 2003 merges.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "excel/workbook_reader.h"
#include "excel/writer/painted_copy.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

// Both libraries store the same two merges but count differently. openpyxl takes A1 ranges, while
// xlwt's write_merge takes zero-based first row, last row, first column, last column: (1, 2, 1, 2)
// is B2:C3 and (9, 9, 0, 5) is A10:F10.
constexpr const char* kScript = R"PY(
import sys
import openpyxl, xlwt
out = sys.argv[1]
wb = openpyxl.Workbook()
ws = wb.active
ws["B2"] = "見出し"
ws.merge_cells("B2:C3")
ws.merge_cells("A10:F10")
wb.save(out + "/merged.xlsx")
book = xlwt.Workbook()
sheet = book.add_sheet("S")
sheet.write_merge(1, 2, 1, 2, "見出し")
sheet.write_merge(9, 9, 0, 5, "横")
book.save(out + "/merged.xls")
)PY";

// In the array of rows, index 1 is sheet row 2 and index 9 is row 10, and the null leaves A2
// empty. The two headings therefore sit in the top left cells of B2:C3 and A10:F10, as in the
// Python files.
constexpr const char* kSheetJs = R"JS(
const XLSX = require('xlsx');
const [dir] = process.argv.slice(2);
const ws = XLSX.utils.aoa_to_sheet([[], [null, '見出し'], [], [], [], [], [], [], [], ['横']]);
ws['!merges'] = [XLSX.utils.decode_range('B2:C3'), XLSX.utils.decode_range('A10:F10')];
const wb = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(wb, ws, 'S');
XLSX.writeFile(wb, dir + '/merged.ods', {bookType: 'ods'});
XLSX.writeFile(wb, dir + '/merged.xml', {bookType: 'xlml'});
)JS";

TEST(MergedAreas, ReadFromXlsxAndXls) {
    const auto dir = soronea::test::scratchDir();
    ASSERT_EQ(soronea::test::runPython(kScript, {dir.string()}), 0);
    ASSERT_EQ(soronea::test::runNode(kSheetJs, {dir.string()}), 0) << "SheetJS did not write (run scripts/setup)";
    // Rows come first, then columns, counted from 1: B2:C3 is {2, 3, 2, 3} and A10:F10 is {10, 10,
    // 1, 6}.
    const std::vector<Sheet::MergedArea> want = {{2, 3, 2, 3}, {10, 10, 1, 6}};
    for (const char* name : {"merged.xlsx", "merged.xls", "merged.ods", "merged.xml"}) {
        SCOPED_TRACE(name);
        const auto wb = readWorkbook((dir / name).string());
        auto got = wb->sheets.at(0)->merged;
        // Sorting makes the comparison independent of the order a format stores its merges in. The
        // first row is enough as a key because the areas start in rows 2 and 10.
        std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) { return a.firstRow < b.firstRow; });
        EXPECT_EQ(got, want);
    }
    // A copy built from the model keeps them, as openpyxl reads it.
    const auto xls = readWorkbook((dir / "merged.xls").string());
    saveModelCopy(*xls, (dir / "copy.xlsx").string());
    // Sorted as strings, 'A10:F10' comes before 'B2:C3', the reverse of the row order used above.
    EXPECT_EQ(soronea::test::runPython("import sys, openpyxl\n"
                                       "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                       "assert sorted(str(r) for r in ws.merged_cells.ranges) == ['A10:F10', 'B2:C3']\n",
                                       {(dir / "copy.xlsx").string()}),
              0);
}

}  // namespace
