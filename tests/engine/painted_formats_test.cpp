// A painted copy keeps the file's own formats: opened by openpyxl, every cell of it has the
// original's borders, fonts, alignment, number format and note, the merged areas are the
// original's, and only the painted cells' fill changed, to the highlight colour, a cell whose
// own fill was the difference among them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/corpus.h"
#include "tests/support/dump_tool.h"

using namespace soronea::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kWrite = R"PY(
import sys, warnings
warnings.simplefilter("ignore")
from openpyxl import Workbook
from openpyxl.styles import Font, PatternFill, Border, Side, Alignment
from openpyxl.comments import Comment
out = sys.argv[1]
red = Side(style="thin", color="FFC00000")
for side in (1, 2):
    wb = Workbook()
    ws = wb.active
    ws.title = "S"
    for r in range(1, 5):
        for c in range(1, 4):
            ws.cell(r, c, r * 10 + c)
    ws["A1"] = "元" if side == 1 else "変更"
    ws["B2"].border = Border(left=red, right=red, top=red, bottom=Side(style="double", color="FF0000FF"))
    ws["B2"] = 22 if side == 1 else 23
    ws["C1"].font = Font(name="Arial", size=14, bold=True, italic=True, color="FF0070C0")
    ws["C1"].alignment = Alignment(horizontal="right", vertical="top", wrap_text=True)
    ws["C2"].number_format = "0.00%"
    ws.merge_cells("D1:E2")
    ws["A2"].comment = Comment("確認してください", "山田")
    ws["A3"].fill = PatternFill("solid", fgColor="FF00B050")
    ws["C3"].fill = PatternFill("solid", fgColor="FFFFFF00" if side == 1 else "FFFFC000")
    ws["B4"].fill = PatternFill("darkGrid", fgColor="FF7F7F7F", bgColor="FFFFFFFF")
    wb.save("%s/book%d.xlsx" % (out, side))
)PY";

// Every cell of the original against the copy; prints what differs and exits 1 if anything does.
constexpr const char* kCheck = R"PY(
import sys, warnings
warnings.simplefilter("ignore")
from openpyxl import load_workbook
original, copy, painted = sys.argv[1], sys.argv[2], set(sys.argv[3].split(","))
a = load_workbook(original).active
b = load_workbook(copy).active
bad = []
def side(s):
    return (s.style, s.color.rgb if s.color is not None else None)
def look(c):
    f, al = c.font, c.alignment
    return (c.value, f.name, f.sz, f.b, f.i, f.u, f.strike, f.color.rgb if f.color is not None else None,
            tuple(side(x) for x in (c.border.left, c.border.right, c.border.top, c.border.bottom)),
            al.horizontal, al.vertical, al.wrap_text, c.number_format,
            (c.comment.text, c.comment.author) if c.comment else None)
def fill(c):
    return (c.fill.fill_type, c.fill.fgColor.rgb, c.fill.bgColor.rgb)
for row in a.iter_rows(min_row=1, max_row=a.max_row, max_col=a.max_column):
    for c in row:
        d = b[c.coordinate]
        if look(c) != look(d):
            bad.append("%s: %r != %r" % (c.coordinate, look(c), look(d)))
        if c.coordinate in painted:
            if d.fill.fill_type != "solid" or not str(d.fill.fgColor.rgb).endswith("FF0000"):
                bad.append("%s not painted: %r" % (c.coordinate, fill(d)))
        elif fill(c) != fill(d):
            bad.append("%s fill %r != %r" % (c.coordinate, fill(c), fill(d)))
if sorted(map(str, a.merged_cells.ranges)) != sorted(map(str, b.merged_cells.ranges)):
    bad.append("merged %r != %r" % (a.merged_cells.ranges, b.merged_cells.ranges))
print("\n".join(bad))
sys.exit(1 if bad else 0)
)PY";

TEST(PaintedFormats, ACopyKeepsTheFilesFormatsAndChangesOnlyThePaintedFills) {
    const fs::path dir = scratchDir();
    ASSERT_EQ(runPython(kWrite, {dir.string()}), 0);
    const fs::path out = dir / "painted";
    fs::create_directory(out);
    const DumpRun r = runDiff({"--criteria", "value,fill,border,comment,merge", "--paint", out.string(),
                               (dir / "book1.xlsx").string(), (dir / "book2.xlsx").string()});
    ASSERT_EQ(r.code, 1) << r.err;
    // the changed values, the bordered cell among them, and the cell whose own fill changed
    EXPECT_EQ(r.out,
              "[S] A1：テキスト \"元\" → \"変更\"\n"
              "[S] B2：テキスト \"22\" → \"23\"\n"
              "[S] C3：塗りつぶし 単色 #FFFF00 → 単色 #FFC000\n"
              "相違が3件あります（1組のシートを比較）。\n");
    for (const int side : {1, 2}) {
        SCOPED_TRACE(side);
        const std::string name = "book" + std::to_string(side) + ".xlsx";
        EXPECT_EQ(runPython(kCheck, {(dir / name).string(), (out / (std::to_string(side) + "_" + name)).string(),
                                     "A1,B2,C3"}),
                  0);
    }
}

}  // namespace
