/*
 * Runs alignSheets on workbooks built in memory and compares the row and column steps with known
 * answers. Planted sheets and small tables go through align, which fills two workbooks and returns
 * their alignment; the whole-grid test builds its own, since it needs only a few cells at far
 * corners.
 */
#include "engine/sheet_alignment.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "tests/engine/planted_sheets.h"
#include "tests/support/workbook_builder.h"

namespace soronea::engine {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AlignmentStep. A deleted row 2 prints as (2,-).
void PrintTo(const AlignmentStep& s, std::ostream* os) {
    auto side = [&](std::size_t i) { return i == kUnpaired ? std::string("-") : std::to_string(i); };
    *os << "(" << side(s.first) << "," << side(s.second) << ")";
}
}  // namespace soronea::engine

namespace {

using soronea::engine::alignSheets;


using soronea::engine::SheetAlignment;
using soronea::test::WorkbookBuilder;
using namespace soronea::test::planted;



SheetAlignment align(const Table& t1, const Table& t2) {
    WorkbookBuilder b1("/a/one.xlsx"), b2("/b/two.xlsx");
    fill(b1, t1);
    fill(b2, t2);
    const auto w1 = b1.take(), w2 = b2.take();
    auto result = alignSheets(*w1, *w1->sheets[0], *w2, *w2->sheets[0]);
    // ASSERT_TRUE would not compile here, as it returns no value from a non-void function. A
    // missing result is therefore recorded as a failure and replaced by an empty alignment, so
    // that callers can go on.
    EXPECT_TRUE(result);
    return result ? *result : SheetAlignment{};
}

// Drops deletions and insertions, whose order next to each other may differ from the plant's
// without the alignment being worse.
std::vector<AlignmentStep> pairedOnly(const std::vector<AlignmentStep>& steps) {
    std::vector<AlignmentStep> out;
    for (const auto& s : steps)
        if (s.first != X && s.second != X) out.push_back(s);
    return out;
}

TEST(SheetAlignment, PlantedInsertionsDeletionsAndEditsPairAsPlanted) {
    for (unsigned seed = 1; seed <= 240; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Planted p = plant(seed);
        const SheetAlignment a = align(p.one, p.two);
        EXPECT_EQ(pairedOnly(a.cols), pairedOnly(p.cols));
        EXPECT_EQ(pairedOnly(a.rows), pairedOnly(p.rows));
        // The filtered comparison cannot see the unpaired rows; the equal length catches one that
        // was lost or listed twice.
        EXPECT_EQ(a.rows.size(), p.rows.size());
    }
}

TEST(SheetAlignment, EdgeCases) {
    const Table header = {{"名前", "数"}};
    const Table twoRows = {{"名前", "数"}, {"a", 1.0}, {"b", 2.0}};
    struct Case {
        const char* name;
        Table one, two;
        std::vector<AlignmentStep> rows;
    };
    const std::vector<Case> cases = {
        {"empty sheets", {}, {}, {}},
        {"one empty sheet", {}, twoRows, {{X, 0}, {X, 1}, {X, 2}}},
        {"only a header", header, header, {{0, 0}}},
        {"all rows equal", {{"x"}, {"x"}, {"x"}}, {{"x"}, {"x"}, {"x"}}, {{0, 0}, {1, 1}, {2, 2}}},
        {"no rows in common", {{"a"}, {"b"}}, {{"c"}, {"d"}}, {{0, X}, {1, X}, {X, 0}, {X, 1}}},
        {"inserted at the top", twoRows, {{"new", 9.0}, {"名前", "数"}, {"a", 1.0}, {"b", 2.0}},
         {{X, 0}, {0, 1}, {1, 2}, {2, 3}}},
        {"inserted at the end", twoRows, {{"名前", "数"}, {"a", 1.0}, {"b", 2.0}, {"c", 3.0}},
         {{0, 0}, {1, 1}, {2, 2}, {X, 3}}},
        {"a number and its text are one value", {{"1"}, {"z"}}, {{1.0}, {"z"}}, {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(align(c.one, c.two).rows, c.rows);
    }
}

TEST(SheetAlignment, AWholeGridUsedRangeAlignsItsEmptyRowsCheaply) {
    WorkbookBuilder b1("/a/one.xlsx"), b2("/b/two.xlsx");
    auto& s1 = b1.sheet("Sheet1");
    auto& s2 = b2.sheet("Sheet1");
    b1.text(s1, "A1", "見出し");
    b2.text(s2, "A1", "見出し");
    b2.text(s2, "A2", "挿入");
    b1.text(s1, "XFD1048576", "端");
    b2.text(s2, "XFD1048576", "端");
    const auto w1 = b1.take(), w2 = b2.take();
    const auto a = alignSheets(*w1, *w1->sheets[0], *w2, *w2->sheets[0]);
    ASSERT_TRUE(a);
    // Both sheets have 16,384 columns, so this length leaves no room for an unpaired column beside
    // a full listing.
    EXPECT_EQ(a->cols.size(), 16384u);
    EXPECT_EQ(a->rows[0], (AlignmentStep{0, 0}));
    // Sheet 2 holds one empty row less: that one is deleted, the new one inserted.
    std::size_t inserted = 0, deleted = 0;
    for (const auto& s : a->rows) inserted += s.first == X, deleted += s.second == X;
    // Sheet 1 has 1,048,574 empty rows between its two texts and sheet 2 has 1,048,573, because A2
    // is filled there.
    EXPECT_EQ(inserted, 1u);
    EXPECT_EQ(deleted, 1u);
    EXPECT_EQ(a->rows.back(), (AlignmentStep{1048575, 1048575}));
}

}  // namespace
