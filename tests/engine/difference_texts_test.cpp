/*
 * Checks describeDifference, which gives for one pair of cells the text of each side by criterion
 * and flags the criteria that differ. Each test builds two one-sheet workbooks in memory and then
 * asks about cells at the same place in both. The first test holds the answers against a table
 * written by hand. The second holds them against the cells that a comparison run paints with the
 * same settings, so that the words and the paint cannot drift apart.
 */
#include "engine/difference_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "tests/engine/compare_support.h"

using namespace soronea;
using namespace soronea::test;

namespace {

TEST(DifferenceTexts, SayWhatDiffersInTheTextsTheComparisonCompares) {
    WorkbookBuilder a("/a/book.xlsx"), b("/b/book.xlsx");
    auto& s1 = a.sheet("Sheet1");
    auto& s2 = b.sheet("Sheet1");
    // A format belongs to the builder that made it, so bold1 goes only to cells of a, and plain2
    // and big2 only to cells of b.
    const auto bold1 = a.format(excel::Font{"Arial", 11, true, false, {}});
    const auto plain2 = b.format(excel::Font{"Arial", 11, false, false, {}});
    const auto big2 = b.format(excel::Font{"ＭＳ ゴシック", 12, false, false, {}});
    // A number against a text that reads the same: the texts are compared, so A1 counts as equal.
    a.number(s1, "A1", 1);
    b.text(s2, "A1", "1");
    a.date(s1, "B1", 41689);
    // The half day is noon, so only this side's text gains a time, 12:00:00.
    b.date(s2, "B1", 41689.5);
    a.boolean(s1, "C1", true, bold1);
    b.boolean(s2, "C1", false, plain2);
    a.error(s1, "D1", excel::kErrDiv0);
    b.text(s2, "D1", "x", big2);
    a.rich(s1, "E1", "ab", {excel::RunFont{"Arial", 11, true}, excel::RunFont{"Arial", 11, false}});
    b.text(s2, "E1", "ab");
    const auto w1 = a.take(), w2 = b.take();
    engine::ComparisonSettings all = only(true, true, true, true);

    struct Row {
        const char* cell;
        const char* value1;
        const char* value2;
        bool value, size, bold, font;
    };
    // The flags stand in the order of the differs array: value, size, bold, font. E1 has equal
    // values, but its runs are Arial and partly bold, against a cell given no format.
    const Row rows[] = {
        {"A1", "1", "1", false, false, false, false},
        {"B1", "2014/02/19", "2014/02/19 12:00:00", true, false, false, false},
        {"C1", "True", "False", true, false, true, false},
        {"D1", "Error 2007", "x", true, true, false, true},
        {"E1", "ab", "ab", false, false, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cell);
        const auto [row, col] = cellAt(r.cell);
        const auto d = engine::describeDifference(*w1, *w1->sheets[0], row, col, *w2, *w2->sheets[0], row, col, all);
        EXPECT_EQ(d.one[engine::CriterionId::Value], r.value1);
        EXPECT_EQ(d.two[engine::CriterionId::Value], r.value2);
        EXPECT_EQ(d.differs, (std::array<bool, engine::kCriterionCount>{r.value, r.size, r.bold, r.font}));
    }
    // Varying bold inside the text has no single text, equal only to another such cell's.
    const auto [row, col] = cellAt("E1");
    const auto e = engine::describeDifference(*w1, *w1->sheets[0], row, col, *w2, *w2->sheets[0], row, col, all);
    EXPECT_FALSE(e.one[engine::CriterionId::Bold].has_value());
    EXPECT_EQ(e.two[engine::CriterionId::Bold], "False");
    // Criteria that are off never count.
    const auto valueOnly = engine::describeDifference(*w1, *w1->sheets[0], 1, 4, *w2, *w2->sheets[0], 1, 4,
                                                      only(false, true, false, false));
    // Row 1, column 4 is D1, which differs in value, size and font, yet with size alone switched
    // on only size may be flagged.
    EXPECT_TRUE(valueOnly[engine::CriterionId::Size]);
    EXPECT_FALSE(valueOnly[engine::CriterionId::Value] || valueOnly[engine::CriterionId::Bold] ||
                 valueOnly[engine::CriterionId::Font]);
}

TEST(DifferenceTexts, AgreeWithWhatTheComparisonPaints) {
    WorkbookBuilder a("/a/book.xlsx"), b("/b/book.xlsx");
    auto& s1 = a.sheet("Sheet1");
    auto& s2 = b.sheet("Sheet1");
    const auto bold1 = a.format(excel::Font{"Calibri", 11, true, false, {}});
    const auto big2 = b.format(excel::Font{"Calibri", 14, false, false, {}});
    // The remainders scatter the cases over the grid. C1 is empty in a only, F1 is bold in a only,
    // F3 is larger in b only, and A11 holds 11 against 12.
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= 6; ++c) {
            // One letter is enough for the column, as c ends at 6, which is F.
            const std::string at = std::string(1, char('A' + c - 1)) + std::to_string(r);
            if ((r * 7 + c) % 5) a.number(s1, at, r * c, (r + c) % 7 == 0 ? bold1 : 0);
            if ((r * 3 + c) % 4) b.number(s2, at, (r * c) % 11 == 0 ? r * c + 1 : r * c, (r + c) % 9 == 0 ? big2 : 0);
        }
    OpenPair pair(a, b);
    FakeMainWindow window;
    const auto settings = only(true, true, true, false);
    std::set<std::pair<std::uint32_t, std::uint32_t>> painted;
    // Only the paint on workbook 1 is kept, and the set folds repeats, so each place counts once.
    for (const Painting& p : comparePaintings(pair, 1, 1, settings, window))
        if (p.workbook == 1) painted.emplace(p.row, p.col);
    const auto& w1 = pair.book1->data();
    const auto& w2 = pair.book2->data();
    std::set<std::pair<std::uint32_t, std::uint32_t>> described;
    // One row and one column beyond the filled grid, so that places empty on both sides are asked
    // about too.
    for (std::uint32_t r = 1; r <= 31; ++r)
        for (std::uint32_t c = 1; c <= 7; ++c)
            if (engine::describeDifference(w1, *w1.sheets[0], r, c, w2, *w2.sheets[0], r, c, settings).any())
                described.emplace(r, c);
    // Without this, two empty sets would agree and the test would prove nothing.
    EXPECT_FALSE(painted.empty());
    EXPECT_EQ(painted, described);
}

}  // namespace
