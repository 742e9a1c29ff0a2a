// soronea-diff --align: what it tells of rows and columns one side has alone, in each of
// its output forms, on pairs written by an independent writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/corpus.h"
#include "tests/support/dump_tool.h"

using namespace soronea::test;
namespace fs = std::filesystem;

namespace {

// Fruit rows under a header. Book 2 lost book 1's row 3 (banana) and column C ("gone"),
// gained a row at its row 7 (kiwi) and columns B and E, and edited elder's name, which
// stands at B6 in book 1 and C5 in book 2.
//
// Then the harder pairs: rows X, A against A, X, A (one row inserted at the top, though
// its value repeats a row further down), the same with a last row edited, and a column inserted before a bold column and a
// 14-point one, whose even rows are empty there and so take their column's look, and row 7
// is empty throughout; one cell of book 2 is bold by its own format. Then a short row whose
// id alone is kept in a rewritten long row, beside an inserted one. Then a row bold by its
// style in book 1 where book 2 has a column inserted and the partner column bold by its
// style: its empty cells look alike only against the partner's column. Then a column bold by
// its style in book 1 alone, across rows that hold nothing between two that hold cells.
// And two sheets as wide as each other, one column deleted and another inserted, fig's name
// edited; and the same columns reordered, damson's name edited. Then a block of rows moved,
// one of them edited, and a table sorted the other way.
constexpr const char* kScript = R"PY(
import sys
from openpyxl import Workbook
from openpyxl.styles import Font
out = sys.argv[1]
def save(name, rows, title="Data"):
    wb = Workbook()
    ws = wb.active
    ws.title = title
    for r in rows:
        ws.append(r)
    wb.save(out + "/" + name + ".xlsx")
    return wb

fruits = ["apple", "banana", "cherry", "damson", "elder", "fig", "grape", "hazel"]
one = [["id", "name", "gone", "qty"]] + [[i + 1, f, "x%d" % i, 10 * (i + 1)] for i, f in enumerate(fruits)]
two = [["id", "added", "name", "qty", "extra"]] + [[i + 1, "n%d" % i, f, 10 * (i + 1), "e%d" % i]
                                                   for i, f in enumerate(fruits)]
del two[2]
two.insert(6, [99, "n99", "kiwi", 990, "e99"])
two[4][2] = "ELDER"
save("lines1", one)
save("lines2", two)

# As wide as each other: column C (gone) deleted, a column inserted at B.
wide1 = [["id", "name", "gone", "qty", "note"]] + [[i + 1, f, "x%d" % i, 10 * (i + 1), "m%d" % i]
                                                   for i, f in enumerate(fruits)]
wide2 = [["id", "added", "name", "qty", "note"]] + [[i + 1, "n%d" % i, f, 10 * (i + 1), "m%d" % i]
                                                    for i, f in enumerate(fruits)]
wide2[6][2] = "FIG"
save("wide1", wide1)
save("wide2", wide2)
# The same columns in another order: qty moved before name, note to the front.
moved2 = [[r[4], r[0], r[3], r[1], r[2]] for r in wide1]
moved2[3][3] = "DAMSON"
save("moved1", wide1)
save("moved2", moved2)

# Rows 15 to 18 moved to 40 to 43, one of them edited; and a table sorted the other way.
block1 = [["id", "name", "qty"]] + [[i, "名%d" % i, 10 * i] for i in range(1, 50)]
block2 = block1[:14] + block1[18:]
block2[39:39] = [list(r) for r in block1[14:18]]
block2[40][1] = "変更"
save("block1", block1)
save("block2", block2)
save("sorted1", block1)
save("sorted2", [block1[0]] + block1[:0:-1])

save("repeat1", [["X", 5], ["A", 5]])
save("repeat2", [["A", 5], ["X", 5], ["A", 5]])
save("repeatEdited1", [["X", 5], ["A", 5], ["K", 5], ["Z", 5]])
save("repeatEdited2", [["A", 5], ["X", 5], ["A", 5], ["K", 5], ["Y", 5]])

bold, big = Font(bold=True), Font(size=14)
for name, inserted in (("styled1", False), ("styled2", True)):
    wb = Workbook()
    ws = wb.active
    ws.title = "S"
    a, b, c = ("A", "C", "D") if inserted else ("A", "B", "C")
    ws.column_dimensions[b].font = bold
    ws.column_dimensions[c].font = big
    for r in range(1, 9):
        if r == 7:
            continue
        ws[a + str(r)] = "k%d" % r
        if r % 2:
            ws[b + str(r)] = "b%d" % r
            ws[b + str(r)].font = bold
            ws[c + str(r)] = r
            ws[c + str(r)].font = big
        if inserted:
            ws["B" + str(r)] = "new%d" % r
    if inserted:
        ws["D3"].font = Font(size=14, bold=True)
    wb.save(out + "/" + name + ".xlsx")

head = ["id", "name", "a", "b", "c", "d"]
save("rewritten1", [head, [1, "apple", 1, 2, 3, 4], [2, "banana"], [3, "cherry", 1, 2, 3, 4]])
save("rewritten2", [head, [1, "apple", 1, 2, 3, 4], [7, "kiwi", 9, 9, 9, 9], [2, "p", "q", "r", "s", "t"],
                    [3, "cherry", 1, 2, 3, 4]])

for name, inserted in (("rowStyle1", False), ("rowStyle2", True)):
    wb = Workbook()
    ws = wb.active
    ws.title = "S"
    styled = "C" if inserted else "B"
    ws.column_dimensions[styled].font = bold
    if not inserted:
        ws.row_dimensions[2].font = bold
    for r in (1, 2, 3):
        ws["A%d" % r] = r
        if inserted:
            ws["B%d" % r] = "new"
    ws[styled + "1"] = "b"
    ws[styled + "1"].font = bold
    wb.save(out + "/" + name + ".xlsx")

for name, styled in (("plainRows1", True), ("plainRows2", False)):
    wb = Workbook()
    ws = wb.active
    ws.title = "S"
    if styled:
        ws.column_dimensions["B"].font = bold
    ws["A1"], ws["C1"], ws["A5"] = "top", "c", "bottom"
    wb.save(out + "/" + name + ".xlsx")
)PY";

const fs::path& dir() {
    static const fs::path d = [] {
        const fs::path p = scratchDir();
        return runPython(kScript, {p.string()}) == 0 ? p : fs::path();
    }();
    return d;
}

std::string book(const std::string& name) { return (dir() / (name + ".xlsx")).string(); }

// The run's output in a file, for the Python check to read.
std::string saved(const std::string& name, const DumpRun& run) {
    const fs::path p = dir() / name;
    std::ofstream(p) << run.out;
    return p.string();
}

TEST(DiffAligned, EachLineOneSideHasIsNamedByItsKindAtItsOwnSideInEveryForm) {
    ASSERT_FALSE(dir().empty());
    const std::vector<std::string> pair = {book("lines1"), book("lines2")};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "--align");
        args.insert(args.end(), pair.begin(), pair.end());
        const DumpRun r = runDiff(args);
        EXPECT_EQ(r.code, 1) << r.err;
        return r;
    };
    EXPECT_EQ(run({}).out,
              "[Data] 3行目：削除された行\n"
              "[Data] B6 ↔ C5：テキスト \"elder\" → \"ELDER\"\n"
              "[Data] 7行目：挿入された行\n"
              "[Data] B列：挿入された列\n"
              "[Data] C列：削除された列\n"
              "[Data] E列：挿入された列\n"
              "相違が6件あります（1組のシートを比較）。\n");
    // Book 1 paints its deleted row and column (4 + 9 cells) and elder, book 2 its inserted
    // row and two columns (5 + 9 + 9) and elder: a count of paintings each.
    EXPECT_EQ(runPython(R"PY(
import csv, json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert d["align"] is True and d["differences"] == 6, d
(pair,) = d["pairs"]
assert pair["cells_painted"] == [14, 24], pair["cells_painted"]
def short(x):
    return tuple(x[k] for k in ("kind", "row1", "row2", "col1", "col2", "cell1", "cell2") if k in x)
got = [short(x) for x in pair["differences"]]
want = [("row_deleted", 3), ("cell", "B6", "C5"), ("row_inserted", 7),
        ("column_inserted", 2), ("column_deleted", 3), ("column_inserted", 5)]
assert got == want, got
assert set(pair["differences"][0]) == {"kind", "row1"} and set(pair["differences"][2]) == {"kind", "row2"}
assert set(pair["differences"][4]) == {"kind", "col1"} and set(pair["differences"][3]) == {"kind", "col2"}
rows = list(csv.DictReader(open(sys.argv[2], encoding="utf-8")))
# every line as many fields as the header: short ones would read as None, long ones under None
assert all(None not in r and None not in r.values() for r in rows), rows
got = [(r["kind"], r["cell1"], r["cell2"]) for r in rows]
want = [("row_deleted", "3", ""), ("cell", "B6", "C5"), ("row_inserted", "", "7"),
        ("column_inserted", "", "2"), ("column_deleted", "3", ""), ("column_inserted", "", "5")]
assert got == want, got
assert (rows[1]["value1"], rows[1]["value2"]) == ("elder", "ELDER"), rows[1]
)PY",
                        {saved("lines.json", run({"--format", "json"})), saved("lines.csv", run({"--format", "csv"}))}),
              0);
}

TEST(DiffAligned, HarderPairsPaintOnlyWhatTheInsertionAndTheCellsOwnFormatsChanged) {
    ASSERT_FALSE(dir().empty());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string differences;  // the JSON differences, as `short` gives them
        std::string painted;
    };
    const Case cases[] = {
        // The repeated A must not pair with the inserted row's A and leave X and A edited.
        {"a row repeating a row below", {book("repeat1"), book("repeat2")}, "[('row_inserted', 1)]", "[0, 2]"},
        // An edited last row leaves the rows between to be matched through the ones unique
        // on both sides, which the repeated A is not.
        {"the same beside an edited row",
         {book("repeatEdited1"), book("repeatEdited2")},
         "[('row_inserted', 1), ('cell', 'A4', 'A5', ['value'])]",
         "[1, 3]"},
        // Only the two columns and the edited cell: by place every column between would differ.
        {"a column deleted and another inserted at equal width",
         {book("wide1"), book("wide2")},
         "[('cell', 'B7', 'C7', ['value']), ('column_inserted', 2), ('column_deleted', 3)]",
         "[10, 10]"},
        // Every column found where it went: only the edited cell, at its own place on each side.
        {"columns reordered", {book("moved1"), book("moved2")}, "[('cell', 'B4', 'D4', ['value'])]", "[1, 1]"},
        // Reported once, its edited cell compared with its counterpart, nothing painted whole.
        {"a block of rows moved", {book("block1"), book("block2")},
         "[('rows_moved', '15:18', '40:43'), ('cell', 'B16', 'B41', ['value'])]", "[1, 1]"},
        // The empty cells of B and C in book 1 look as their columns do, and so do C and D
        // in book 2: compared against the wrong column they would differ in size and bold.
        {"a column beside styled columns",
         {"--criteria", "value,size,bold,font", book("styled1"), book("styled2")},
         "[('cell', 'C3', 'D3', ['bold']), ('column_inserted', 2)]",
         "[1, 9]"},
        // One value kept of the six the longer row holds: that row was written anew, and it
        // must not pair with the short one just for the id they share.
        {"a row rewritten beside an inserted one",
         {book("rewritten1"), book("rewritten2")},
         "[('row_deleted', 3), ('row_inserted', 3), ('row_inserted', 4)]",
         "[6, 12]"},
        {"a row style against the partner's column style",
         {"--criteria", "bold", book("rowStyle1"), book("rowStyle2")},
         "[('column_inserted', 2)]",
         "[0, 3]"},
        {"a column style across empty rows",
         {"--criteria", "bold", book("plainRows1"), book("plainRows2")},
         "[('cell', 'B1', 'B1', ['bold']), ('cell', 'B2:B4', 'B2:B4', ['bold']), ('cell', 'B5', 'B5', ['bold'])]",
         "[5, 5]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--align", "--format", "json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const DumpRun r = runDiff(args);
        ASSERT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(runPython(R"PY(
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
(pair,) = d["pairs"]
def short(x):
    keys = ("kind", "row1", "row2", "rows1", "rows2", "col1", "col2", "cell1", "cell2", "what")
    return tuple(x[k] for k in keys if k in x)
got = str([short(x) for x in pair["differences"]])
assert got == sys.argv[2], got
assert str(pair["cells_painted"]) == sys.argv[3], pair["cells_painted"]
)PY",
                            {saved("harder.json", r), c.differences, c.painted}),
                  0);
    }
}

TEST(DiffAligned, AMovedBlockIsOneLineAndASortedTableIsNoMoves) {
    ASSERT_FALSE(dir().empty());
    const DumpRun moved = runDiff({"--align", book("block1"), book("block2")});
    EXPECT_EQ(moved.out,
              "[Data] 15～18行目 → 40～43行目 移動\n"
              "[Data] B16 ↔ B41：テキスト \"名15\" → \"変更\"\n"
              "相違が2件あります（1組のシートを比較）。\n");
    // Reversed, every row stands elsewhere: the rows are deleted and inserted, not moved.
    const DumpRun sorted = runDiff({"--align", book("sorted1"), book("sorted2")});
    EXPECT_EQ(sorted.code, 1);
    EXPECT_EQ(sorted.out.find("移動"), std::string::npos) << sorted.out;
}

}  // namespace
