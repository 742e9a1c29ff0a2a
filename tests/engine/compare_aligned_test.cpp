// The aligned comparison paints what the plant says: deleted rows and columns across sheet
// 1's used range, inserted ones across sheet 2's, edited cells on both sides at their own
// places, and nothing else; on sheets built in memory and on the same saved by libxlsxwriter.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <set>
#include <tuple>

#include "engine/compare_sheets.h"
#include "tests/engine/compare_support.h"
#include "tests/engine/planted_sheets.h"
#include "tests/support/corpus.h"

using namespace soronea;
using namespace soronea::test;
using namespace soronea::test::planted;

namespace {

using Cells = std::set<std::tuple<int, int, std::uint32_t, std::uint32_t>>;  // workbook, sheet, row, col

Cells paintedCells(const std::vector<Painting>& log) {
    Cells out;
    for (const Painting& p : log) out.emplace(p.workbook, p.sheet, p.row, p.col);
    return out;
}

engine::ComparisonSettings aligned(bool text, bool bold) {
    auto s = only(text, false, bold, false);
    s.alignRowsAndColumns = true;
    return s;
}

// What the plant says is painted, by value.
Cells expectedPainting(const Planted& p) {
    Cells out;
    const std::size_t cols1 = p.one.front().size(), cols2 = p.two.front().size();
    std::vector<std::size_t> partner(cols1, X);
    for (const AlignmentStep& c : p.cols) {
        if (c.first == X) {
            for (std::size_t r = 0; r < p.two.size(); ++r) out.emplace(2, 1, r + 1, c.second + 1);
        } else if (c.second == X) {
            for (std::size_t r = 0; r < p.one.size(); ++r) out.emplace(1, 1, r + 1, c.first + 1);
        } else {
            partner[c.first] = c.second;
        }
    }
    for (const AlignmentStep& r : p.rows) {
        if (r.second == X) {
            for (std::size_t c = 0; c < cols1; ++c) out.emplace(1, 1, r.first + 1, c + 1);
        } else if (r.first == X) {
            for (std::size_t c = 0; c < cols2; ++c) out.emplace(2, 1, r.second + 1, c + 1);
        } else {
            for (std::size_t c = 0; c < cols1; ++c) {
                if (partner[c] == X) continue;
                if (p.one[r.first][c] == p.two[r.second][partner[c]]) continue;
                out.emplace(1, 1, r.first + 1, c + 1);
                out.emplace(2, 1, r.second + 1, partner[c] + 1);
            }
        }
    }
    return out;
}

TEST(CompareAligned, PlantedEditsPaintExactlyThePlantedCells) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Planted p = plant(seed);
        WorkbookBuilder a("/a/one.xlsx"), b("/b/two.xlsx");
        fill(a, p.one);
        fill(b, p.two);
        OpenPair pair(a, b);
        FakeMainWindow window;
        const Cells got = paintedCells(comparePaintings(pair, 1, 1, aligned(true, false), window));
        EXPECT_EQ(got, expectedPainting(p));
    }
}

// The planted tables as an independent writer saves them, read back through the reader.
bool writeTable(const std::string& path, const Table& t) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    for (std::size_t r = 0; r < t.size(); ++r)
        for (std::size_t c = 0; c < t[r].size(); ++c) {
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            const Item& v = t[r][c];
            if (auto* d = std::get_if<double>(&v)) worksheet_write_number(ws, row, col, *d, nullptr);
            if (auto* x = std::get_if<std::string>(&v)) worksheet_write_string(ws, row, col, x->c_str(), nullptr);
            if (auto* f = std::get_if<bool>(&v)) worksheet_write_boolean(ws, row, col, *f, nullptr);
        }
    return workbook_close(wb) == LXW_NO_ERROR;
}

TEST(CompareAligned, PlantedTablesSavedByAnotherWriterPaintExactlyThePlantedCells) {
    const std::filesystem::path dir = scratchDir();
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Planted p = plant(seed);
        const std::string one = (dir / "one.xlsx").string(), two = (dir / "two.xlsx").string();
        ASSERT_TRUE(writeTable(one, p.one));
        ASSERT_TRUE(writeTable(two, p.two));
        auto app = excel::Application::Create();
        auto& a = app->Workbooks().Open(one);
        auto& b = app->Workbooks().Open(two);
        FakeMainWindow window;
        PaintLog log;
        engine::CompareSheets(a, b, 1, 1, aligned(true, false), window, &log);
        EXPECT_EQ(paintedCells(log.cells()), expectedPainting(p));
    }
}

TEST(CompareAligned, OffIsThePositionalComparisonAndSameFilePaintsTheSecondSheetAtItsOwnPlaces) {
    // A row inserted at the top: by position every row below differs; aligned, only the new one.
    WorkbookBuilder a("/a/book.xlsx"), b("/b/book.xlsx");
    auto& s1 = a.sheet("A");
    auto& s2 = a.sheet("B");
    for (int r = 1; r <= 4; ++r) a.text(s1, "A" + std::to_string(r), "行" + std::to_string(r));
    a.text(s2, "A1", "新");
    for (int r = 1; r <= 4; ++r) a.text(s2, "A" + std::to_string(r + 1), "行" + std::to_string(r));
    auto& t1 = b.sheet("A");
    auto& t2 = b.sheet("B");
    for (int r = 1; r <= 4; ++r) b.text(t1, "A" + std::to_string(r), "行" + std::to_string(r));
    b.text(t2, "A1", "新");
    for (int r = 1; r <= 4; ++r) b.text(t2, "A" + std::to_string(r + 1), "行" + std::to_string(r));
    OpenPair pair(a, b);
    FakeMainWindow window;
    const auto byPosition = comparePaintings(pair, 1, 2, only(true, false, false, false), window);
    EXPECT_EQ(byPosition.size(), 2u * 5);

    PaintLog log;
    // Workbook 2 standing for a copy of workbook 1: its second sheet's marks go to workbook 1 too.
    engine::CompareSheets(*pair.book1, *pair.book2, 1, 2, aligned(true, false), window, &log, engine::SameFile::Yes);
    const Cells want = {{2, 2, 1, 1}, {1, 2, 1, 1}};
    Cells got = paintedCells(log.cells());
    // The positional run above painted too; only what this run told counts.
    EXPECT_EQ(got, want);
    EXPECT_EQ(pair.book2->Sheets().Item(2).data().rowChange(1), excel::Sheet::LineChange::Inserted);
    EXPECT_EQ(pair.book1->Sheets().Item(2).data().rowChange(1), excel::Sheet::LineChange::Inserted);
}

TEST(CompareAligned, AWholeColumnStyleAndAWholeGridUsedRangeStayRuns) {
    WorkbookBuilder a("/a/one.xlsx"), b("/b/two.xlsx");
    auto& s1 = a.sheet("S");
    auto& s2 = b.sheet("S");
    const auto bold = b.format(excel::Font{"Calibri", 11, true, false, {}});
    s2.addCols(excel::ColInfo{2, 2, bold, std::nullopt});
    for (auto* s : {&s1, &s2}) {
        WorkbookBuilder& w = s == &s1 ? a : b;
        w.text(*s, "A1", "見出し");
        w.text(*s, "C1048576", "端");
    }
    OpenPair pair(a, b);
    FakeMainWindow window;
    PaintLog log;
    engine::CompareSheets(*pair.book1, *pair.book2, 1, 1, aligned(false, true), window, &log);
    std::uint64_t cells = 0;
    for (const auto& told : log.runs) cells += told.workbook == 1 ? told.cells.cellCount() : 0;
    EXPECT_EQ(cells, 1048576u);  // column B of every row, as a few runs
    EXPECT_LT(pair.book1->Sheets().Item(1).data().marks().rects().size(), 10u);
}

}  // namespace
