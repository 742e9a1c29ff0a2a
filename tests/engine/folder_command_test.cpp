// soronea-diff given two folders, run as a program as scripts and CI run it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "excel/gcc_false_positive.h"
#include "tests/support/corpus.h"
#include "tests/support/folder_tree.h"

using namespace soronea::test;
namespace fs = std::filesystem;

namespace {

// The exit code stays -1 when the shell could not be started, and is -1 too when it did not exit
// normally, so it never passes for a real 0, 1 or 2.
struct Result {
    int exitCode = -1;
    std::string out, err;
};

// The shell takes what stands between single quotes literally, so spaces and Japanese names pass
// unchanged. The string itself must hold no single quote.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Runs the program through the shell from cwd, so relative folders in args are resolved there. A
// pipe from popen carries one stream only, so standard output comes through it and standard error
// goes by way of a file.
Result diffIn(const fs::path& cwd, const std::vector<std::string>& args) {
    std::string cmd = "cd " + quoted(cwd.string()) + " && " + SORONEA_DIFF_EXE;
    SORONEA_GCC_FALSE_POSITIVE_BEGIN
    for (const auto& a : args) cmd += " " + quoted(a);
    SORONEA_GCC_FALSE_POSITIVE_END
    const fs::path err = scratchDir() / "stderr.txt";
    Result r;
    // Input comes from /dev/null, so a program that reads it meets the end at once instead of
    // hanging the test.
    FILE* p = ::popen((cmd + " 2>" + quoted(err.string()) + " </dev/null").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    // Waits for the program to end, so the error file is read only after this. The status is
    // packed, and WEXITSTATUS takes the exit code out of it.
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readText(err);
    return r;
}

// Runs inside the generated tree, so tests name its folders simply as "one" and "two", and the
// output shows the same relative paths on every machine.
Result diff(const std::vector<std::string>& args) { return diffIn(folderTree(), args); }

// The lines of the text output that name a path (a differing pair's report is indented).
std::vector<std::string> stateLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    // The report under a differing pair starts with four spaces, which is all that tells it from a
    // path's line.
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("    ")) lines.push_back(line);
    return lines;
}

// The file lies beside "one" and "two", not in them, so it never shows up as a path of the
// comparison. The temporary stream closes at the end of its statement, so the text is on disk
// before the path is returned.
std::string passwordFile() {
    const fs::path p = folderTree() / "passwords.txt";
    std::ofstream(p) << kFolderTreePassword << "\n";
    return p.string();
}

// What a run without similar names prints for the whole tree, a tab between path and state.
// SimilarNames below replaces the entries at indexes 8 and 9, the two quotes books, so a line
// added before them moves those indexes.
const std::vector<std::string> kEveryLine = {
    "added.xlsx\tファイル2だけ",
    "broken.xlsx\t開けません：ファイル1を開けません。ファイルが破損しています。",
    "gone.xlsx\t開けません：フォルダー2：見つかりません",
    "links/loop\t開けません：フォルダー1：フォルダーを読めません：リンクが循環しています",
    "lo/aes.ods\t同じ",
    "lo/plain.xls\t同じ",
    "notes.md\t比較しません",
    "pipe.xlsx\t開けません：フォルダー1：通常のファイルではありません",
    "quotes/見積書_v2.xlsx\tファイル1だけ",
    "quotes/見積書_v3.xlsx\tファイル2だけ",
    "same.xlsx\t同じ",
    "sub/changed.xlsx\t相違 1 件",
    "sub/deep/removed.xlsx\tファイル1だけ",
};

}  // namespace

// The tree also holds a differing pair and one-sided books, which alone would give 1, so this
// shows that a failure outranks them.
TEST(FolderCommand, EveryPathHasItsLineInPathOrderAndAFailedPairMakesTheExitTwo) {
    if (folderTree().empty()) GTEST_SKIP() << "openpyxl or LibreOffice missing";
    const Result r = diff({"--password-file", passwordFile(), "one", "two"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(stateLines(r.out), kEveryLine);
    // the differing pair's own report follows its line
    EXPECT_NE(r.out.find("sub/changed.xlsx\t相違 1 件\n    [表] B2：テキスト \"1\" → \"2\"\n"), std::string::npos) << r.out;
}

TEST(FolderCommand, SimilarNamesPairAOneSidedBookWithItsNeighbourInTheSameFolder) {
    if (folderTree().empty()) GTEST_SKIP() << "openpyxl or LibreOffice missing";
    const Result r = diff({"--similar-names", "--password-file", passwordFile(), "one", "two"});
    std::vector<std::string> expected = kEveryLine;
    // The two one-sided quotes lines become one pair line, which stands at the place of book 1's
    // path.
    expected.erase(expected.begin() + 8, expected.begin() + 10);
    expected.insert(expected.begin() + 8, "quotes/見積書_v2.xlsx → quotes/見積書_v3.xlsx\t相違 1 件");
    EXPECT_EQ(stateLines(r.out), expected);
    // A book left over with no similar name in its folder stays one-sided: removed.xlsx is
    // alone in sub/deep, added.xlsx is not in sub/deep.
}

TEST(FolderCommand, ExitCodesSayAllSameSomethingDiffersOrOneSided) {
    if (folderTree().empty()) GTEST_SKIP() << "openpyxl or LibreOffice missing";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    };
    const std::string pw = passwordFile();
    // In the fourth case the folders share no name, so both books are one-sided. In the last, a
    // list of sheets turns the 1 that these folders give otherwise into 2.
    const std::vector<Case> cases = {
        {"all the same, protected ones opened", {"--password-file", pw, "one/lo", "two/lo"}, 0},
        {"a protected one without its password", {"one/lo", "two/lo"}, 2},
        {"a changed pair and a one-sided book", {"one/sub", "two/sub"}, 1},
        {"one-sided only", {"one/sub/deep", "two/quotes"}, 1},
        {"quiet", {"--quiet", "one/sub", "two/sub"}, 1},
        {"one list of sheets for every pair", {"--sheets", "1:1", "one/sub", "two/sub"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = diff(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        // The exit code is then the only answer. The check looks at the first argument, so --quiet
        // must stay first in its case.
        if (c.args.front() == "--quiet") {
            EXPECT_EQ(r.out, "");
        }
    }
    // The same folders as in the second case, now for the reason given. Paths are relative to the
    // folders named, so the line starts with aes.ods and has no lo/ before it.
    const Result protectedWithout = diff({"one/lo", "two/lo"});
    EXPECT_NE(protectedWithout.out.find("aes.ods\t開けません：ファイル1を開けません。パスワードで保護されています。"),
              std::string::npos)
        << protectedWithout.out;
    // A folder that does not exist fails the whole run: nothing is printed, rather than every book
    // of "one" being listed as one-sided.
    const Result missing = diff({"one", "nowhere"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, "");
}

TEST(FolderCommand, JsonLinesCarryEachPairsObjectAndCsvOneRowAPath) {
    if (folderTree().empty()) GTEST_SKIP() << "openpyxl or LibreOffice missing";
    // Similar names join the two quotes books, so there are 12 rows instead of 13, and
    // sub/changed.xlsx is rows[10] in the script.
    const Result json = diff({"--similar-names", "--format", "json", "--password-file", passwordFile(), "one", "two"});
    EXPECT_EQ(json.exitCode, 2);
    // An independent parser reads every line as one JSON object.
    constexpr const char* kCheck = R"PY(
import json, sys
rows = [json.loads(line) for line in sys.stdin.read().splitlines()]
seen = [(r["path"], r["state"], r.get("paired_with"), r.get("differences"), "error" in r) for r in rows]
expected = [
    ("added.xlsx", "only_in_2", None, None, False),
    ("broken.xlsx", "error", None, None, True),
    ("gone.xlsx", "error", None, None, True),
    ("links/loop", "error", None, None, True),
    ("lo/aes.ods", "same", None, 0, False),
    ("lo/plain.xls", "same", None, 0, False),
    ("notes.md", "not_compared", None, None, False),
    ("pipe.xlsx", "error", None, None, True),
    ("quotes/見積書_v2.xlsx", "different", "quotes/見積書_v3.xlsx", 1, False),
    ("same.xlsx", "same", None, 0, False),
    ("sub/changed.xlsx", "different", None, 1, False),
    ("sub/deep/removed.xlsx", "only_in_1", None, None, False),
]
assert seen == expected, seen
changed = rows[10]
assert changed["files"] == ["one/sub/changed.xlsx", "two/sub/changed.xlsx"], changed["files"]
d = changed["pairs"][0]["differences"][0]
assert (d["cell1"], d["1"]["value"], d["2"]["value"]) == ("B2", "1", "2"), d
)PY";
    // The output goes to the script as its input. A failed assert ends Python with a nonzero code.
    EXPECT_EQ(runPython(kCheck, {}, json.out), 0) << json.out;

    const Result csv = diff({"--format", "csv", "one/sub", "two/sub"});
    // The whole output is compared, header and last newline included. A one-sided book leaves its
    // count empty, where a compared pair has a number.
    EXPECT_EQ(csv.out,
              "path,state,paired_with,differences,error\n"
              "changed.xlsx,different,,1,\n"
              "deep/removed.xlsx,only_in_1,,,\n");
}

TEST(FolderCommand, OutputIsInPathOrderWhateverTheJobs) {
    if (folderTree().empty()) GTEST_SKIP() << "openpyxl or LibreOffice missing";
    const std::string pw = passwordFile();
    // One job is the reference for the others. 16 is more than the tree's 13 paths, so some jobs
    // find nothing to do.
    const Result one = diff({"--jobs", "1", "--format", "json", "--password-file", pw, "one", "two"});
    for (const char* jobs : {"3", "16"}) {
        const Result many = diff({"--jobs", jobs, "--format", "json", "--password-file", pw, "one", "two"});
        EXPECT_EQ(many.out, one.out) << jobs;
    }
    EXPECT_EQ(diff({"--jobs", "0", "one", "two"}).exitCode, 2);
}

TEST(FolderCommand, PaintMirrorsTheTreeWithTheCopiesOfDifferingPairsOnly) {
    if (folderTree().empty()) GTEST_SKIP() << "openpyxl or LibreOffice missing";
    const fs::path out = scratchDir() / "painted";
    const Result r = diff({"--similar-names", "--paint", out.string(), "--password-file", passwordFile(), "one", "two"});
    EXPECT_EQ(r.exitCode, 2);
    std::vector<std::string> written;
    // The iterator gives entries in no fixed order and includes folders, hence the filter here and
    // the sort below.
    for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) written.push_back(fs::relative(e.path(), out).string());
    std::sort(written.begin(), written.end());
    // The prefix is the side, which keeps the two copies of changed.xlsx apart in one folder.
    // Equal pairs and one-sided books leave no copy.
    EXPECT_EQ(written, (std::vector<std::string>{"quotes/1_見積書_v2.xlsx", "quotes/2_見積書_v3.xlsx",
                                                 "sub/1_changed.xlsx", "sub/2_changed.xlsx"}));
}

TEST(FolderCommand, AHundredThousandFilesAreWalkedAndThePairAmongThemCompared) {
    if (folderTree().empty()) GTEST_SKIP() << "openpyxl missing";
    const fs::path root = scratchDir();
    fs::create_directories(root / "a" / "many");
    fs::create_directories(root / "b");
    for (int i = 0; i < 100000; ++i) {
        char name[32];
        // Padding with zeros makes the order of the names that of the numbers, so f099999.dat is
        // the last of them.
        std::snprintf(name, sizeof name, "f%06d.dat", i);
        // Creates an empty file and closes it at once, so open files do not pile up over the loop.
        std::ofstream(root / "a" / "many" / name);
    }
    // z.xlsx sorts after many/, so its line comes last and shows that the walk got through
    // everything before it.
    fs::copy_file(folderTree() / "one" / "sub" / "changed.xlsx", root / "a" / "z.xlsx");
    fs::copy_file(folderTree() / "two" / "sub" / "changed.xlsx", root / "b" / "z.xlsx");
    const Result r = diffIn(root, {"--format", "csv", "a", "b"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // The header, one line for each .dat file, and the pair.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1 + 100000 + 1);
    EXPECT_TRUE(r.out.ends_with("many/f099999.dat,not_compared,,,\nz.xlsx,different,,1,\n"));
}

TEST(FolderCommand, AFolderThatCannotBeReadIsItsLineAndTheRestIsCompared) {
    if (folderTree().empty()) GTEST_SKIP() << "openpyxl missing";
    // Permissions do not stop root, so the folder would be read and the expected line would not
    // appear.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    const fs::path root = scratchDir();
    fs::create_directories(root / "a" / "locked");
    fs::create_directories(root / "b");
    fs::copy_file(folderTree() / "one" / "same.xlsx", root / "a" / "same.xlsx");
    fs::copy_file(folderTree() / "one" / "same.xlsx", root / "b" / "same.xlsx");
    fs::permissions(root / "a" / "locked", fs::perms::none);
    const Result r = diffIn(root, {"a", "b"});
    // Restored before anything is checked, so that the folder can be read and removed again
    // however the checks turn out.
    fs::permissions(root / "a" / "locked", fs::perms::owner_all);
    EXPECT_EQ(r.exitCode, 2);
    // The exit code is 2 although the one pair compared is equal.
    EXPECT_EQ(r.out, "locked\t開けません：フォルダー1：フォルダーを読めません：アクセスが拒否されました\nsame.xlsx\t同じ\n");
}
