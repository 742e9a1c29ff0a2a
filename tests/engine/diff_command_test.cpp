// soronea-diff, run as a program the way scripts, CI and git run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "excel/gcc_false_positive.h"
#include "tests/support/corpus.h"

using namespace soronea::test;
namespace fs = std::filesystem;

namespace {

// Two versions of a workbook from an independent writer: B3 changed, C2 no longer bold,
// and a sheet only in each.
constexpr const char* kScript = R"PY(
import sys
from openpyxl import Workbook
from openpyxl.styles import Font
out = sys.argv[1]
for name, b3, bold, extra in (("one", 2, True, "Only1"), ("two", 3, False, "Only2")):
    wb = Workbook()
    ws = wb.active
    ws.title = "Data"
    ws["A1"], ws["B1"] = "名前", "数"
    ws["A2"], ws["B2"], ws["C2"] = "a", 1, "注"
    ws["C2"].font = Font(bold=bold)
    ws["A3"], ws["B3"] = "b", b3
    wb.create_sheet(extra)["A1"] = extra
    wb.save(out + "/" + name + ".xlsx")
    if name == "one":
        # the same Data alone, and without its row 2
        del wb[extra]
        wb.save(out + "/data.xlsx")
        ws.delete_rows(2)
        wb.save(out + "/shorter.xlsx")
import xlwt
for name, b3 in (("one", 2), ("two", 3)):
    wb = xlwt.Workbook()
    ws = wb.add_sheet("Data")
    ws.write(0, 0, "数")
    ws.write(2, 1, b3)
    wb.save(out + "/" + name + ".xls")
)PY";

// The -1 stands for a command that could not be started or did not exit by itself, for instance
// one ended by a signal. It equals none of the codes the tests expect, so such a run fails them.
struct Result {
    int exitCode = -1;
    std::string out, err;
};

// The books are written once per process and shared by the tests. If the Python script fails the
// path is empty, which is why each test first asserts that it is not; otherwise the file names
// built from it would point elsewhere.
const fs::path& dir() {
    static const fs::path d = [] {
        const fs::path p = scratchDir();
        return runPython(kScript, {p.string()}) == 0 ? p : fs::path();
    }();
    return d;
}

// Single quotes keep the shell from touching spaces, line breaks, backslashes and control
// characters. The text itself must hold no single quote, as that would end the quoting.
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command inside dir(), with temporary files sent there too. Standard output comes
// through the pipe and standard error through a file, so the two can be checked apart. Standard
// input is empty, so a program that reads it sees its end at once and does not wait for a
// terminal. The error file is written anew by each run, so runs must not overlap.
Result run(const std::string& command) {
    const fs::path err = dir() / "stderr.txt";
    Result r;
    FILE* p = ::popen(("cd " + quoted(dir().string()) + " && TMPDIR=" + quoted(dir().string()) + " " + command +
                       " 2>" + quoted(err.string()) + " </dev/null")
                          .c_str(),
                      "r");
    if (!p) return r;
    // The pipe is read to its end before pclose waits for the child. The other way round, a child
    // with more output than the pipe holds would block on writing while the test blocks on
    // waiting.
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    // pclose gives a wait status, not the exit code: a program that exits with 1 yields 256 on
    // Linux. WEXITSTATUS means something only when WIFEXITED holds, so other endings become -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after pclose, when the command has ended and the file is complete.
    std::ifstream in(err);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

// Quotes each argument on its own, so an empty one still reaches the program as an argument:
// {"--criteria", ""} becomes --criteria ''. The path of the program is put in unquoted.
Result diff(const std::vector<std::string>& args) {
    std::string cmd = SORONEA_DIFF_EXE;
    SORONEA_GCC_FALSE_POSITIVE_BEGIN
    for (const auto& a : args) cmd += " " + quoted(a);
    SORONEA_GCC_FALSE_POSITIVE_END
    return run(cmd);
}

std::string book(const std::string& name) { return (dir() / (name + ".xlsx")).string(); }
std::string one() { return (dir() / "one.xlsx").string(); }
std::string two() { return (dir() / "two.xlsx").string(); }

// The codes are 0 for equal, 1 for different and 2 for a run that could not compare. The tests
// below rely on the same three, as do scripts that look at nothing else.
TEST(DiffCommand, ExitCodesSayWhetherAnythingDiffersAndErrorsUseTheStatusTexts) {
    ASSERT_FALSE(dir().empty());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        // Compared as a prefix, so an empty text accepts whatever stderr holds.
        std::string err;  // what stderr starts with
    };
    // data.xlsx holds the same Data sheet as one.xlsx and nothing else, so against each other only
    // the sheet Only1 can account for the 1. shorter.xlsx is data.xlsx without its row 2. The
    // number 3 is past the end because one.xlsx has two sheets.
    std::vector<Case> cases = {
        {"equal", {one(), one()}, 0, ""},
        {"different", {one(), two()}, 1, ""},
        {"a sheet only in file 2", {book("data"), one()}, 1, ""},
        {"a sheet only in file 1", {one(), book("data")}, 1, ""},
        {"only a deleted row", {"--align", book("data"), book("shorter")}, 1, ""},
        {"aligned and equal", {"--align", book("data"), book("data")}, 0, ""},
        {"quiet", {"--quiet", one(), two()}, 1, ""},
        {"a file missing", {one(), (dir() / "gone.xlsx").string()}, 2, "ファイル2を開けません。ファイルが見つかりません。"},
        {"a sheet missing", {"--sheets", "Data:Nope", one(), two()}, 2, "ファイル2のシート「Nope」が見つかりません。"},
        {"a sheet by number past the end", {"--sheets", "3:1", one(), two()}, 2, "ファイル1のシート「3」が見つかりません。"},
        {"an unknown option", {"--colour", "red", one(), two()}, 2, "soronea-diff: "},
        {"one file", {one()}, 2, "soronea-diff: "},
    };
    // These two inputs come from the corpus, so without it the table simply stays shorter.
    if (!corpusDir().empty()) {
        cases.push_back({"encrypted", {one(), (corpusDir() / "bad/poi__password.xls").string()}, 2,
                         "ファイル2を開けません。パスワードで保護されています。"});
        cases.push_back({"corrupt", {(corpusDir() / "bad/calamine__OOM_alloc3.xls").string(), one()}, 2,
                         "ファイル1を開けません。ファイルが破損しています。"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = diff(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        // An error must leave standard output empty, so that a reader of the report does not take
        // a message for data. front() needs at least one argument, which each case above has.
        if (c.exitCode == 2 || c.args.front() == "--quiet") {
            EXPECT_EQ(r.out, "");
        }
    }
}

// Both programs take the same option, so each list is tried on soronea-diff and soronea-dump and
// has to be refused with the same words.
TEST(DiffCommand, CriteriaThatNameNothingAreRefusedWithTheNamesThatDo) {
    ASSERT_FALSE(dir().empty());
    // Each would switch every criterion off, or some silently, and call two different
    // workbooks equal.
    const std::vector<std::vector<std::string>> lists = {
        {"--criteria", ""}, {"--criteria", ","}, {"--criteria=,"}, {"--criteria=value,"},
        {"--criteria", "value,,bold"}, {"--criteria", "colour"}, {"--criteria", "value,Bold"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.back());
        std::vector<std::string> args = list;
        args.insert(args.end(), {one(), two()});
        // The dump tool takes the two files and the two sheet numbers first, and the criteria
        // after them.
        std::vector<std::string> dumpArgs = {"--compare", one(), two(), "1", "1"};
        dumpArgs.insert(dumpArgs.end(), list.begin(), list.end());
        std::string dumpCommand = SORONEA_DUMP_EXE;
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        for (const auto& a : dumpArgs) dumpCommand += " " + quoted(a);
        SORONEA_GCC_FALSE_POSITIVE_END
        for (const Result& r : {diff(args), run(dumpCommand)}) {
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.out, "");
            // The message quotes the value alone, so a leading "--criteria=" is cut off: in
            // "--criteria=value," the sign stands at 10 and the text from 11 on is "value,".
            // Without the sign, find gives npos, and adding 1 wraps round to 0, which keeps the
            // whole text.
            EXPECT_NE(r.err.find("比較対象の指定「" + list.back().substr(list.back().find('=') + 1) + "」が正しくありません。"),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find("value（text とも書けます）、size、bold、font"), std::string::npos) << r.err;
        }
    }
    // Every name, and "text" for the value, as soronea-dump has always taken it.
    EXPECT_EQ(diff({"--criteria", "text,size,bold,font", one(), two()}).exitCode, 1);
    // The Data sheets differ in B3's value and C2's bold, so by size alone they are equal. The
    // pair has to be named, because the sheets Only1 and Only2 would otherwise make the answer 1.
    EXPECT_EQ(diff({"--criteria=size", "--sheets", "Data:Data", one(), two()}).exitCode, 0);
}

// Being quiet may change what is printed but not the answer: an equal pair still gives 0, a
// difference 1 and an error 2.
TEST(DiffCommand, QuietAnswersWithTheExitCodeAlone) {
    ASSERT_FALSE(dir().empty());
    const std::string painted = (dir() / "quiet-painted").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
    };
    // The two cases by size part the reasons for a 1. Limited to Data the books are equal, and
    // over whole files only the sheets that one side lacks make them differ.
    const std::vector<Case> cases = {
        {"equal", {"--quiet", one(), one()}, 0},
        {"cells differ", {"--quiet", "--sheets", "Data:Data", one(), two()}, 1},
        {"equal by the criteria", {"--quiet", "--criteria", "size", "--sheets", "Data:Data", one(), two()}, 0},
        {"only sheets on one side differ", {"--quiet", "--criteria", "size", one(), two()}, 1},
        {"aligned", {"--quiet", "--align", one(), two()}, 1},
        {"a file missing", {"--quiet", one(), (dir() / "gone.xlsx").string()}, 2},
        // Painted copies need every difference: the run goes to its end.
        {"painting", {"--quiet", "--paint", painted, one(), two()}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = diff(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The copies are named after the position and the name of their input, so one.xlsx given first
    // becomes 1_one.xlsx.
    EXPECT_TRUE(fs::exists(fs::path(painted) / "1_one.xlsx"));
    EXPECT_TRUE(fs::exists(fs::path(painted) / "2_two.xlsx"));
}

// Each form is checked on the same two cells, C2 for its bold and B3 for its value. The CSV is
// read by Python's own csv module, not matched as text.
TEST(DiffCommand, TextAndCsvReportEveryDifference) {
    ASSERT_FALSE(dir().empty());
    const Result text = diff({"--criteria", "value,bold", one(), two()});
    // Cells come row by row, so C2 stands before B3. The total of 2 counts the cells; the two
    // sheets that have no partner get lines of their own and are not in it.
    EXPECT_EQ(text.out,
              "[Data] C2：太さ 太字 → 標準\n"
              "[Data] B3：テキスト \"2\" → \"3\"\n"
              "シート「Only1」はファイル1だけにあります。\n"
              "シート「Only2」はファイル2だけにあります。\n"
              "相違が2件あります（1組のシートを比較）。\n");
    // A sheet only in one file is a difference even where every compared pair is equal.
    EXPECT_EQ(diff({one(), book("data")}).out,
              "シート「Only1」はファイル1だけにあります。\n組にしたシートに相違はありません（1組のシートを比較）。\n");
    // A pair may mix names and numbers: Data:1 sets Data against the first sheet of file 2, and
    // 2:Only2 the second sheet of file 1 against a name. Where the two names differ, the heading
    // shows both.
    const Result renamed = diff({"--sheets", "Data:1,2:Only2", one(), two()});
    EXPECT_NE(renamed.out.find("[Only1 ↔ Only2] A1：テキスト \"Only1\" → \"Only2\"\n"), std::string::npos) << renamed.out;

    // With four criteria in force, each row still names only the one that differs: C2 has the same
    // value on both sides and reports bold alone.
    const Result csv = diff({"--format", "csv", "--criteria", "value,size,bold,font", one(), two()});
    const std::string csvPath = (dir() / "report.csv").string();
    std::ofstream(csvPath) << csv.out;
    EXPECT_EQ(runPython(R"PY(
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], encoding="utf-8")))
assert [(r["cell1"], r["what"], r["value1"], r["value2"], r["bold1"], r["bold2"]) for r in rows] == [
    ("C2", "bold", "注", "注", "True", "False"), ("B3", "value", "2", "3", "False", "False")], rows
assert all(r["kind"] == "cell" and r["sheet1"] == "Data" and r["font1"] == "Calibri" for r in rows), rows
)PY",
                        {csvPath}),
              0);
}

TEST(DiffCommand, TextsWithQuotesCommasBackslashesAndNewlinesReadBackWhole) {
    ASSERT_FALSE(dir().empty());
    // Every character each form has to escape, in a value that differs and in the sheet's name;
    // B1 differs in its font alone.
    const fs::path d = scratchDir();
    // The books go to a directory of their own, since their names are those of the shared ones.
    // The C++ raw string passes the backslashes on untouched, so Python reads C:\\dir as one
    // backslash.
    ASSERT_EQ(runPython(R"PY(
import sys
from openpyxl import Workbook
from openpyxl.styles import Font
for name, tail in (("one", "1"), ("two", "2")):
    wb = Workbook()
    wb.active.title = "Data, 2024"
    wb.active["A1"] = 'say "hi", C:\\dir' + "\nline " + tail
    wb.active["B1"] = "x"
    wb.active["B1"].font = Font(name="Calibri" if tail == "1" else "Courier New")
    wb.save(sys.argv[1] + "/" + name + ".xlsx")
)PY",
                        {d.string()}),
              0);
    const std::string a = (d / "one.xlsx").string(), b = (d / "two.xlsx").string();
    // A font name is quoted, so that one with a space reads as one name.
    const Result text = diff({"--criteria", "font", a, b});
    // Only B1 is listed: A1 differs in its value, which is not among the criteria here.
    EXPECT_EQ(text.out,
              "[Data, 2024] B1：フォント \"Calibri\" → \"Courier New\"\n"
              "相違が1件あります（1組のシートを比較）。\n");
    // No criteria are given for these two, and the script unpacks exactly one difference from each
    // report. It would fail if the font of B1 were reported by default.
    const Result json = diff({"--format", "json", a, b});
    const Result csv = diff({"--format", "csv", a, b});
    ASSERT_EQ(json.exitCode, 1) << json.err;
    std::ofstream(d / "out.json") << json.out;
    std::ofstream(d / "out.csv") << csv.out;
    // The CSV is opened with newline="" so that Python leaves the line break inside the quoted
    // value as it was written.
    EXPECT_EQ(runPython(R"PY(
import csv, json, sys
want = ['say "hi", C:\\dir\nline 1', 'say "hi", C:\\dir\nline 2']
(x,) = json.load(open(sys.argv[1], encoding="utf-8"))["pairs"][0]["differences"]
assert [x["1"]["value"], x["2"]["value"]] == want, x
(r,) = list(csv.DictReader(open(sys.argv[2], encoding="utf-8", newline="")))
assert [r["value1"], r["value2"]] == want and r["sheet1"] == "Data, 2024" and r["what"] == "value", r
)PY",
                        {(d / "out.json").string(), (d / "out.csv").string()}),
              0);
}

// The sets of keys are compared whole, so a key added to the report or dropped from it fails here
// as surely as a wrong value.
TEST(DiffCommand, JsonFollowsTheSchemaAndNamesTheCellsTheComparisonPaints) {
    ASSERT_FALSE(dir().empty());
    const Result json = diff({"--format", "json", "--criteria", "value,bold", one(), two()});
    ASSERT_EQ(json.exitCode, 1);
    const std::string jsonPath = (dir() / "report.json").string();
    std::ofstream(jsonPath) << json.out;
    // The cells the engine paints for the pair, as soronea-dump --compare prints them.
    const Result dump = run(std::string(SORONEA_DUMP_EXE) + " --compare " + quoted(one()) + " " + quoted(two()) +
                            " 1 1 --criteria text,bold");
    // The dump tool exits with 0 although the sheets differ, unlike soronea-diff, which gave 1 for
    // the same pair.
    ASSERT_EQ(dump.exitCode, 0);
    const std::string dumpPath = (dir() / "dump.txt").string();
    std::ofstream(dumpPath) << dump.out;
    // The script turns each cell name into row and column, C2 into (2, 3), and compares the list
    // in order with the dump's painted lines for workbook 1. A cell reported but not painted, or
    // painted but not reported, fails, and so does another order. Both sides have the same count,
    // as without alignment a difference stands at one place in both sheets.
    EXPECT_EQ(runPython(R"PY(
import json, re, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert set(d) == {"soronea", "files", "criteria", "align", "pairs", "only_in_1", "only_in_2", "differences"}, d
assert d["soronea"] == 1 and len(d["files"]) == 2 and d["criteria"] == ["value", "bold"] and d["align"] is False
assert d["only_in_1"] == ["Only1"] and d["only_in_2"] == ["Only2"]
(pair,) = d["pairs"]
assert set(pair) == {"sheet1", "sheet2", "index1", "index2", "differences", "cells_painted"}, pair
assert (pair["sheet1"], pair["sheet2"], pair["index1"], pair["index2"]) == ("Data", "Data", 1, 1)
assert d["differences"] == len(pair["differences"])
def col(letters):
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n
cells = []
for x in pair["differences"]:
    assert x["kind"] == "cell" and set(x) == {"kind", "cell1", "cell2", "what", "1", "2"}, x
    assert set(x["1"]) == set(x["2"]) == {"value", "bold"} and x["what"] and set(x["what"]) <= {"value", "bold"}
    for crit in x["what"]:
        assert x["1"][crit] != x["2"][crit], x
    m = re.fullmatch(r"([A-Z]+)(\d+)", x["cell1"])
    cells.append((int(m.group(2)), col(m.group(1))))
painted = [tuple(map(int, l.split("\t")[3:5])) for l in open(sys.argv[2]) if l.startswith("painted\t1\t")]
assert cells == painted, (cells, painted)
assert pair["cells_painted"] == [len(painted), len(painted)]
)PY",
                        {jsonPath, dumpPath}),
              0);
}

// Whether text holds a byte a terminal would obey: a control character other than the line
// breaks that end its lines and the tabs that part the dump's fields, DEL, or a C1 control.
bool obeyed(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, a byte from 0x80 up is negative and would pass for one below 0x20.
        // Without the cast, the first byte of a Japanese character would count as a control
        // character.
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return true;
        // In UTF-8 the C1 controls U+0080 to U+009F are C2 followed by 80 to 9F. C2 A0 is the
        // no-break space and is let through. The length is checked first, so a C2 at the very end
        // is not read past.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
    }
    return false;
}

// The same cells go through the text report, --textconv, the dump, JSON and CSV. The forms meant
// for people have to show escapes, and the two data forms have to give back the exact text.
TEST(DiffCommand, ControlCharactersInCellsAreShownEscapedNeverObeyed) {
    ASSERT_FALSE(dir().empty());
    // A cell that would retitle and clear the terminal of whoever runs git diff, a C1 CSI, a
    // BEL, a DEL and the characters that keep their short forms.
    const fs::path one = dir() / "escapes1.csv", two = dir() / "escapes2.csv";
    // The literal is split after \x9b because a hex escape takes in as many hex digits as follow
    // it, and the 31 would become part of it.
    std::ofstream(one, std::ios::binary) << "\x1b]0;title\x07\x1b[2J,plain\n"
                                         << "csi \xc2\x9b" "31m red,\"tab\there\nline\"\n"
                                         << "del\x7f,back\\slash \xe6\x97\xa5\n";
    // Differs from the first file in each of its six cells, so each of them is reported with its
    // old value.
    std::ofstream(two, std::ios::binary) << "x,plain2\ny,z\nw,v\n";
    struct Expected {
        const char* cell;
        const char* shown;  // as the text forms print it
        const char* raw;    // as JSON and CSV carry it
    };
    // The backslash in B3 is shown doubled. Otherwise a cell that really holds a backslash and an
    // n could not be told from one that holds a line break.
    const std::vector<Expected> cells = {
        {"A1", R"(\x1b]0;title\x07\x1b[2J)", "\x1b]0;title\x07\x1b[2J"},
        {"A2", R"(csi \u009b31m red)", "csi \xc2\x9b" "31m red"},
        {"B2", R"(tab\there\nline)", "tab\there\nline"},
        {"A3", R"(del\x7f)", "del\x7f"},
        {"B3", "back\\\\slash \xe6\x97\xa5", "back\\slash \xe6\x97\xa5"},
    };

    // The sheets are named escapes1 and escapes2 after their files and would not pair by name, so
    // they are paired by number.
    const Result text = diff({"--sheets", "1:1", one.string(), two.string()});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_FALSE(obeyed(text.out)) << text.out;
    for (const Expected& e : cells)
        EXPECT_NE(text.out.find(std::string("] ") + e.cell + "：テキスト \"" + e.shown + "\" → "), std::string::npos)
            << e.cell << "\n" << text.out;

    // A CSV's sheet is named after its file, which may hold a control character as well.
    const fs::path bell = dir() / "bell\x07.csv";
    fs::copy_file(two, bell, fs::copy_options::overwrite_existing);
    // Without --sheets the names do not match, which brings the sheet's name into the line for a
    // sheet only in file 2. The next run pairs the same sheets by number and so brings it into the
    // heading of a cell.
    const Result names = diff({one.string(), bell.string()});
    EXPECT_FALSE(obeyed(names.out)) << names.out;
    EXPECT_NE(names.out.find("シート「bell\\x07」はファイル2だけにあります。\n"), std::string::npos) << names.out;
    const Result paired = diff({"--sheets", "1:1", one.string(), bell.string()});
    EXPECT_NE(paired.out.find("[escapes1 ↔ bell\\x07] A1："), std::string::npos) << paired.out;

    const Result conv = diff({"--textconv", one.string()});
    EXPECT_EQ(conv.exitCode, 0) << conv.err;
    EXPECT_FALSE(obeyed(conv.out)) << conv.out;
    for (const Expected& e : cells)
        EXPECT_NE(conv.out.find(std::string("\n") + e.cell + ": \"" + e.shown + "\" ("), std::string::npos)
            << e.cell << "\n" << conv.out;

    // The dump parts its fields by tabs, which obeyed() lets through. Finding the escaped text
    // between two of them shows that it fills the whole field.
    const Result dumped = run(std::string(SORONEA_DUMP_EXE) + " " + quoted(one.string()));
    EXPECT_EQ(dumped.exitCode, 0) << dumped.err;
    EXPECT_FALSE(obeyed(dumped.out)) << dumped.out;
    EXPECT_NE(dumped.out.find("\ttext\t" + std::string(cells[0].shown) + "\t"), std::string::npos) << dumped.out;

    // JSON escapes every control character and still carries the text exactly; CSV is data
    // for another program and carries it as it is.
    const Result json = diff({"--format", "json", "--sheets", "1:1", one.string(), two.string()});
    EXPECT_FALSE(obeyed(json.out)) << json.out;
    // Not checked with obeyed(), because the raw characters are wanted here; the script below
    // compares them.
    const Result csv = diff({"--format", "csv", "--sheets", "1:1", one.string(), two.string()});
    const std::string jsonPath = (dir() / "escapes.json").string(), csvPath = (dir() / "escapes.csv.out").string();
    std::ofstream(jsonPath, std::ios::binary) << json.out;
    std::ofstream(csvPath, std::ios::binary) << csv.out;
    std::string expected;
    // Cell and text alternate, each ended by a NUL, a byte none of these texts holds, while line
    // breaks and tabs do occur in them. The NUL is added as a char, since a string literal would
    // end at it. The script drops the empty piece after the last one.
    for (const Expected& e : cells) expected += std::string(e.cell) + '\0' + e.raw + '\0';
    EXPECT_EQ(runPython(R"PY(
import csv, json, sys
want = sys.stdin.buffer.read().decode("utf-8").split("\0")[:-1]
want = dict(zip(want[0::2], want[1::2]))
d = json.load(open(sys.argv[1], encoding="utf-8"))
got = {x["cell1"]: x["1"]["value"] for x in d["pairs"][0]["differences"]}
assert all(got[k] == v for k, v in want.items()), (got, want)
rows = list(csv.DictReader(open(sys.argv[2], encoding="utf-8", newline="")))
got = {r["cell1"]: r["value1"] for r in rows}
assert all(got[k] == v for k, v in want.items()), (got, want)
)PY",
                        {jsonPath, csvPath}, expected),
              0);
}

// A file name on Linux is a string of bytes and need not be UTF-8, but JSON has to be. Each case
// copies one.xlsx under an odd name and looks at the name both in the raw output and after
// decoding.
TEST(DiffCommand, JsonIsValidWhateverBytesAFileNameHolds) {
    ASSERT_FALSE(dir().empty());
    // Each byte that belongs to no well-formed UTF-8 sequence stands for itself as U+FFFD.
    struct Case {
        const char* name;
        const char* written;  // as JSON text, escapes included
    };
    // The replacement goes byte by byte: the two bytes of the sequence cut short give two U+FFFD,
    // and the three of the surrogate give three. The last name is well formed and has to come
    // through unescaped.
    const std::vector<Case> cases = {
        {"bad\xff\xfe.xlsx", R"(bad\ufffd\ufffd.xlsx)"},
        {"cut\xe6\x97.xlsx", R"(cut\ufffd\ufffd.xlsx)"},                 // a sequence cut short
        {"long\xc0\xaf.xlsx", R"(long\ufffd\ufffd.xlsx)"},               // an overlong slash
        {"half\xed\xa0\x80.xlsx", R"(half\ufffd\ufffd\ufffd.xlsx)"},     // a surrogate
        {"\xe6\x97\xa5\xe6\x9c\xac.xlsx", "\xe6\x97\xa5\xe6\x9c\xac.xlsx"},  // UTF-8 as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const fs::path odd = dir() / c.name;
        fs::copy_file(one(), odd, fs::copy_options::overwrite_existing);
        const Result json = diff({"--format", "json", odd.string(), two()});
        EXPECT_EQ(json.exitCode, 1) << json.err;
        // Compared as raw text, so the path is joined with the escaped spelling, not with the
        // bytes the file is really named by.
        EXPECT_NE(json.out.find("\"files\": [\"" + (dir() / c.written).string() + "\", "), std::string::npos)
            << json.out;
        const std::string jsonPath = (dir() / "odd-name.json").string();
        std::ofstream(jsonPath, std::ios::binary) << json.out;
        // Strict UTF-8, strict JSON, and no lone surrogate left to trip another reader.
        EXPECT_EQ(runPython(R"PY(
import json, sys
d = json.loads(open(sys.argv[1], "rb").read().decode("utf-8"))
name = d["files"][0]
name.encode("utf-8")
assert name.endswith("/" + json.loads('"' + sys.argv[2] + '"')), name
assert d["pairs"][0]["sheet1"] == "Data" and d["differences"] > 0, d
)PY",
                            {jsonPath, c.written}),
                  0);
        // The directory is shared with the other tests, so the oddly named copy does not stay in
        // it.
        fs::remove(odd);
    }
}

TEST(DiffCommand, PaintedCopiesCarryTheFillsOnExactlyTheDifferingCells) {
    ASSERT_FALSE(dir().empty());
    const fs::path out = dir() / "painted";
    const Result r = diff({"--criteria", "value,bold", "--color", "00FF00", "--paint", out.string(), one(), two()});
    ASSERT_EQ(r.exitCode, 1) << r.err;
    // The list of filled cells is compared whole, so a fill beyond B3 and C2 fails as much as a
    // missing one. The values are then checked against the originals, as painting may change the
    // look only.
    EXPECT_EQ(runPython(R"PY(
import sys
import openpyxl
out, one, two = sys.argv[1:]
for copy, original in ((out + "/1_one.xlsx", one), (out + "/2_two.xlsx", two)):
    c, o = openpyxl.load_workbook(copy), openpyxl.load_workbook(original)
    ws, wo = c["Data"], o["Data"]
    filled = sorted(x.coordinate for row in ws.iter_rows() for x in row if x.fill.fill_type == "solid")
    assert filled == ["B3", "C2"], (copy, filled)
    assert ws["B3"].fill.fgColor.rgb.endswith("00FF00"), ws["B3"].fill.fgColor.rgb
    for row in wo.iter_rows():
        for x in row:
            assert ws[x.coordinate].value == x.value, (copy, x.coordinate)
)PY",
                        {out.string(), one(), two()}),
              0);
    // An input file is never written over.
    const Result over = diff({"--paint", dir().string(), one(), (dir() / "1_one.xlsx").string()});
    EXPECT_EQ(over.exitCode, 2);
}

TEST(DiffCommand, TheColourGivenIsTheFillOfThePaintedCopies) {
    ASSERT_FALSE(dir().empty());
    struct Case {
        const char* name;
        std::string ext, color, rgb;  // the inputs' extension, --color, the fill read back
    };
    // A colour whose red and blue differ shows which byte is which.
    const Case cases[] = {
        {"xlsx, red", ".xlsx", "FF0000", "FF0000"},
        {"xlsx, by name", ".xlsx", "blue", "0000FF"},
        {"xls, three bytes", ".xls", "123456", "123456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory for each case, since the copies have the same names in all three and one
        // case could otherwise read those of another.
        const fs::path out = scratchDir();
        const Result r = diff({"--color", c.color, "--paint", out.string(), (dir() / ("one" + c.ext)).string(),
                               (dir() / ("two" + c.ext)).string()});
        ASSERT_EQ(r.exitCode, 1) << r.err;
        // A copy of an .xls goes through the model and is saved as .xlsx.
        EXPECT_EQ(runPython(R"PY(
import sys
import openpyxl
out, rgb = sys.argv[1:]
for copy in ("1_one.xlsx", "2_two.xlsx"):
    cell = openpyxl.load_workbook(out + "/" + copy)["Data"]["B3"]
    assert cell.fill.fill_type == "solid", (copy, cell.fill)
    assert cell.fill.fgColor.rgb[-6:] == rgb, (copy, cell.fill.fgColor.rgb)
)PY",
                            {out.string(), c.rgb}),
                  0);
    }
}

TEST(DiffCommand, GitShowsTheDifferencesOfTwoCommittedVersions) {
    ASSERT_FALSE(dir().empty());
    // A repository of its own each time, the test repeated in one process included.
    const fs::path repo = soronea::test::scratchDir() / "repo";
    fs::create_directories(repo);
    const std::string exe = SORONEA_DIFF_EXE;
    // The name and address for the commits are given on the command line, so the test does not
    // depend on a git identity set up on the machine.
    const std::string git = "git -C " + quoted(repo.string()) + " -c user.name=t -c user.email=t@example.com ";
    ASSERT_EQ(run(git + "init -q").exitCode, 0);
    // Only ties .xlsx files to a driver called soronea. What the driver runs is set with -c on
    // each call below, so one repository serves both ways of hooking in.
    std::ofstream(repo / ".gitattributes") << "*.xlsx diff=soronea\n";
    fs::copy_file(one(), repo / "book.xlsx");
    ASSERT_EQ(run(git + "add . && " + git + "commit -qm one").exitCode, 0);
    // The second version replaces the file of the first, which copy_file refuses unless told to
    // overwrite.
    fs::copy_file(two(), repo / "book.xlsx", fs::copy_options::overwrite_existing);
    ASSERT_EQ(run(git + "commit -qam two").exitCode, 0);

    // Program and option are quoted as one word, so git takes both as the command and adds its own
    // arguments. The run has to end with 0 although the books differ, because git takes another
    // code from an external diff for a failure and stops.
    const Result external = run(git + "-c diff.soronea.command=" + quoted(exe + " --git") + " diff HEAD~1 HEAD");
    EXPECT_EQ(external.exitCode, 0) << external.err;
    EXPECT_NE(external.out.find("soronea-diff book.xlsx\n[Data] B3：テキスト \"2\" → \"3\"\n"), std::string::npos)
        << external.out;

    // Here git converts each version to text and compares the lines itself, so the change shows as
    // a removed and an added line for B3.
    const Result textconv = run(git + "-c diff.soronea.textconv=" + quoted(exe + " --textconv") + " diff HEAD~1 HEAD");
    EXPECT_EQ(textconv.exitCode, 0) << textconv.err;
    EXPECT_NE(textconv.out.find("-B3: \"2\" (Calibri 11)\n"), std::string::npos) << textconv.out;
    EXPECT_NE(textconv.out.find("+B3: \"3\" (Calibri 11)\n"), std::string::npos)
        << textconv.out;

    // The -y answers the question difftool asks before each file, which could not be answered with
    // an empty standard input. The program is called here with just the two files, as in a run by
    // hand.
    const Result tool = run(git + "difftool -y -x " + quoted(exe) + " HEAD~1 HEAD");
    EXPECT_NE(tool.out.find("[Data] B3：テキスト \"2\" → \"3\"\n"), std::string::npos) << tool.out << tool.err;
}

}  // namespace
