// The formula and stored-value criteria through soronea-diff and soronea-dump --compare,
// on pairs written by independent writers (openpyxl for formulas, xlwt for doubles that
// openpyxl would round on writing).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/corpus.h"
#include "tests/support/dump_tool.h"

using namespace soronea::test;
namespace fs = std::filesystem;

namespace {

// Formulas in column D under a header; book 2 has a row inserted above them. Each row's
// formula differs from its neighbours', so that compared by position every shifted one
// differs. Below them an absolute reference that changed its target ($B$1 → $C$1) and a
// formula that became a constant.
//
// The stored pair: 0.1 + 0.2 against 0.3, 1050 shown "1,050" against 1050, one date shown
// in two formats, a text and a boolean alike.
constexpr const char* kScript = R"PY(
import datetime, sys
from openpyxl import Workbook
import xlwt
out = sys.argv[1]
for name, inserted in (("formulas1", False), ("formulas2", True)):
    wb = Workbook()
    ws = wb.active
    ws.title = "S"
    ws.append(["h", 2, 3, "t"])
    if inserted:
        ws.append(["new", 100, 1])
    for i in range(1, 6):
        ws.append(["r%d" % i, i, 2 * i, "=B%d*%d+$B$1" % (ws.max_row + 1, i)])
    ws.append(["abs", 0, 0, "=$C$1*2" if inserted else "=$B$1*2"])
    ws.append(["const", 0, 0, 5 if inserted else "=B%d+5" % (ws.max_row + 1)])
    wb.save(out + "/" + name + ".xlsx")
for name, (a1, f2, f3) in (("stored1", (0.1 + 0.2, "#,##0", "yyyy/mm/dd")),
                           ("stored2", (0.3, "General", "mmm d, yyyy h:mm"))):
    wb = xlwt.Workbook()
    ws = wb.add_sheet("S")
    ws.write(0, 0, a1)
    ws.write(1, 0, 1050, xlwt.easyxf(num_format_str=f2))
    ws.write(2, 0, datetime.datetime(2024, 3, 5, 12, 30), xlwt.easyxf(num_format_str=f3))
    ws.write(3, 0, "abc")
    ws.write(4, 0, True)
    wb.save(out + "/" + name + ".xls")
)PY";

const fs::path& dir() {
    static const fs::path d = [] {
        const fs::path p = scratchDir();
        return runPython(kScript, {p.string()}) == 0 ? p : fs::path();
    }();
    return d;
}

std::string file(const std::string& name) { return (dir() / name).string(); }

DumpRun diff(std::vector<std::string> args, int code) {
    const DumpRun r = runDiff(args);
    EXPECT_EQ(r.code, code) << r.err;
    return r;
}

TEST(DiffFormulaStored, FormulasMovedWithAnAlignedRowAreEqualAndChangedOnesDiffer) {
    ASSERT_FALSE(dir().empty());
    const std::string one = file("formulas1.xlsx"), two = file("formulas2.xlsx");
    // Aligned, the five moved formulas keep their relative form; the retargeted absolute
    // reference and the constant remain.
    EXPECT_EQ(diff({"--align", "--criteria", "formula", one, two}, 1).out,
              "[S] 2行目：挿入された行\n"
              "[S] D7 ↔ D8：数式 \"=$B$1*2\" → \"=$C$1*2\"\n"
              "[S] D8 ↔ D9：数式 \"=B8+5\" → \"\"\n"
              "相違が3件あります（1組のシートを比較）。\n");
    // By position each shifted formula meets its neighbour's.
    EXPECT_EQ(diff({"--criteria", "formula", one, two}, 1).out,
              "[S] D2：数式 \"=B2*1+$B$1\" → \"\"\n"
              "[S] D3：数式 \"=B3*2+$B$1\" → \"=B3*1+$B$1\"\n"
              "[S] D4：数式 \"=B4*3+$B$1\" → \"=B4*2+$B$1\"\n"
              "[S] D5：数式 \"=B5*4+$B$1\" → \"=B5*3+$B$1\"\n"
              "[S] D6：数式 \"=B6*5+$B$1\" → \"=B6*4+$B$1\"\n"
              "[S] D7：数式 \"=$B$1*2\" → \"=B7*5+$B$1\"\n"
              "[S] D8：数式 \"=B8+5\" → \"=$C$1*2\"\n"
              "相違が7件あります（1組のシートを比較）。\n");
    // The value criterion alone sees only the constant: openpyxl stores no formula results.
    EXPECT_EQ(diff({"--align", one, two}, 1).out,
              "[S] 2行目：挿入された行\n[S] D8 ↔ D9：テキスト \"\" → \"5\"\n相違が2件あります（1組のシートを比較）。\n");
    // soronea-dump paints the same cells: the inserted row's four and D7, D8 against D8, D9.
    const DumpRun dump = runDump({"--compare", one, two, "1", "1", "--criteria", "formula,stored", "--align"});
    EXPECT_EQ(dump.code, 0) << dump.err;
    EXPECT_NE(dump.out.find("painted\t1\t1\t7\t4\n"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("painted\t2\t1\t9\t4\n"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("cells_painted=8"), std::string::npos) << dump.out;
}

TEST(DiffFormulaStored, TheStoredValueIsComparedExactlyAndWithoutItsFormat) {
    ASSERT_FALSE(dir().empty());
    const std::string one = file("stored1.xls"), two = file("stored2.xls");
    EXPECT_EQ(diff({"--criteria", "stored", one, two}, 1).out,
              "[S] A1：保存値 \"0.30000000000000004\" → \"0.3\"\n"
              "相違が1件あります（1組のシートを比較）。\n");
    // The value criterion keeps its 15 digits, and with them its verdict.
    EXPECT_EQ(diff({one, two}, 0).out, "相違はありません（1組のシートを比較）。\n");
}

// One workbook saved by its suite as .xls and as .xlsx: the shared formulas of the BIFF
// tokens and of the XML text read to the same relative forms.
TEST(DiffFormulaStored, OneWorkbooksFormulasInTwoFormatsAreEqual) {
    SORONEA_REQUIRE_CORPUS();
    const std::string xls = (corpusDir() / "xls/poi__shared_formulas.xls").string();
    const std::string xlsx = (corpusDir() / "xlsx/poi__shared_formulas.xlsx").string();
    std::size_t formulas = 0;
    const DumpRun dump = runDump({xls}, [&](const std::string& line) {
        if (line.starts_with("cell\t") && !line.ends_with("\t-")) ++formulas;
    });
    ASSERT_EQ(dump.code, 0) << dump.err;
    EXPECT_GE(formulas, 40u);  // what there is to compare
    EXPECT_EQ(diff({"--criteria", "formula", xls, xlsx}, 0).out, "相違はありません（1組のシートを比較）。\n");
}

TEST(DiffFormulaStored, MachineFormsCarryTheNewCriteriaOnlyWhenCompared) {
    ASSERT_FALSE(dir().empty());
    const std::string f1 = file("formulas1.xlsx"), f2 = file("formulas2.xlsx");
    const std::string s1 = file("stored1.xls"), s2 = file("stored2.xls");
    EXPECT_EQ(diff({"--format", "csv", "--criteria", "stored", s1, s2}, 1).out,
              "kind,sheet1,sheet2,cell1,cell2,what,value1,value2,size1,size2,bold1,bold2,font1,font2,stored1,stored2\n"
              "cell,S,S,A1,A1,stored,0.3,0.3,10,10,False,False,Arial,Arial,0.30000000000000004,0.3\n");
    // The options dialog's four keep their columns whatever is compared; the others come
    // only when asked for.
    EXPECT_EQ(diff({"--format", "csv", s1, s2}, 0).out,
              "kind,sheet1,sheet2,cell1,cell2,what,value1,value2,size1,size2,bold1,bold2,font1,font2\n");
    const DumpRun json = diff({"--format", "json", "--align", "--criteria", "formula,stored", f1, f2}, 1);
    EXPECT_NE(json.out.find("\"criteria\": [\"formula\", \"stored\"]"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(R"({"kind": "cell", "cell1": "D8", "cell2": "D9", "what": ["formula", "stored"], )"
                            R"("1": {"formula": "=B8+5", "stored": ""}, "2": {"formula": "", "stored": "5"}})"),
              std::string::npos)
        << json.out;
    const DumpRun bad = runDiff({"--criteria", "formulas", s1, s2});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("formula、stored"), std::string::npos) << bad.err;
}

}  // namespace
