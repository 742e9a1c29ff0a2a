// A ledger of 200,000 rows by 30 columns (6 million cells) as an accounting program exports
// it with libxlsxwriter, and a copy of it with a few edits, through soronea-dump as a user
// runs it: the sheet listed, every cell dumped, and the two compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "excel/sanitizer_build.h"
#include "tests/support/corpus.h"
#include "tests/support/dump_tool.h"
#include "tests/support/ledger_xlsx.h"

using namespace soronea::test;

namespace {

// The header row included. Under a sanitizer every line of the dump costs several
// times as much, and CI's two cores would take a minute and a half over the full ledger:
// there it is cut to 1.2 million cells, which still takes every path; the plain build
// opens the full one.
constexpr std::uint32_t kRows = SORONEA_SANITIZED ? 40000 : 200000;
constexpr std::uint32_t kCols = 30;

struct Edit {
    std::uint32_t row, col;  // from 0, as the writer counts
    LedgerEdit how;
    // The dump's line of the cell past its place, before and after the edit (the last
    // cell's depends on the ledger's length: empty, and only told apart).
    std::string before, after;
};
const std::vector<Edit> kEdits = {
    {1, 3, LedgerEdit::Value, "text\t請求書 No.0000001-0 株式会社サンプル商事\tCalibri\t11\tFalse\t-\t-",
     "text\t請求書 No.0000001-0 株式会社サンプル商事（訂正）\tCalibri\t11\tFalse\t-\t-"},
    {4567, 0, LedgerEdit::Value, "date\t2024/01/02\tCalibri\t11\tFalse\t-\t-", "date\t2024/01/03\tCalibri\t11\tFalse\t-\t-"},
    {20000, 17, LedgerEdit::Value, "number\t6501\tCalibri\t11\tFalse\t-\t-", "number\t6502\tCalibri\t11\tFalse\t-\t-"},
    {30001, 12, LedgerEdit::Value, "text\t仕入高\tCalibri\t11\tFalse\t-\t-", "text\t旅費交通費\tCalibri\t11\tFalse\t-\t-"},
    {12345, 21, LedgerEdit::Bold, "number\t2112345\tCalibri\t11\tFalse\t-\t-", "number\t2112345\tCalibri\t11\tTrue\t-\t-"},
    {kRows - 1, kCols - 1, LedgerEdit::Value, "", ""},
};

LedgerEdit editOf(std::uint32_t row, std::uint32_t col) {
    for (const Edit& e : kEdits)
        if (e.row == row && e.col == col) return e.how;
    return LedgerEdit::None;
}

// "sheet<TAB>row<TAB>col" of the dump and the comparison's listing, counted from 1.
std::string place(const Edit& e) { return "1\t" + std::to_string(e.row + 1) + "\t" + std::to_string(e.col + 1); }

struct Dumped {
    DumpRun run;
    std::vector<std::string> sheets;
    std::uint64_t cells = 0;
    std::map<std::string, std::string> edited;  // place: the rest of its line
};

// Streamed: the dump of the ledger is some 300 MB.
Dumped dumpLedger(const std::string& path) {
    Dumped d;
    std::vector<std::string> prefixes;
    for (const Edit& e : kEdits) prefixes.push_back("cell\t" + place(e) + "\t");
    d.run = runDump({path}, [&](const std::string& line) {
        if (line.rfind("sheet\t", 0) == 0) d.sheets.push_back(line);
        if (line.rfind("cell\t", 0) != 0) return;
        ++d.cells;
        for (std::size_t i = 0; i < prefixes.size(); ++i)
            if (line.rfind(prefixes[i], 0) == 0) d.edited[place(kEdits[i])] = line.substr(prefixes[i].size());
    });
    return d;
}

std::set<std::string> lines(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> out;
    for (std::string line; std::getline(in, line);) out.insert(line);
    return out;
}

}  // namespace

TEST(LargeLedger, OpensThroughTheDumpAndComparesWithAnEditedCopy) {
    const auto dir = scratchDir();
    const std::string original = (dir / "元帳.xlsx").string(), edited = (dir / "元帳_修正.xlsx").string();
    // Side by side, as are the dumps: each takes seconds.
    auto writing = std::async(std::launch::async, [&] { return writeLedgerXlsx(edited, kRows, kCols, editOf); });
    ASSERT_TRUE(writeLedgerXlsx(original, kRows, kCols));
    ASSERT_TRUE(writing.get());

    const auto names = runDump({"--names", original});
    EXPECT_EQ(names.code, 0) << names.err;
    EXPECT_EQ(names.out, "元帳\n");

    auto dumping = std::async(std::launch::async, [&] { return dumpLedger(edited); });
    const Dumped a = dumpLedger(original), b = dumping.get();
    for (const Dumped* d : {&a, &b}) {
        ASSERT_EQ(d->run.code, 0) << d->run.err;
        EXPECT_EQ(d->sheets, std::vector<std::string>{"sheet\t1\t元帳\t1\t1\t" + std::to_string(kRows) + "\t30"});
        EXPECT_EQ(d->cells, std::uint64_t(kRows) * kCols);
    }
    for (const Edit& e : kEdits) {
        SCOPED_TRACE(place(e));
        ASSERT_TRUE(a.edited.count(place(e)) && b.edited.count(place(e)));
        const std::string &before = a.edited.at(place(e)), &after = b.edited.at(place(e));
        if (!e.before.empty()) {
            EXPECT_EQ(before, e.before);
            EXPECT_EQ(after, e.after);
        }
        EXPECT_NE(before, after);
    }

    // By value, the default: each edit but the bold one is painted in both workbooks.
    const auto summary = runDump({"--compare", original, edited, "1", "1", "--summary"});
    EXPECT_EQ(summary.code, 0) << summary.err;
    EXPECT_EQ(summary.out, "cells_painted=10\n");
    // By value and bold, cell by cell.
    std::set<std::string> expected{"cells_painted=12"};
    for (const Edit& e : kEdits)
        for (const char* book : {"1", "2"}) expected.insert(std::string("painted\t") + book + "\t" + place(e));
    const auto listed = runDump({"--compare", original, edited, "1", "1", "--criteria", "text,bold"});
    EXPECT_EQ(listed.code, 0) << listed.err;
    EXPECT_EQ(lines(listed.out), expected);
}
