// Formulas with functions newer than the 2007 set, copied to the other side and saved, or
// merged in from THEIRS: the package holds them with the prefixes the office suite writes
// ("_xlfn.", "_xlfn._xlws."), for without them it shows #NAME?.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/compare_sheets.h"
#include "engine/copy_steps.h"
#include "excel/application.h"
#include "excel/workbook_reader.h"
#include "excel/writer/edited_save.h"
#include "tests/support/corpus.h"

namespace fs = std::filesystem;
using namespace soronea;
using test::runPython;
using test::scratchDir;

namespace {

// one.xlsx holds the formulas in column C, two.xlsx the same sheet without them.
const char* const kWriteBooks = R"PY(
import sys, openpyxl
folder = sys.argv[1]
def book(formulas):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "S"
    for r in range(1, 4):
        ws.cell(r, 1, r)
        ws.cell(r, 2, "b%d" % r)
    if formulas:
        ws["C1"] = '=_xlfn.XLOOKUP(2,A1:A3,B1:B3)'
        ws["C2"] = '=_xlfn.CONCAT(B1,"XLOOKUP(",B2)'
        ws["C3"] = '=SUM(_xlfn._xlws.SORT(A1:A3))+_xlfn.STDEV.S(A1:A3)'
        ws["C4"] = '=IFERROR(_xlfn.TEXTJOIN(",",TRUE,_xlfn._xlws.FILTER(B1:B3,A1:A3>1)),"")'
        ws["C5"] = '=SUMIFS(A1:A3,B1:B3,"b*")'
    return wb
book(True).save(folder + "/one.xlsx")
book(False).save(folder + "/two.xlsx")
book(False).save(folder + "/base.xlsx")
)PY";

// The <f> texts of column C as the package holds them, checked by openpyxl, which shows
// a formula as its file writes it.
const char* const kCheckFormulas = R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["S"]
want = {
    "C1": '=_xlfn.XLOOKUP(2,A1:A3,B1:B3)',
    "C2": '=_xlfn.CONCAT(B1,"XLOOKUP(",B2)',
    "C3": '=SUM(_xlfn._xlws.SORT(A1:A3))+_xlfn.STDEV.S(A1:A3)',
    "C4": '=IFERROR(_xlfn.TEXTJOIN(",",TRUE,_xlfn._xlws.FILTER(B1:B3,A1:A3>1)),"")',
    "C5": '=SUMIFS(A1:A3,B1:B3,"b*")',
}
bad = [(ref, ws[ref].value, f) for ref, f in want.items() if ws[ref].value != f]
print(bad) if bad else None
sys.exit(1 if bad else 0)
)PY";

}  // namespace

TEST(FutureFunctions, CopiedToTheOtherSideAndSavedKeepTheirPrefixes) {
    const fs::path dir = scratchDir();
    ASSERT_EQ(runPython(kWriteBooks, {dir.string()}), 0);
    auto app = excel::Application::Create();
    excel::Workbook& one = app->Workbooks().Add(excel::readWorkbook((dir / "one.xlsx").string()));
    excel::Workbook& two = app->Workbooks().Add(excel::readWorkbook((dir / "two.xlsx").string()));
    // the model shows the formulas as the suite does, without prefixes
    ASSERT_EQ(one.Sheets().Item(1).data().formulaAt(1, 3), "=XLOOKUP(2,A1:A3,B1:B3)");
    engine::ComparisonSettings settings;
    settings.compareFormula = true;
    engine::PairResult result;
    engine::NoProgress none;
    engine::comparePair(one, two, 1, 1, settings, none, result);
    const engine::PairSheet s1{&one.data(), &one.Sheets().Item(1).data(), 0};
    const engine::PairSheet s2{&two.data(), &two.Sheets().Item(1).data(), 0};
    const engine::CopyPlan plan = engine::copySteps(result.found, engine::Side::Two, s1, s2, result.alignment);
    ASSERT_FALSE(plan.steps.empty());
    excel::WorkbookEdits edits;
    for (const excel::EditStep& step : plan.steps) {
        excel::applyEdit(two.data(), step);
        edits.steps.push_back(step);
    }
    const std::string out = (dir / "saved.xlsx").string();
    EXPECT_EQ(excel::saveEditedWorkbook(two.data(), edits, out), out);
    EXPECT_EQ(runPython(kCheckFormulas, {out}), 0);
}

TEST(FutureFunctions, TakenFromTheirsByTheMergeKeepTheirPrefixes) {
    const fs::path dir = scratchDir();
    ASSERT_EQ(runPython(kWriteBooks, {dir.string()}), 0);
    const std::string d = dir.string(), out = d + "/merged.xlsx";
    const int status = std::system((std::string(SORONEA_MERGE_EXE) + " " + d + "/base.xlsx " + d + "/two.xlsx " + d +
                                    "/one.xlsx -o " + out + " >/dev/null 2>&1")
                                       .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(runPython(kCheckFormulas, {out}), 0);
}
