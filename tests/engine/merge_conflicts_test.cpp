#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/three_way_merge.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"

namespace fs = std::filesystem;
using namespace soronea;
using soronea::test::runPython;

namespace {

// BASE: A1:A6 1..6 and B1:B6 "b1".."b6". OURS edits B5 and deletes row 2; THEIRS inserts
// two rows at the top, edits B5 apart from OURS, edits B3 and deletes row 6.
const char* const kWrite = R"PY(
import sys, openpyxl
def book(path, edit):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "表"
    for r in range(1, 7):
        ws.cell(r, 1, r)
        ws.cell(r, 2, "b%d" % r)
    edit(ws)
    wb.save(path)
def ours(ws):
    ws["B5"] = "ours"
    ws.delete_rows(2)
def theirs(ws):
    ws["B5"] = "theirs"
    ws["B3"] = "t3"
    ws.delete_rows(6)
    ws.insert_rows(1, 2)
    ws["A1"] = "x"
    ws["A2"] = "y"
book(sys.argv[1] + "/base.xlsx", lambda ws: None)
book(sys.argv[1] + "/ours.xlsx", ours)
book(sys.argv[1] + "/theirs.xlsx", theirs)
)PY";

// The conflict says where it stands in the merged workbook, and its step takes THEIRS' side there.
TEST(MergeConflicts, PlacedInTheMergedWorkbookWithTheStepThatTakesTheirs) {
    const fs::path dir = soronea::test::scratchDir();
    ASSERT_EQ(runPython(kWrite, {dir.string()}), 0);
    auto base = excel::readWorkbook((dir / "base.xlsx").string());
    auto ours = excel::readWorkbook((dir / "ours.xlsx").string());
    auto theirs = excel::readWorkbook((dir / "theirs.xlsx").string());
    const engine::MergeResult result = engine::mergeWorkbooks(*base, *ours, *theirs);
    ASSERT_EQ(result.conflicts.size(), 1u);
    const engine::MergeConflict& c = result.conflicts[0];
    EXPECT_EQ(c.kind, engine::MergeConflict::Kind::Cell);
    EXPECT_EQ(c.sheetName, "表");
    EXPECT_EQ(c.rowBase, 5u);
    EXPECT_EQ(c.rowOurs, 4u);
    EXPECT_EQ(c.rowTheirs, 7u);
    EXPECT_EQ(c.ours.text, "ours");
    EXPECT_EQ(c.theirs.text, "theirs");
    // merged: x, y, 1, 3 (t3), 4, 5 (ours), with row 6 deleted by THEIRS
    EXPECT_EQ(c.row, 6u);
    EXPECT_EQ(c.col, 2u);

    excel::applyEdits(*ours, result.edits);
    const excel::Sheet& s = *ours->sheets[0];
    const std::pair<std::uint32_t, std::string> expected[] = {{1, "x"}, {2, "y"}, {3, "b1"}, {4, "t3"}, {5, "b4"}, {6, "ours"}};
    for (const auto& [row, text] : expected)
        EXPECT_EQ(std::string(ours->value(s, row, row <= 2 ? 1 : 2).text), text) << row;
    EXPECT_EQ(ours->value(s, 7, 1).kind, excel::ValueKind::Empty);
    ASSERT_TRUE(c.takeTheirs);
    excel::applyEdit(*ours, *c.takeTheirs);
    EXPECT_EQ(ours->value(s, 6, 2).text, "theirs");
}

}  // namespace
