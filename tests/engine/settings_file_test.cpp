// The saved settings: a file read back gives the same settings, every field and criterion
// included; a file with an unknown key, a wrong type or a bad range is refused whole with
// its line and what is wrong.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/criteria_table.h"
#include "engine/left_out_cells.h"
#include "engine/settings_file.h"
#include "tests/support/corpus.h"

using namespace soronea::engine;
namespace fs = std::filesystem;

namespace {

// Flips criteria through the member pointers in kCriteria, so a criterion added to that table is
// covered here without an edit. Flipping rather than setting true matters for one that starts
// true: a reader that dropped it would restore the start value and fail the comparison.
ComparisonSettings everyFieldChanged() {
    ComparisonSettings s;
    for (const Criterion& c : kCriteria) s.*(c.setting) = !(s.*(c.setting));
    // Three different bytes, so a writer and reader that disagree on channel order would show.
    s.gHighlightColor = 0x123456;
    s.alignRowsAndColumns = true;
    // The quotes around B have to be escaped in the JSON string and unescaped on the way back.
    s.keyColumns = "社員番号,\"B\"";
    s.pairSheetsByName = true;
    // Filled by position, so reordering the members of the noise options changes what this line
    // sets. Neither 0.005 nor 1e-9 is exact in binary, so the equality check holds only if the
    // numbers are written with enough digits to restore the same double.
    s.noise = {0.005, 1e-9, true, SpaceRule::All, true, true, "Sheet1!A1:C10,'売上, 前期'!D:D,メモ", true};
    return s;
}

// Binary mode keeps the line breaks as given, which the line numbers in refusals depend on. The
// temporary stream is destroyed at the end of its statement, so the text is flushed and closed
// before the path is returned for reading.
std::string write(const std::string& name, const std::string& text) {
    const fs::path p = soronea::test::scratchDir() / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

}  // namespace

TEST(SettingsFile, ASavedFileReadsBackAsTheSameSettings) {
    const ComparisonSettings changed = everyFieldChanged();
    ComparisonSettings defaults;
    defaults.resetToDefaults();
    for (const ComparisonSettings& s : {changed, defaults}) {
        // Fresh for each pass, so a failure message can't carry text from the settings tried
        // before.
        SettingsRefusal refusal;
        const auto back = settingsFromJson(settingsJson(s), refusal);
        ASSERT_TRUE(back) << refusal.text();
        EXPECT_EQ(*back, s);
    }
    // Every criterion of the table is saved by its id, whatever its place.
    const std::string json = settingsJson(changed);
    for (const Criterion& c : kCriteria) {
        // Builds the quoted id, a colon and one space, such as "bold": for the bold criterion. The
        // search therefore also depends on the spacing settingsJson writes.
        std::string key(1, '"');
        key.append(c.key).append("\": ");
        EXPECT_NE(json.find(key), std::string::npos);
    }

    const fs::path dir = soronea::test::scratchDir();
    const std::string path = (dir / "設定.json").string();
    ASSERT_EQ(saveSettingsFile(path, changed), "");
    std::string error;
    const auto loaded = loadSettingsFile(path, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(*loaded, changed);
}

TEST(SettingsFile, WhatAFileLeavesOutKeepsItsStartValue) {
    SettingsRefusal refusal;
    const auto s = settingsFromJson("\xEF\xBB\xBF{\"soronea_settings\": 1, \"ignore_case\": true}", refusal);
    // A byte order mark is for the file reader to drop; the text itself must be JSON.
    EXPECT_FALSE(s);
    const auto t = settingsFromJson("{\"soronea_settings\": 1, \"ignore_case\": true,\n \"criteria\": {\"bold\": true}}",
                                    refusal);
    ASSERT_TRUE(t) << refusal.text();
    // Starts from the member initialisers, not from resetToDefaults, so the comparison also fails
    // if reading changes a setting the text never mentions.
    ComparisonSettings expected;
    expected.noise.ignoreCase = true;
    expected.gCompareBold = true;
    EXPECT_EQ(*t, expected);
}

TEST(SettingsFile, AWrongFileIsRefusedWithItsLineAndWhatIsWrong) {
    // Lines count from 1, and the message is held without file name or line number, which
    // loadSettingsFile puts in front of it.
    struct Case {
        const char* json;
        std::size_t line;
        const char* what;
    };
    const Case cases[] = {
        {"{\n  \"soronea_settings\": 1,\n  \"ignore_cases\": true\n}", 3, "「ignore_cases」という設定はありません"},
        {"{\n  \"soronea_settings\": 1,\n  \"ignore_case\": \"yes\"\n}", 3, "「ignore_case」には true か false を書きます"},
        {"{\"soronea_settings\": 1,\n\"tolerance\": \"0.5\"}", 2, "「tolerance」には数値を書きます"},
        {"{\"soronea_settings\": 1,\n\"tolerance\": -1}", 2, "「tolerance」の値 -1 は 0 から 1e+300 の範囲にありません"},
        {"{\"soronea_settings\": 1,\n\n\"relative_tolerance\": 2}", 3,
         "「relative_tolerance」の値 2 は 0 から 1 の範囲にありません"},
        {"{\"soronea_settings\": 1,\n\"ignore\": \"Sheet1!A0:B2\"}", 2,
         "比較しない範囲「Sheet1!A0:B2」のセル範囲が正しくありません"},
        {"{\"soronea_settings\": 1,\n\"ignore\": \"XFE:XFE\"}", 2, "比較しない範囲「XFE:XFE」のセル範囲が正しくありません"},
        {"{\"soronea_settings\": 1,\n\"ignore\": \"A1,,B2\"}", 2, "比較しない範囲に空の項目があります"},
        {"{\"soronea_settings\": 1,\n\"ignore\": 5}", 2, "「ignore」には文字列を \"…\" で書きます"},
        {"{\"soronea_settings\": 1,\n\"ignore_space\": \"both\"}", 2,
         "「ignore_space」には \"none\"・\"ends\"・\"all\" のどれかを書きます"},
        {"{\"soronea_settings\": 1,\n\"color\": \"red\"}", 2, "「color」には \"#RRGGBB\" の形で色を書きます"},
        {"{\"soronea_settings\": 1,\n\"criteria\": {\"value\": true,\n \"colour\": true}}", 3,
         "「colour」という比較対象はありません"},
        {"{\"soronea_settings\": 1,\n\"criteria\": {\"value\": 1}}", 2, "比較対象「value」には true か false を書きます"},
        {"{\"soronea_settings\": 1,\n\"criteria\": [\"value\"]}", 2,
         "「criteria」には比較対象ごとの true か false を {…} で書きます"},
        {"{\"soronea_settings\": 1, \"align\": true,\n\"align\": false}", 2, "「align」が2回書かれています"},
        {"{\"soronea_settings\": 2}", 1, "「soronea_settings」には 1 を書きます"},
        {"{\"align\": true}", 1, "「soronea_settings」がありません（Soronea の設定ファイルではありません）"},
        {"[1, 2]", 1, "設定は {…} の中に書きます"},
        {"{\"soronea_settings\": 1,\n\"align\": tru}", 2, "JSON として読めません（値として読めない文字があります）"},
        {"{\"soronea_settings\": 1,\n\"keys\": \"A\"\n", 3, "JSON として読めません（「,」か「}」がありません）"},
        {"{\"soronea_settings\": 1} x", 1, "JSON として読めません（値の後に余分な文字があります）"},
        {"", 1, "JSON として読めません（値がありません）"},
    };
    for (const Case& c : cases) {
        SettingsRefusal refusal;
        EXPECT_FALSE(settingsFromJson(c.json, refusal)) << c.json;
        EXPECT_EQ(refusal.line, c.line) << c.json;
        EXPECT_EQ(refusal.what, c.what) << c.json;
    }
}

TEST(SettingsFile, AFileThatCannotBeReadIsRefusedByName) {
    std::string error;
    EXPECT_FALSE(loadSettingsFile("/nonexistent/設定.json", error));
    EXPECT_EQ(error, "設定ファイル「/nonexistent/設定.json」を開けません。");
    // The wrong value is on the second line, so the message expected below must join path, line
    // and reason.
    const std::string bad = write("bad.json", "{\"soronea_settings\": 1,\n\"align\": 1}");
    EXPECT_FALSE(loadSettingsFile(bad, error));
    EXPECT_EQ(error, "設定ファイル「" + bad + "」の2行目：「align」には true か false を書きます。");
    // A FIFO would block the read until someone wrote to it.
    const std::string fifo = (soronea::test::scratchDir() / "fifo.json").string();
    // Mode 0600 lets the owner read it, so the refusal must come from the kind of file and not
    // from its permissions.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(loadSettingsFile(fifo, error));
    EXPECT_EQ(error, "設定ファイル「" + fifo + "」は通常のファイルではありません。");
    // A save into a folder that does not exist says so and leaves nothing.
    EXPECT_NE(saveSettingsFile("/nonexistent/設定.json", ComparisonSettings{}), "");
}

TEST(LeftOutList, EntriesParseAsSheetsRangesColumnsAndHeaders) {
    using What = LeftOutEntry::What;
    std::string error;
    // Commas separate the entries and spaces around them are dropped. Inside single quotes a comma
    // or exclamation mark belongs to the sheet name, and a doubled quote stands for one.
    const auto list = parseLeftOut(" Sheet1!A1:C10, 売上!D:D ,メモ,'a!b, c'!3:5,S!見出し,$B$2,'It''s'!A1", error);
    ASSERT_TRUE(list) << error;
    ASSERT_EQ(list->size(), 7u);
    // Rows come before columns, counted from 1 with both ends included: A1:C10 is rect(1, 10, 1,
    // 3).
    const auto rect = [](std::uint32_t r1, std::uint32_t r2, std::uint32_t c1, std::uint32_t c2) {
        return soronea::excel::PaintRect{r1, r2, c1, c2, 0};
    };
    EXPECT_EQ((*list)[0], (LeftOutEntry{What::Cells, "Sheet1", "", rect(1, 10, 1, 3)}));
    // A range of columns alone takes in all 1048576 rows; a range of rows alone, as in 3:5 below,
    // takes in all 16384 columns.
    EXPECT_EQ((*list)[1], (LeftOutEntry{What::Cells, "売上", "", rect(1, 1048576, 4, 4)}));
    // A bare word that doesn't read as a range becomes a name, with no sheet set.
    EXPECT_EQ((*list)[2], (LeftOutEntry{What::Name, std::nullopt, "メモ", {}}));
    EXPECT_EQ((*list)[3], (LeftOutEntry{What::Cells, "a!b, c", "", rect(3, 5, 1, 16384)}));
    EXPECT_EQ((*list)[4], (LeftOutEntry{What::Header, "S", "見出し", {}}));
    EXPECT_EQ((*list)[5], (LeftOutEntry{What::Cells, std::nullopt, "", rect(2, 2, 2, 2)}));
    EXPECT_EQ((*list)[6].sheet, "It's");
    // In turn: no end cell, nothing after the sheet, no sheet name, a cell paired with a column,
    // an unclosed quote, row 0, a column past the last and a row past the last.
    for (const char* bad : {"A1:", "S!", "!A1", "A1:B", "'S!A1", "A0", "AAAA1:AAAA2", "1:1048577"})
        EXPECT_FALSE(parseLeftOut(bad, error)) << bad;
    EXPECT_TRUE(parseLeftOut("", error));
}

TEST(LeftOutList, HiddenLinesAndRangesAreCutOutOfARun) {
    soronea::excel::WorkbookData book;
    soronea::excel::Sheet sheet;
    sheet.name = "S";
    sheet.finish();
    NoiseOptions o;
    o.ignoreHidden = true;
    HiddenLines hidden;
    // Pairs of first and last line, both included: rows 3 to 4, then column 2 alone.
    hidden.rows = {{3, 4}};
    hidden.cols = {{2, 2}};
    // The same sheet stands on both sides, but only the first is given hidden lines, so its list
    // gets one rectangle for the rows and one for the column while the other stays empty.
    const LeftOutCells out = leftOutCells(o, book, sheet, book, sheet, hidden, {});
    EXPECT_EQ(out.one.size(), 2u);
    EXPECT_TRUE(out.two.empty());
    // A1:C5 without rows 3-4 and column B: A1:A2, C1:C2, A5, C5.
    std::uint64_t cells = 0;
    // The run is rows 1 to 5, columns 1 to 3, colour 7. How it is split is left open: the checks
    // look at cell count, colour and position, not at the number or order of pieces.
    for (const auto& piece : withoutCells({1, 5, 1, 3, 7}, out.one)) {
        cells += piece.cellCount();
        EXPECT_EQ(piece.color, 7u);
        EXPECT_TRUE(piece.firstCol != 2 && piece.lastCol != 2 && (piece.lastRow < 3 || piece.firstRow > 4));
    }
    // Of 15 cells, rows 3-4 take 6 and column B takes 5, with 2 in both: 15 - 6 - 5 + 2 = 6.
    EXPECT_EQ(cells, 6u);
    o.ignoreHidden = false;
    // Hidden lines are passed for both sides this time, so the empty result comes from the option
    // alone.
    EXPECT_TRUE(leftOutCells(o, book, sheet, book, sheet, hidden, hidden).none());
}
