// soronea-diff --key: rows matched by key columns whatever their order, on tables written
// by an independent writer: shuffled rows with one edited, one deleted and one inserted;
// a key present twice on a side; a key of two columns chosen by auto; a key naming nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/corpus.h"
#include "tests/support/dump_tool.h"

using namespace soronea::test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kScript = R"PY(
import random, sys
from openpyxl import Workbook
out = sys.argv[1]
def save(name, rows):
    wb = Workbook()
    ws = wb.active
    ws.title = "社員"
    for r in rows:
        ws.append(r)
    wb.save(out + "/" + name + ".xlsx")

random.seed(7)
head = ["社員番号", "氏名", "部署", "給与"]
body = [[1000 + i, "名%d" % i, "部%d" % (i % 4), 300 + i] for i in range(100)]
save("staff1", [head] + body)
two = [list(r) for r in body if r[0] != 1020]
random.shuffle(two)
for r in two:
    if r[0] == 1010:
        r[3] = 999
two.insert(5, [2000, "新人", "部1", 250])
save("staff2", [head] + two)
# Where 1010 and 2000 went in book 2: the test reads them back from here.
open(out + "/rows.txt", "w").write("%d %d" % ([r[0] for r in two].index(1010) + 2, [r[0] for r in two].index(2000) + 2))

# 1042 twice in book 1 (rows 44 and 88 of the sheet), once in book 2 edited.
dup1 = [head] + [list(r) for r in body]
dup1.insert(87, [1042, "別人", "部9", 1])
dup2 = [head] + [list(r) for r in body if r[0] != 1084]
save("dup1", dup1)
save("dup2", dup2)

# No one column is unique: 番号 repeats across 部署, but 部署 and 番号 together do not.
pairs = [["部署", "番号", "値"]] + [["部%d" % d, n, "v%d" % n] for d in range(3) for n in range(5)]
shuffled = [pairs[0]] + [list(r) for r in sorted(pairs[1:], key=lambda r: (r[1], r[0]))]
shuffled[4][2] = "変更"
save("pairs1", pairs)
save("pairs2", shuffled)

# The rows of 1010 to 1013 moved as a block below 1040, 1011 edited on the way.
block = [list(r) for r in body if 1010 <= r[0] <= 1013]
rest = [list(r) for r in body if not 1010 <= r[0] <= 1013]
at = [r[0] for r in rest].index(1040) + 1
moved = rest[:at] + block + rest[at:]
moved[[r[0] for r in moved].index(1011)][3] = 1
save("moved1", [head] + body)
save("moved2", [head] + moved)
)PY";

const fs::path& dir() {
    static const fs::path d = [] {
        const fs::path p = scratchDir();
        return runPython(kScript, {p.string()}) == 0 ? p : fs::path();
    }();
    return d;
}

std::string book(const std::string& name) { return (dir() / (name + ".xlsx")).string(); }

// The JSON differences in short form, the painted counts and the notes, checked by Python.
void expectJson(const std::vector<std::string>& args, const std::string& differences, const std::string& painted,
                const std::string& notes) {
    std::vector<std::string> all = {"--format", "json"};
    all.insert(all.end(), args.begin(), args.end());
    const DumpRun r = runDiff(all);
    ASSERT_EQ(r.code, 1) << r.err;
    const fs::path saved = dir() / "out.json";
    {
        std::FILE* f = std::fopen(saved.c_str(), "w");
        ASSERT_TRUE(f);
        std::fwrite(r.out.data(), 1, r.out.size(), f);
        std::fclose(f);
    }
    EXPECT_EQ(runPython(R"PY(
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert d["align"] is True, d
(pair,) = d["pairs"]
def short(x):
    keys = ("kind", "row1", "row2", "rows1", "rows2", "cell1", "cell2")
    return tuple(x[k] for k in keys if k in x)
got = str([short(x) for x in pair["differences"]])
assert got == sys.argv[2], got
assert str(pair["cells_painted"]) == sys.argv[3], pair["cells_painted"]
assert str(pair.get("notes", [])) == sys.argv[4], pair.get("notes")
)PY",
                        {saved.string(), differences, painted, notes}),
              0);
}

TEST(DiffKeys, ShuffledRowsMatchByKeyAndListOnlyWhatWasPlanted) {
    ASSERT_FALSE(dir().empty());
    std::FILE* f = std::fopen((dir() / "rows.txt").c_str(), "r");
    ASSERT_TRUE(f);
    int edited = 0, inserted = 0;
    ASSERT_EQ(std::fscanf(f, "%d %d", &edited, &inserted), 2);
    std::fclose(f);
    const std::string want = "[('cell', 'D12', 'D" + std::to_string(edited) + "'), ('row_deleted', 22), ('row_inserted', " +
                             std::to_string(inserted) + ")]";
    // By header, by letter and chosen: one edited cell, one deleted row, one inserted row.
    expectJson({"--key", "社員番号", book("staff1"), book("staff2")}, want, "[5, 5]", "[]");
    expectJson({"--key", "A", book("staff1"), book("staff2")}, want, "[5, 5]", "[]");
    expectJson({"--key", "auto", book("staff1"), book("staff2")}, want, "[5, 5]",
               "['キー列を自動で選びました：社員番号。']");
}

TEST(DiffKeys, ADuplicatedKeyIsReportedAndItsRowsPairByPosition) {
    ASSERT_FALSE(dir().empty());
    // 1042 at rows 44 and 88 of book 1 and row 44 of book 2: row 44 pairs with row 44, row
    // 88 is deleted; 1084 (row 86 of both books) is gone from book 2.
    expectJson({"--key", "社員番号", book("dup1"), book("dup2")}, "[('row_deleted', 86), ('row_deleted', 88)]",
               "[8, 0]", "['キーが重複しています：社員番号 = 1042（44、88行目）。']");
}

TEST(DiffKeys, ABlockMovedAmongRowsMatchedByKeyIsReportedOnce) {
    ASSERT_FALSE(dir().empty());
    // Rows 12 to 15 stand at 39 to 42 in book 2: one move, its edited cell compared with its
    // counterpart, nothing painted as deleted or inserted.
    expectJson({"--key", "社員番号", book("moved1"), book("moved2")},
               "[('rows_moved', '12:15', '39:42'), ('cell', 'D13', 'D40')]", "[1, 1]", "[]");
    // The same move found by in-order alignment, without keys.
    expectJson({"--align", book("moved1"), book("moved2")}, "[('rows_moved', '12:15', '39:42'), ('cell', 'D13', 'D40')]",
               "[1, 1]", "[]");
}

TEST(DiffKeys, AutoChoosesTwoColumnsWhereNoOneIsUniqueAndAMissingKeySaysSo) {
    ASSERT_FALSE(dir().empty());
    expectJson({"--key", "auto", book("pairs1"), book("pairs2")}, "[('cell', 'C3', 'C5')]", "[1, 1]",
               "['キー列を自動で選びました：部署、番号。']");
    // A key that names no column leaves the rows aligned in order, and says why.
    const DumpRun r = runDiff({"--key", "無い列", book("pairs1"), book("pairs2")});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.out.find("[社員] キー列「無い列」がありません。\n"), std::string::npos) << r.out;
    const DumpRun empty = runDiff({"--key", ",", book("pairs1"), book("pairs2")});
    EXPECT_EQ(empty.code, 2);
    EXPECT_NE(empty.err.find("キー列が指定されていません"), std::string::npos) << empty.err;
}

}  // namespace
