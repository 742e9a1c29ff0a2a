/*
 * Runs the merge program as a separate process on a base and two edited copies, mostly written by
 * openpyxl, then opens the result with openpyxl to check its cells. The exit code is part of what
 * is tested: 0 for a full merge, 1 when a conflict remains, 2 when the inputs cannot be read or
 * the output name is refused. The same program is then run by git as a merge driver, and on a
 * password-protected workbook. Each test builds its inputs in a scratch folder before it starts
 * the tool.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/corpus.h"
#include "tests/support/protected_fixtures.h"

namespace fs = std::filesystem;
using soronea::test::runPython;
using soronea::test::scratchDir;

namespace {

// Writes base.xlsx, ours.xlsx and theirs.xlsx of one case into a folder: a sheet "表" of
// five rows (A: 1..5, B: "b1".."b5") edited per case.
const char* const kWriteCase = R"PY(
import sys, openpyxl
folder, case = sys.argv[1], sys.argv[2]
def book(edit):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "表"
    for r in range(1, 6):
        ws.cell(r, 1, r)
        ws.cell(r, 2, "b%d" % r)
    edit(wb, ws)
    return wb
def nothing(wb, ws): pass
def reverse_and_edit(wb, ws):
    for r in range(1, 6):
        ws.cell(r, 1, 6 - r)
        ws.cell(r, 2, "theirs" if 6 - r == 4 else "b%d" % (6 - r))
cases = {
    "disjoint": (lambda wb, ws: ws.__setitem__("B2", "ours"), lambda wb, ws: ws.__setitem__("B4", "theirs")),
    "same": (lambda wb, ws: ws.__setitem__("B2", "both"), lambda wb, ws: ws.__setitem__("B2", "both")),
    "conflict": (lambda wb, ws: ws.__setitem__("B2", "ours"), lambda wb, ws: ws.__setitem__("B2", "theirs")),
    "rows": (lambda wb, ws: ws.__setitem__("B4", "edited"), lambda wb, ws: ws.insert_rows(2) or ws.__setitem__("A2", "new")),
    "sheet": (nothing, lambda wb, ws: wb.create_sheet("追加").__setitem__("A1", "added")),
    "keyed": (lambda wb, ws: ws.__setitem__("B2", "ours"), reverse_and_edit),
}
ours, theirs = cases[case]
book(nothing).save(folder + "/base.xlsx")
book(ours).save(folder + "/ours.xlsx")
book(theirs).save(folder + "/theirs.xlsx")
)PY";

// Exit 0 when the merged book holds the cells given as JSON [[sheet, ref, value], ...].
const char* const kCheckCells = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
bad = [(s, r, wb[s][r].value, v) for s, r, v in json.loads(sys.argv[2]) if s not in wb.sheetnames or wb[s][r].value != v]
print(bad) if bad else None
sys.exit(1 if bad else 0)
)PY";

// The arguments go into a shell command as they are, so callers may add redirections, but a path
// with spaces or shell characters would be split or misread.
int mergeTool(const std::string& args) {
    const int status = std::system((std::string(SORONEA_MERGE_EXE) + " " + args + " >/dev/null 2>&1").c_str());
    // std::system returns a wait status, not the exit code. A tool killed by a signal gives -1,
    // which matches none of the expected codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In "rows", THEIRS inserts a row at 2 while OURS edits B4, so the edit has to travel down to B5,
// key 2 to A3 and key 5 to A6; B2 stays empty because only A2 of the new row was filled. In
// "keyed", THEIRS holds key 4 in row 2, yet its text has to land in B4, since the result keeps the
// row order of OURS.
TEST(ThreeWayMerge, CasesWrittenByOpenpyxlMergeAsExpected) {
    struct Case {
        const char* name;
        int exit;
        const char* cells;
    } cases[] = {
        {"disjoint", 0, R"J([["表","B2","ours"],["表","B4","theirs"],["表","B3","b3"]])J"},
        {"same", 0, R"J([["表","B2","both"],["表","B3","b3"]])J"},
        {"conflict", 1, R"J([["表","B2","ours"]])J"},
        {"rows", 0, R"J([["表","A2","new"],["表","B2",null],["表","A3",2],["表","B5","edited"],["表","A6",5]])J"},
        {"sheet", 0, R"J([["追加","A1","added"],["表","B1","b1"]])J"},
        // THEIRS sorted the rows the other way and edited the row of key 4
        {"keyed", 0, R"J([["表","B2","ours"],["表","A4",4],["表","B4","theirs"],["表","B5","b5"]])J"},
    };
    for (const auto& c : cases) {
        const fs::path dir = scratchDir();
        ASSERT_EQ(runPython(kWriteCase, {dir.string(), c.name}), 0) << c.name;
        const std::string out = (dir / "out.xlsx").string();
        const std::string d = dir.string();
        // Only the sorted case names column A as the key; the others must line up their rows
        // without one.
        const std::string keys = std::string(c.name) == "keyed" ? "--key A " : "";
        EXPECT_EQ(mergeTool(keys + d + "/base.xlsx " + d + "/ours.xlsx " + d + "/theirs.xlsx -o " + out), c.exit) << c.name;
        // Runs for the conflict too: despite exit 1 the output is written, and the disputed cell
        // holds the value of OURS.
        EXPECT_EQ(runPython(kCheckCells, {out, c.cells}), 0) << c.name;
        if (c.exit == 1) {
            const std::string listed = (dir / "conflicts.json").string();
            // The report goes to standard output, so this calls the shell directly; mergeTool
            // would discard it. The exit code is not looked at here, only the JSON.
            std::system((std::string(SORONEA_MERGE_EXE) + " --format json " + d + "/base.xlsx " + d + "/ours.xlsx " + d +
                         "/theirs.xlsx -o " + d + "/json.xlsx >" + listed)
                            .c_str());
            // Exactly one conflict, with all three values of the cell, and "merged" false.
            EXPECT_EQ(runPython("import json, sys\nj = json.load(open(sys.argv[1]))\n"
                                "c = j['conflicts']\n"
                                "sys.exit(0 if len(c) == 1 and c[0]['kind'] == 'cell' and c[0]['sheet'] == '表' and "
                                "c[0]['cell'] == 'B2' and c[0]['base'] == 'b2' and c[0]['ours'] == 'ours' and "
                                "c[0]['theirs'] == 'theirs' and j['merged'] is False else 1)\n",
                                {listed}),
                      0);
            const std::string none = (dir / "none.xlsx").string();
            // The same conflict with --no-partial still exits 1 but must leave no file behind.
            EXPECT_EQ(mergeTool("--no-partial " + d + "/base.xlsx " + d + "/ours.xlsx " + d + "/theirs.xlsx -o " + none), 1);
            EXPECT_FALSE(fs::exists(none));
        }
    }
    // Unreadable inputs give 2, so a caller can tell them from a conflict.
    EXPECT_EQ(mergeTool("/nonexistent/a.xlsx /nonexistent/b.xlsx /nonexistent/c.xlsx -o /tmp/x.xlsx"), 2);
    // an OURS that is no package is merged into a new .xlsx only, never into a name that is not one
    const fs::path dir = scratchDir();
    // Base and OURS are identical, so the only change to merge is THEIRS turning the second row's
    // 2 into 3.
    for (const char* name : {"base.csv", "ours.csv"}) std::ofstream(dir / name) << "a,1\nb,2\n";
    std::ofstream(dir / "theirs.csv") << "a,1\nb,3\n";
    const std::string d = dir.string();
    EXPECT_EQ(mergeTool(d + "/base.csv " + d + "/ours.csv " + d + "/theirs.csv -o " + d + "/ours.csv"), 2);
    // The refused run named OURS itself as the output, so its bytes must be unchanged.
    EXPECT_EQ(soronea::test::readText(dir / "ours.csv"), "a,1\nb,2\n");
    EXPECT_EQ(mergeTool(d + "/base.csv " + d + "/ours.csv " + d + "/theirs.csv -o " + d + "/merged.xlsx"), 0);
    // The sheet of a merged text file bears the file's name without its extension, and the 3 comes
    // back as a number.
    EXPECT_EQ(runPython(kCheckCells, {d + "/merged.xlsx", R"J([["ours","B2",3]])J"}), 0);
}

// Two branches of a real repository edit one workbook; git merges them through the driver,
// handing it files without extensions.
TEST(ThreeWayMerge, GitMergesThroughTheDriver) {
    if (std::system("command -v git >/dev/null 2>&1") != 0) GTEST_SKIP() << "git absent";
    const fs::path dir = scratchDir();
    ASSERT_EQ(runPython(kWriteCase, {dir.string(), "disjoint"}), 0);
    const std::string d = dir.string();
    // The script is later wrapped in double quotes for bash -c, so it may contain none itself and
    // quotes with single ones. Git replaces %O, %A and %B with files holding the base, our and
    // their versions, and takes the result from %A, hence -o %A. The attributes file is committed
    // with the base, so both branches have it.
    const std::string script =
        "set -e; cd '" + d + "'; mkdir repo; cd repo; git init -q -b main; git config user.email t@e; git config user.name t;"
        "git config merge.soronea.driver '" + std::string(SORONEA_MERGE_EXE) + " %O %A %B -o %A';"
        "echo '*.xlsx merge=soronea' > .gitattributes; cp ../base.xlsx book.xlsx; git add .; git commit -qm base;"
        "git checkout -qb other; cp ../theirs.xlsx book.xlsx; git commit -qam theirs;"
        "git checkout -q main; cp ../ours.xlsx book.xlsx; git commit -qam ours;"
        "git merge -q --no-edit other >/dev/null 2>&1";
    // With set -e any failing step ends the script, and the last command is the merge, so a driver
    // that reports a conflict fails here as well.
    ASSERT_EQ(std::system(("bash -c \"" + script + "\"").c_str()), 0);
    EXPECT_EQ(runPython(kCheckCells, {d + "/repo/book.xlsx", R"J([["表","B2","ours"],["表","B4","theirs"]])J"}), 0);
}

// OURS protected with a password: the merge opens it with the password from the
// environment and saves OUT protected alike.
TEST(ThreeWayMerge, AProtectedOursStaysProtected) {
    const fs::path dir = scratchDir();
    const std::string base = (dir / "base.xlsx").string();
    // The plain book stays at the base path, so base and THEIRS are unprotected and only OURS
    // needs the password.
    const std::string ours = soronea::test::protectedXlsx(base, "合言葉");
    const std::string theirs = (dir / "theirs.xlsx").string();
    ASSERT_EQ(runPython("import sys, openpyxl\nwb = openpyxl.load_workbook(sys.argv[1])\n"
                        "wb.worksheets[0]['C3'] = 'theirs'\nwb.save(sys.argv[2])\n",
                        {base, theirs}),
              0);
    const std::string out = (dir / "out.xlsx").string();
    ::setenv("SORONEA_PASSWORD1", "合言葉", 1);
    // The child process inherits the password variable. Standard input is /dev/null, so a prompt
    // would meet end of file instead of hanging the test. The code is kept and checked only after
    // the variable is removed, so a failure does not leave it set for later tests.
    const int code = mergeTool(base + " " + ours + " " + theirs + " -o " + out + " </dev/null");
    ::unsetenv("SORONEA_PASSWORD1");
    ASSERT_EQ(code, 0);
    const std::string plain = (dir / "plain.xlsx").string();
    // openpyxl cannot open an encrypted workbook, so the output is first decrypted with the same
    // password into a plain copy.
    ASSERT_TRUE(soronea::test::msoffcryptoDecrypt(out, "合言葉", plain));
    // Beside the merged cell, one untouched cell on each sheet shows that the rest of the book
    // came through.
    EXPECT_EQ(runPython(kCheckCells, {plain, R"J([["表1","C3","theirs"],["表1","A1","保護"],["表2","A1","二"]])J"}), 0);
}

}  // namespace
