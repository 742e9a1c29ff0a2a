// soronea-dump --compare, run as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/whole_grid.h"

using namespace soronea::test;
namespace fs = std::filesystem;

namespace {

// A1 is equal on both sheets, B2 differs in value alone (1 against 2) and C2 in boldness alone, so
// the text and the bold criterion each have one cell of their own to find.
constexpr const char* kScript = R"PY(
import sys
from openpyxl import Workbook
from openpyxl.styles import Font
out = sys.argv[1]
wb = Workbook()
a = wb.active
a.title = "A"
a["A1"] = "same"
a["B2"] = 1
a["C2"] = "bold"
a["C2"].font = Font(bold=True)
b = wb.create_sheet("B")
b["A1"] = "same"
b["B2"] = 2
b["C2"] = "bold"
wb.save(out + "/one.xlsx")
)PY";

struct Result {
    // Stays -1 when popen fails, a value neither test accepts.
    int exitCode = -1;
    std::string out;
};

// Declared ahead because dump() needs the folder and the definition comes after it.
const fs::path& dir();

// The copy of a same-file run goes to the scratch folder, not the machine's /tmp.
Result dump(const std::vector<std::string>& args) {
    std::string cmd = "TMPDIR='" + dir().string() + "' " SORONEA_DUMP_EXE;
    // Each argument goes in single quotes with no escaping, so none may contain a single quote
    // itself.
    for (const auto& a : args) cmd += " '" + a + "'";
    // With stderr dropped, out holds stdout alone and can be compared exactly.
    cmd += " 2>/dev/null";
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    // pclose returns a wait status, from which the exit code has to be unpacked; anything but a
    // normal exit gives -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

const fs::path& dir() {
    // The static makes the script run once, on the first call, and both tests share its workbook.
    // A failed script leaves an empty path, which the first assertion of each test catches.
    static const fs::path d = [] {
        const fs::path p = scratchDir();
        return runPython(kScript, {p.string()}) == 0 ? p : fs::path();
    }();
    return d;
}

}  // namespace

TEST(CompareDump, PrintsEveryPaintingInOrderThenTheCount) {
    ASSERT_FALSE(dir().empty());
    const std::string one = (dir() / "one.xlsx").string();
    // The fields of a painted line are workbook, sheet, row and column, so 1 1 2 3 is C2 on sheet
    // 1 of workbook 1. Without --criteria only the value difference in B2 shows. Text and bold
    // together find two cells, painted on two sides each, which makes 4.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--compare", one, one, "1", "2"},
         "painted\t1\t1\t2\t2\npainted\t2\t2\t2\t2\ncells_painted=2\n"},
        {{"--compare", one, one, "1", "2", "--criteria", "bold"},
         "painted\t1\t1\t2\t3\npainted\t2\t2\t2\t3\ncells_painted=2\n"},
        {{"--compare", one, one, "1", "2", "--criteria", "text,bold"},
         "painted\t1\t1\t2\t2\npainted\t2\t2\t2\t2\npainted\t1\t1\t2\t3\npainted\t2\t2\t2\t3\ncells_painted=4\n"},
        {{"--compare", one, one, "1", "1", "--criteria", "text,size,bold,font"}, "cells_painted=0\n"},
        // As the run does for one file in both boxes: the copy is workbook 2, and the
        // second sheet of the file is painted too.
        {{"--compare", one, one, "1", "2", "--same-file"},
         "painted\t1\t1\t2\t2\npainted\t2\t2\t2\t2\npainted\t1\t2\t2\t2\ncells_painted=3\n"},
        {{"--compare", one, one, "1", "2", "--criteria", "text,bold", "--summary"}, "cells_painted=4\n"},
        // Every cell of the grid but the stray one differs by the columns' bold style.
        {{"--compare", wholeGridPair().left.string(), wholeGridPair().right.string(), "1", "1", "--criteria", "bold",
          "--summary"},
         "cells_painted=" + std::to_string(2 * WholeGridPair::kDiffering) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Result r = dump(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(CompareDump, BadArgumentsAndFilesFailWithNothingOnStdout) {
    ASSERT_FALSE(dir().empty());
    const std::string one = (dir() / "one.xlsx").string();
    // Sheet numbers count from 1 and the workbook has two sheets, so 0 and 3 lie just outside the
    // range at either end.
    const std::vector<std::vector<std::string>> cases = {
        {"--compare", one, one, "1"},
        {"--compare", one, one, "0", "1"},
        {"--compare", one, one, "1", "x"},
        {"--compare", one, one, "1", "1", "--criteria", "colour"},
        {"--compare", one, one, "1", "3"},
        {"--compare", one, (dir() / "missing.xlsx").string(), "1", "1"},
    };
    for (const auto& args : cases) {
        // The first case ends at index 3, so its trace repeats that argument instead of reading
        // past the end.
        SCOPED_TRACE(args[3] + " " + args[4 < args.size() ? 4 : 3]);
        const Result r = dump(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
    }
}
