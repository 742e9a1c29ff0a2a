// soronea-dump as tests, scripts and benchmarks use it: its exact output on a workbook
// written by openpyxl, and its silence on stdout when a file cannot be opened.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

#include <string>

#include "tests/support/corpus.h"
#include "tests/support/dump_tool.h"

namespace {

using soronea::test::DumpRun;
using soronea::test::runDump;

const char* kScript = R"PY(
import datetime, sys
import openpyxl
from openpyxl.styles import Font, PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Tab\tName"
ws["B2"] = 1234567.891
ws["C2"] = "a\tb\\c\nd"
ws["B3"] = True
ws["C3"] = datetime.datetime(2024, 2, 29, 7, 5, 9)
ws["D3"] = datetime.time(13, 0)
ws["B4"] = "#DIV/0!"
ws["C4"].font = Font(name="Arial", size=10.5, bold=True)
ws["C4"].fill = PatternFill(fill_type="solid", fgColor="FF102030")
ws["D4"] = 1e-5
ws["E2"] = '=IF(B2>1,"a	b",$B$3)'
wb.create_sheet("空")
wb.save(sys.argv[1])
)PY";

}  // namespace

TEST(XlsxDump, WritesSheetsAndCellsTabSeparated) {
    const auto path = (soronea::test::scratchDir() / "dump.xlsx").string();
    ASSERT_EQ(soronea::test::runPython(kScript, {path}), 0);
    const DumpRun r = runDump({path});
    EXPECT_EQ(r.code, 0) << r.err;
    // The fill is one integer with red in the lowest byte. FF102030 has red 0x10, green 0x20 and
    // blue 0x30, so the sum is 16 + 8192 + 3145728 = 3153936.
    const std::string fill = std::to_string(0x10 + 256 * 0x20 + 65536 * 0x30);
    // After the name, a sheet line gives first row, first column, row count and column count:
    // cells from B2 to E4 give 2, 2, 3, 4, and the sheet without cells gives 1, 1, 0, 0. C4 holds
    // only a style and still gets a line.
    EXPECT_EQ(r.out,
              "sheet\t1\tTab\\tName\t2\t2\t3\t4\n"
              "cell\t1\t2\t2\tnumber\t1234567.891\tCalibri\t11\tFalse\t-\t-\n"
              "cell\t1\t2\t3\ttext\ta\\tb\\\\c\\nd\tCalibri\t11\tFalse\t-\t-\n"
              "cell\t1\t2\t5\tempty\t\tCalibri\t11\tFalse\t-\t=IF(B2>1,\"a\\tb\",$B$3)\n"
              "cell\t1\t3\t2\tboolean\tTrue\tCalibri\t11\tFalse\t-\t-\n"
              "cell\t1\t3\t3\tdate\t2024/02/29 7:05:09\tCalibri\t11\tFalse\t-\t-\n"
              "cell\t1\t3\t4\tdate\t13:00:00\tCalibri\t11\tFalse\t-\t-\n"
              "cell\t1\t4\t2\terror\tError 2007\tCalibri\t11\tFalse\t-\t-\n"
              "cell\t1\t4\t3\tempty\t\tArial\t10.5\tTrue\t" + fill + "\t-\n"
              "cell\t1\t4\t4\tnumber\t1E-05\tCalibri\t11\tFalse\t-\t-\n"
              "sheet\t2\t空\t1\t1\t0\t0\n");

    const DumpRun names = runDump({"--names", path});
    EXPECT_EQ(names.code, 0);
    EXPECT_EQ(names.out, "Tab\\tName\n空\n");
}

TEST(XlsxDump, FailureWritesTheStatusTextOnlyToStderr) {
    const auto dir = soronea::test::scratchDir();
    const auto broken = dir / "broken.xlsx";
    FILE* f = fopen(broken.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The zip signature alone makes this a broken package rather than a foreign file. The space
    // must follow \x04, since a "c" there would be read as another hex digit.
    fputs("PK\x03\x04 cut short", f);
    fclose(f);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{(dir / "absent.xlsx").string()}, "ファイル1を開けません。ファイルが見つかりません。\n"},
        {{broken.string()}, "ファイル1を開けません。ファイルが破損しています。\n"},
        {{"--names", broken.string()}, "ファイル1を開けません。ファイルが破損しています。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const DumpRun r = runDump(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// --help is the usage on stdout, never a file name (a file of that name is `-- --help`);
// a call the tool cannot make sense of gets the usage on stderr and exit 2.
TEST(XlsxDump, HelpPrintsTheUsage) {
    const DumpRun help = runDump({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(help.out.rfind("使い方：soronea-dump", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--password-file"), std::string::npos);
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"a.xlsx", "b.xlsx"}}) {
        const DumpRun wrong = runDump(args);
        EXPECT_EQ(wrong.code, 2);
        EXPECT_EQ(wrong.out, "");
        EXPECT_EQ(wrong.err, help.out);
    }
    // Exit 2 also follows a wrong call, so the stderr text is what shows that --help was taken as
    // a file name.
    const DumpRun named = runDump({"--", "--help"});
    EXPECT_EQ(named.code, 2);
    EXPECT_EQ(named.err, "ファイル1を開けません。ファイルが見つかりません。\n");
}
