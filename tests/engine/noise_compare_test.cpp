// What a comparison does not count, on pairs written by openpyxl and by Python's csv module:
// each option on and off gives exactly the cells expected, in the positional and the aligned
// comparison, and a pair that still differs is told with the files' own texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "engine/compare_sheets.h"
#include "excel/application.h"
#include "excel/cell_reference.h"
#include "tests/engine/compare_support.h"
#include "tests/support/corpus.h"
#include "tests/support/dump_tool.h"

using namespace soronea;
using namespace soronea::test;
namespace fs = std::filesystem;

namespace {

// Sheet S: one noise per row in column A (texts) and B (numbers), cells that always differ
// in C (headed 備考), D and E, and F:I alike on both sides; A2 is bold in book 2; sheet メモ
// differs in A1; book 1 hides row 8 and column D. Book "aligned2" is book 2 with a row
// inserted above row 3, for the aligned comparison. The CSV pair holds the text noises alone.
constexpr const char* kScript = R"PY(
import csv, sys
from openpyxl import Workbook
from openpyxl.styles import Font
out = sys.argv[1]
one = [("名前", "金額", "備考", "メモ", "E"),
       ("ABC", 1.004, "x", None, "r"),
       (" 東京", 1e9, None, None, "t"),
       ("東 京", 2.0),
       ("ＡＢＣ１２３", None, None, "p"),
       ("ｶﾞｷﾞ",),
       ("ひらがな",),
       ("同じ",),
       ("ＡＢＣ",)]
two = [("名前", "金額", "備考", "メモ", "E"),
       ("abc", 1.0, "y", None, "s"),
       ("東京", 1e9 + 0.5, None, None, "t"),
       ("東京", 2.1),
       ("ABC123", None, None, "q"),
       ("ガギ",),
       ("ヒラガナ",),
       ("違う",),
       ("abc",)]
def book(rows, name, inserted=False):
    wb = Workbook()
    ws = wb.active
    ws.title = "S"
    for i, r in enumerate(rows):
        if inserted and i == 2:
            ws.append(("挿入", 5, None, None, None, "ins", "ins", "ins", "ins"))
        # Columns alike on both sides, so that the aligned comparison pairs edited rows.
        ws.append(tuple(r) + (None,) * (5 - len(r)) + tuple("%s%d" % (k, i) for k in "fghi"))
    if name != "noise1":
        ws["A2"].font = Font(bold=True)
    else:
        ws.row_dimensions[8].hidden = True
        ws.column_dimensions["D"].hidden = True
    memo = wb.create_sheet("メモ")
    memo["A1"] = "a" if name == "noise1" else "b"
    wb.save(out + "/" + name + ".xlsx")
book(one, "noise1")
book(two, "noise2")
book(two, "aligned2", inserted=True)
for name, rows in (("text1", one), ("text2", two)):
    with open(out + "/" + name + ".csv", "w", newline="", encoding="utf-8") as f:
        csv.writer(f).writerows([r[:1] for r in rows])
)PY";

// The script runs once, on the first call, and later calls share its folder. When Python fails the
// path is empty, so each test asserts on it first: file() would otherwise name books relative to
// the working directory.
const fs::path& dir() {
    static const fs::path d = [] {
        const fs::path p = scratchDir();
        return runPython(kScript, {p.string()}) == 0 ? p : fs::path();
    }();
    return d;
}

std::string file(const std::string& name) { return (dir() / name).string(); }

// The cells painted in workbook 1, "S!A2"-style, sheet by sheet as paired by position.
std::set<std::string> painted(const std::string& name1, const std::string& name2,
                              const engine::ComparisonSettings& settings) {
    auto app = excel::Application::Create();
    excel::Workbook& a = app->Workbooks().Open(file(name1));
    excel::Workbook& b = app->Workbooks().Open(file(name2));
    std::set<std::string> cells;
    // Sheets count from 1, and sheet n of one book meets sheet n of the other, so the second book
    // needs at least as many sheets as the first.
    for (int n = 1; n <= a.Sheets().Count(); ++n) {
        // A fresh log for each pair: its cells are named below with the sheet of this n, and cells
        // kept from an earlier pair would get the wrong name.
        PaintLog log;
        engine::NoProgress quiet;
        engine::CompareSheets(a, b, n, n, settings, quiet, &log);
        // The log holds the paintings of both books. Those of book 2 are dropped here, so a row
        // that only book 2 has leaves no trace in the result.
        for (const Painting& p : log.cells())
            if (p.workbook == 1)
                cells.insert(a.Sheets().Item(n).Name() + "!" + excel::cellReference(p.row, p.col));
    }
    return cells;
}

// The set comes in by value, so kAllDiffer stays whole for the next case. Erasing a cell that is
// not in the set does nothing.
std::set<std::string> without(std::set<std::string> all, const std::set<std::string>& gone) {
    for (const std::string& g : gone) all.erase(g);
    return all;
}

using Change = std::function<void(engine::NoiseOptions&)>;

struct Case {
    // More than a label: the CSV test picks its cases by words in this name, so renaming a case
    // can add it there or drop it.
    const char* name;
    Change change;
    std::set<std::string> notPainted;  // of the cells painted with every option off
};

// By value, with no option set: every text in A2:A9 differs, the numbers in B2:B4, and single
// cells in C2, D5 and E2. E3 holds "t" on both sides and so is not here.
const std::set<std::string> kAllDiffer = {"S!A2", "S!A3", "S!A4", "S!A5", "S!A6", "S!A7", "S!A8", "S!A9", "S!B2",
                                          "S!B3", "S!B4", "S!C2", "S!D5", "S!E2", "メモ!A1"};

// The differences are sized so that an option reaches its own cells alone. B2 differs by 0.004,
// within 0.005, while B4 differs by 0.1 and B3 by 0.5. A relative 1e-9 of 1e9 allows 1, enough for
// B3 but far too little for B2. The space in A3 leads the text; the one in A4 stands inside it, so
// only the rule for every space removes it. Book 1 hides row 8 and column D, which takes out A8
// and D5. Ranges that match nothing must leave the whole set painted.
const Case kCases[] = {
    {"nothing", [](engine::NoiseOptions&) {}, {}},
    {"tolerance", [](engine::NoiseOptions& o) { o.tolerance = 0.005; }, {"S!B2"}},
    {"relative tolerance", [](engine::NoiseOptions& o) { o.relativeTolerance = 1e-9; }, {"S!B3"}},
    {"case", [](engine::NoiseOptions& o) { o.ignoreCase = true; }, {"S!A2"}},
    {"spaces at the ends", [](engine::NoiseOptions& o) { o.ignoreSpace = engine::SpaceRule::Ends; }, {"S!A3"}},
    {"every space", [](engine::NoiseOptions& o) { o.ignoreSpace = engine::SpaceRule::All; }, {"S!A3", "S!A4"}},
    {"width", [](engine::NoiseOptions& o) { o.ignoreWidth = true; }, {"S!A5", "S!A6"}},
    {"kana", [](engine::NoiseOptions& o) { o.ignoreKana = true; }, {"S!A7"}},
    {"width and case",
     [](engine::NoiseOptions& o) {
         // A9 needs both options: "ＡＢＣ" against "abc" still differs in case once the width is
         // folded, and in width once the case is. No case with only one of them lists it.
         o.ignoreWidth = true;
         o.ignoreCase = true;
     },
     {"S!A2", "S!A5", "S!A6", "S!A9"}},
    {"a column by header, one by letter, a cell", [](engine::NoiseOptions& o) { o.ignoredCells = "備考,S!D:D,S!E2"; },
     {"S!C2", "S!D5", "S!E2"}},
    {"a sheet", [](engine::NoiseOptions& o) { o.ignoredCells = "メモ"; }, {"メモ!A1"}},
    {"hidden in book 1", [](engine::NoiseOptions& o) { o.ignoreHidden = true; }, {"S!A8", "S!D5"}},
    {"a range of another sheet", [](engine::NoiseOptions& o) { o.ignoredCells = "メモ!A1:C10"; }, {"メモ!A1"}},
    {"a sheet no side has", [](engine::NoiseOptions& o) { o.ignoredCells = "Other!A1:Z99"; }, {}},
    {"a header only sheet 2 has... or none", [](engine::NoiseOptions& o) { o.ignoredCells = "見出しなし"; }, {}},
};

}  // namespace

TEST(NoiseCompare, EachOptionLeavesOutExactlyItsCells) {
    ASSERT_FALSE(dir().empty());
    for (const Case& c : kCases) {
        // New settings for each case, since a change only sets its own options and would otherwise
        // add to those of the case before.
        engine::ComparisonSettings s;
        c.change(s.noise);
        EXPECT_EQ(painted("noise1.xlsx", "noise2.xlsx", s), without(kAllDiffer, c.notPainted)) << c.name;
    }
    engine::ComparisonSettings every;
    // The values go in by position, so their order must follow the members of NoiseOptions; two
    // bools swapped would still compile.
    every.noise = {0.005, 1e-9, true, engine::SpaceRule::All, true, true, "備考,S!D:D,S!E2,メモ", true};
    // 2 against 2.1 is beyond both tolerances. The words in A8 differ however they are folded, and
    // only the hidden row keeps that cell out.
    EXPECT_EQ(painted("noise1.xlsx", "noise2.xlsx", every), (std::set<std::string>{"S!B4"}));
}

TEST(NoiseCompare, TheAlignedComparisonLeavesOutTheSameCellsAtEachSidesPlace) {
    ASSERT_FALSE(dir().empty());
    engine::ComparisonSettings s;
    s.alignRowsAndColumns = true;
    // The last value, for hidden lines, is now false, so A8 in book 1's hidden row 8 counts again.
    // D5 stays out all the same, through S!D:D.
    s.noise = {0.005, 1e-9, true, engine::SpaceRule::All, true, true, "備考,S!D:D,S!E2,メモ", false};
    // The inserted row is painted on side 2 only; of the rest only the true differences stay.
    EXPECT_EQ(painted("noise1.xlsx", "aligned2.xlsx", s), (std::set<std::string>{"S!A8", "S!B4"}));
    // The inserted row itself lies in an ignored range: it is not told at all.
    auto app = excel::Application::Create();
    excel::Workbook& a = app->Workbooks().Open(file("noise1.xlsx"));
    excel::Workbook& b = app->Workbooks().Open(file("aligned2.xlsx"));
    engine::PairResult result;
    engine::NoProgress quiet;
    // Only the ignored ranges are replaced; the other noise options stay. Row 3 is where the
    // inserted row stands in book 2. Columns C to E and メモ are no longer ignored, so cell
    // differences may well be found, and the loop below rejects only whole lines.
    s.noise.ignoredCells = "S!3:3";
    engine::comparePair(a, b, 1, 1, s, quiet, result);
    for (const engine::Found& f : result.found) EXPECT_NE(f.kind, engine::Found::Kind::Line);
}

TEST(NoiseCompare, CsvTextsFoldAsTheWorkbooksDo) {
    ASSERT_FALSE(dir().empty());
    // The CSV files carry the first column alone, and their one sheet is named after the file. A1
    // is the same heading on both sides.
    const std::set<std::string> all = {"text1!A2", "text1!A3", "text1!A4", "text1!A5",
                                       "text1!A6", "text1!A7", "text1!A8", "text1!A9"};
    for (const Case& c : kCases) {
        std::set<std::string> gone;
        // Only column A's cells carry over: "S!A5" loses its first two characters and becomes
        // "text1!A5". A case that only touches numbers, such as the tolerance, thus expects all
        // eight cells painted.
        for (const std::string& cell : c.notPainted)
            if (cell.starts_with("S!A")) gone.insert("text1!" + cell.substr(2));
        // a text file has no sheets, headers to leave out or hidden lines
        const std::string name = c.name;
        // The hidden case, for one, would expect A8 left out, though a CSV file cannot hide a row.
        if (name.find("column") != std::string::npos || name.find("sheet") != std::string::npos ||
            name.find("hidden") != std::string::npos)
            continue;
        engine::ComparisonSettings s;
        c.change(s.noise);
        EXPECT_EQ(painted("text1.csv", "text2.csv", s), without(all, gone)) << c.name;
    }
}

TEST(NoiseCompare, APairThatStillDiffersIsToldWithTheFilesOwnTexts) {
    ASSERT_FALSE(dir().empty());
    // No width or kana option is given, so A5, A6 and A7 stay, and A9 too although case is
    // ignored. B3 stays because 0.5 exceeds 0.005 and no relative tolerance is set.
    const DumpRun r = runDiff({"--ignore-case", "--ignore-space=all", "--tolerance", "0.005", "--ignore", "メモ,S!C:E",
                               file("noise1.xlsx"), file("noise2.xlsx")});
    // The tool exits with 1 when differences are found and, as a later test checks, with 2 when it
    // refuses its arguments.
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out,
              "[S] B3：テキスト \"1000000000\" → \"1000000000.5\"\n"
              "[S] B4：テキスト \"2\" → \"2.1\"\n"
              "[S] A5：テキスト \"ＡＢＣ１２３\" → \"ABC123\"\n"
              "[S] A6：テキスト \"ｶﾞｷﾞ\" → \"ガギ\"\n"
              "[S] A7：テキスト \"ひらがな\" → \"ヒラガナ\"\n"
              "[S] A8：テキスト \"同じ\" → \"違う\"\n"
              "[S] A9：テキスト \"ＡＢＣ\" → \"abc\"\n"
              "相違が7件あります（2組のシートを比較）。\n");
}

TEST(NoiseCompare, SavedSettingsGiveTheRunTheirOptionsAndLaterOptionsChangeThem) {
    ASSERT_FALSE(dir().empty());
    const std::vector<std::string> files = {file("noise1.xlsx"), file("noise2.xlsx")};
    // The files go last, after whatever options a run is given.
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), files.begin(), files.end());
        return runDiff(args);
    };
    // --ignore-space without a value must mean the same as "ends" in the settings file below, or
    // the two outputs would differ at A4.
    const DumpRun byOptions =
        run({"--ignore-case", "--ignore-width", "--ignore-space", "--tolerance=0.005", "--ignore", "メモ"});
    ASSERT_EQ(byOptions.code, 1) << byOptions.err;
    const std::string path = (dir() / "settings.json").string();
    {
        // The stream closes at the end of this block, so the file is fully written before the tool
        // reads it.
        std::ofstream out(path);
        out << "{\n  \"soronea_settings\": 1,\n  \"ignore_case\": true,\n  \"ignore_width\": true,\n"
               "  \"ignore_space\": \"ends\",\n  \"tolerance\": 0.005,\n  \"ignore\": \"メモ\"\n}\n";
    }
    EXPECT_EQ(run({"--settings", path}).out, byOptions.out);
    // Options before the file are replaced by it; those after change what it gave.
    EXPECT_EQ(run({"--ignore-kana", "--settings", path}).out, byOptions.out);
    // The file gave "ends", under which A4 is still listed; "all" given after it removes A4, and
    // the kana option removes A7. A8 must remain, which shows that the run did compare and list.
    const DumpRun more = run({"--settings=" + path, "--ignore-kana", "--ignore-space=all"});
    EXPECT_EQ(more.out.find("A7"), std::string::npos) << more.out;
    EXPECT_EQ(more.out.find("A4"), std::string::npos) << more.out;
    EXPECT_NE(more.out.find("A8"), std::string::npos) << more.out;
}

TEST(NoiseCompare, WrongOptionsAndSettingsFilesAreRefusedSayingWhy) {
    ASSERT_FALSE(dir().empty());
    const std::string bad = (dir() / "bad.json").string();
    {
        std::ofstream out(bad);
        // The range is wrong because rows start at 1. It stands on the third line of the file, the
        // line the expected message names.
        out << "{\n  \"soronea_settings\": 1,\n  \"ignore\": \"S!A1:B0\"\n}\n";
    }
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--tolerance", "-1"}, "--tolerance には 0 以上の数を指定します：-1。"},
        {{"--tolerance", "x"}, "--tolerance には 0 以上の数を指定します：x。"},
        {{"--relative-tolerance=2"}, "--relative-tolerance には 0 から 1 の数を指定します：2。"},
        {{"--ignore-space=both"}, "--ignore-space の値は ends か all です：both。"},
        {{"--ignore", "S!A1:"}, "比較しない範囲「S!A1:」のセル範囲が正しくありません。"},
        {{"--ignore", "A1,,B2"}, "比較しない範囲に空の項目があります。"},
        {{"--settings", bad}, "設定ファイル「" + bad + "」の3行目：比較しない範囲「S!A1:B0」のセル範囲が正しくありません。"},
        {{"--settings"}, "--settings には値が必要です。"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // Only the bare --settings goes without the files: with them, the first file name would be
        // taken as its value and the missing value would not be reported.
        if (c.args.size() > 1 || c.args[0].find('=') != std::string::npos)
            args.insert(args.end(), {file("noise1.xlsx"), file("noise2.xlsx")});
        const DumpRun r = runDiff(args);
        EXPECT_EQ(r.code, 2) << c.error;
        EXPECT_EQ(r.out, "");
        // The message is searched for within the error output, which may hold more text; the
        // standard output must be empty.
        EXPECT_NE(r.err.find("soronea-diff: " + c.error), std::string::npos) << r.err;
    }
}

TEST(NoiseCompare, APairAlikeOnceFoldedListsOnlyTheOtherCriteria) {
    ASSERT_FALSE(dir().empty());
    // The ranges leave only A1 and A2 of sheet S. A1 is alike, and A2's "ABC" and "abc" are equal
    // once case is ignored, so its bold is the one difference left.
    const DumpRun r = runDiff({"--criteria", "value,bold", "--ignore-case", "--ignore", "S!A3:XFD1048576,S!B:XFD,メモ",
                               file("noise1.xlsx"), file("noise2.xlsx")});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, "[S] A2：太さ 標準 → 太字\n相違が1件あります（2組のシートを比較）。\n");
    const DumpRun json = runDiff({"--format", "json", "--criteria", "value,bold", "--ignore-case", "--ignore",
                                  "S!A3:XFD1048576,S!B:XFD,メモ", file("noise1.xlsx"), file("noise2.xlsx")});
    // The value is no longer named as a difference, yet it is still given as book 1 writes it,
    // "ABC" and not a folded form.
    EXPECT_NE(json.out.find("\"what\": [\"bold\"], \"1\": {\"value\": \"ABC\", \"bold\": \"False\"}"), std::string::npos)
        << json.out;
}
