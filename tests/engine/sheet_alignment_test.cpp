#include "excel/gcc_false_positive.h"
#include "engine/sheet_alignment.h"

#include <gtest/gtest.h>

#include <memory>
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
using soronea::engine::EqualEnds;


using soronea::engine::SheetAlignment;
using soronea::test::WorkbookBuilder;
using namespace soronea::test::planted;



SheetAlignment align(const Table& t1, const Table& t2, EqualEnds ends = EqualEnds::Trimmed) {
    WorkbookBuilder b1("/a/one.xlsx"), b2("/b/two.xlsx");
    fill(b1, t1);
    fill(b2, t2);
    const auto w1 = b1.take(), w2 = b2.take();
    auto result = alignSheets(*w1, *w1->sheets[0], *w2, *w2->sheets[0], {}, ends);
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

// Cutting the equal rows at both ends before aligning the rest changes nothing the
// alignment finds: on random pairs made of few values, where rows repeat, where a number and
// its text or an empty text and no cell are one value to the keys but not to the cut, and
// where rows are added and removed at the ends as well as inside, and blocks of rows move.
TEST(SheetAlignment, CuttingTheEqualEndsFindsWhatAligningEveryRowFinds) {
    const std::vector<Item> values = {1.0, std::string("1"), 0.3, 0.1 + 0.2, std::string("x"), std::string(""),
                                      Item{}, true, std::string("y"), 2.0};
    // A value and one that differs from it in the cell but not in its text form.
    auto twin = [](const Item& v) -> Item {
        if (v == Item{1.0}) return std::string("1");
        if (v == Item{std::string("1")}) return 1.0;
        if (v == Item{0.3}) return 0.1 + 0.2;
        if (v == Item{std::string("")}) return Item{};
        if (v == Item{}) return std::string("");
        return v;
    };
    std::size_t cut = 0, moved = 0;
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const std::size_t width = 1 + rng() % 3;
        auto row = [&] {
            std::vector<Item> r;
            for (std::size_t c = 0; c < width; ++c) r.push_back(values[rng() % (seed % 2 ? 4 : values.size())]);
            return r;
        };
        Table one;
        for (std::size_t r = 0, n = rng() % 25; r < n; ++r) one.push_back(row());
        Table two = one;
        for (unsigned edits = rng() % 5; edits-- > 0;) {
            const std::size_t at = two.empty() ? 0 : rng() % (two.size() + 1);
            switch (rng() % 8) {
            case 0: two.insert(two.begin(), row()); break;
            case 1: two.push_back(row()); break;
            case 2:
                if (at < two.size()) two.erase(two.begin() + std::ptrdiff_t(at));
                break;
            case 3: two.insert(two.begin() + std::ptrdiff_t(at), row()); break;
            case 4:
                if (at < two.size()) two[at][rng() % width] = twin(two[at][rng() % width]);
                break;
            case 5:
                if (at < two.size()) two[at] = row();
                break;
            case 6:
                if (!two.empty()) two.insert(two.begin() + std::ptrdiff_t(at), two[rng() % two.size()]);
                break;
            default: {
                // A block of rows moved elsewhere.
                if (two.size() < 3) break;
                const std::size_t from = rng() % (two.size() - 1), n = 1 + rng() % std::min<std::size_t>(3, two.size() - from);
                const Table block(two.begin() + std::ptrdiff_t(from), two.begin() + std::ptrdiff_t(from + n));
                two.erase(two.begin() + std::ptrdiff_t(from), two.begin() + std::ptrdiff_t(from + n));
                two.insert(two.begin() + std::ptrdiff_t(rng() % (two.size() + 1)), block.begin(), block.end());
            }
            }
        }
        if (seed % 7 == 0)
            for (auto& r : two) r.push_back(values[rng() % values.size()]);  // a column more
        const SheetAlignment trimmed = align(one, two), whole = align(one, two, EqualEnds::Aligned);
        EXPECT_EQ(trimmed.rows, whole.rows);
        EXPECT_EQ(trimmed.cols, whole.cols);
        EXPECT_EQ(trimmed.moves, whole.moves);
        moved += !trimmed.moves.empty();
        cut += trimmed.alikeTop + trimmed.alikeBottom > 0;
    }
    // Most pairs had ends to cut, and some rows that moved.
    EXPECT_GT(cut, 750u);
    EXPECT_GT(moved, 50u);
}

TEST(SheetAlignment, EqualEndsAreCutOnlyWhereThatKeepsTheAlignment) {
    const Item one = 1.0, text1 = std::string("1");
    struct Case {
        const char* name;
        Table one, two;
        std::vector<AlignmentStep> rows;
        std::size_t alikeTop, alikeBottom;
    };
    const std::vector<Case> cases = {
        {"identical", {{"a"}, {"b"}, {"c"}}, {{"a"}, {"b"}, {"c"}}, {{0, 0}, {1, 1}, {2, 2}}, 3, 0},
        {"one row edited", {{"a"}, {"b"}, {"c"}, {"d"}}, {{"a"}, {"B"}, {"c"}, {"d"}},
         {{0, 0}, {1, X}, {X, 1}, {2, 2}, {3, 3}}, 1, 2},
        {"rows added at the end", {{"a"}, {"b"}}, {{"a"}, {"b"}, {"c"}}, {{0, 0}, {1, 1}, {X, 2}}, 2, 0},
        // The second row is one value to the keys but not to the cut; aligning every row pairs
        // on from the top through the rows the bottom run would take, so nothing is cut there.
        {"a number and its text where the runs meet", {{"p"}, {text1}, {"s"}, {"t"}},
         {{"p"}, {one}, {"s"}, {"t"}, {"s"}, {"t"}}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {X, 4}, {X, 5}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SheetAlignment a = align(c.one, c.two);
        EXPECT_EQ(a.rows, c.rows);
        EXPECT_EQ(a.rows, align(c.one, c.two, EqualEnds::Aligned).rows);
        EXPECT_EQ(a.alikeTop, c.alikeTop);
        EXPECT_EQ(a.alikeBottom, c.alikeBottom);
    }
}

}  // namespace

namespace {

// Sheet 2 lost one row in the middle of 40,000 and gained one near its end: enough cells
// that reading them tells the watch several times.
struct LongPair {
    std::unique_ptr<soronea::excel::WorkbookData> one, two;
    LongPair() {
        WorkbookBuilder b1("/a/one.xlsx"), b2("/b/two.xlsx");
        auto& s1 = b1.sheet("Sheet1");
        auto& s2 = b2.sheet("Sheet1");
        std::uint32_t row2 = 1;
        // "A" + a number: GCC 12's false overlap at -O3, as its header says
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        for (std::uint32_t r = 1; r <= 40000; ++r) {
            const std::string n = std::to_string(r);
            b1.text(s1, "A" + n, "id" + n);
            b1.number(s1, "B" + n, r);
            if (r == 20000) continue;
            if (r == 39000) b2.text(s2, "A" + std::to_string(row2++), "new");
            b2.text(s2, "A" + std::to_string(row2), "id" + n);
            b2.number(s2, "B" + std::to_string(row2++), r);
        }
        SORONEA_GCC_FALSE_POSITIVE_END
        one = b1.take();
        two = b2.take();
    }
};

}  // namespace

// The bar moves while the values are read and the rows aligned, never backwards, and a stop
// asked at any of the watch's points ends the alignment there without a result.
TEST(SheetAlignment, TheWatchIsToldHowFarItGotAndStopsItAtAnyPoint) {
    const LongPair p;
    std::vector<soronea::engine::ProgressShare> told;
    std::size_t asked = 0;
    soronea::engine::AlignmentWatch watch{[&] { return ++asked, false; },
                                          [&](soronea::engine::ProgressShare s) { told.push_back(s); }};
    const auto whole = alignSheets(*p.one, *p.one->sheets[0], *p.two, *p.two->sheets[0], watch, EqualEnds::Aligned);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->rows.size(), 40001u);
    ASSERT_GE(told.size(), 4u);
    std::size_t between = 0;
    for (std::size_t k = 0; k < told.size(); ++k) {
        EXPECT_LE(told[k].done, told[k].total);
        EXPECT_EQ(told[k].total, told.front().total);
        if (k > 0) {
            EXPECT_GE(told[k].done, told[k - 1].done);
        }
        between += told[k].done > 0 && told[k].done < told[k].total;
    }
    EXPECT_GE(between, 3u);
    EXPECT_GT(asked, 4u);

    const std::size_t points = asked;
    for (const std::size_t at : {std::size_t(1), points / 4, points / 2, points - 1, points}) {
        SCOPED_TRACE("stopped at point " + std::to_string(at));
        std::size_t n = 0;
        const soronea::engine::AlignmentWatch stopping{[&] { return ++n >= at; }, {}};
        EXPECT_FALSE(alignSheets(*p.one, *p.one->sheets[0], *p.two, *p.two->sheets[0], stopping, EqualEnds::Aligned));
        EXPECT_EQ(n, at);
    }
}

// Rows matched by key are watched as rows aligned in order are: the bar never moves back and
// ends full, and a stop at any point ends the matching without a result.
TEST(SheetAlignment, KeyMatchingIsWatchedAndStopsAtAnyPoint) {
    const LongPair p;
    std::vector<soronea::engine::ProgressShare> told;
    std::size_t asked = 0;
    soronea::engine::AlignmentWatch watch{[&] { return ++asked, false; },
                                          [&](soronea::engine::ProgressShare s) { told.push_back(s); }};
    std::string error;
    for (const char* keys : {"A", "auto"}) {
        SCOPED_TRACE(keys);
        told.clear();
        asked = 0;
        const auto byKey = soronea::engine::alignSheetsByKey(*p.one, *p.one->sheets[0], *p.two, *p.two->sheets[0],
                                                             keys, watch, error);
        ASSERT_TRUE(byKey) << error;
        EXPECT_EQ(byKey->rows.size(), 40001u);
        ASSERT_GE(told.size(), 3u);
        for (std::size_t k = 1; k < told.size(); ++k) {
            EXPECT_EQ(told[k].total, told.front().total);
            EXPECT_GE(told[k].done, told[k - 1].done);
        }
        EXPECT_EQ(told.back().done, told.back().total);
        EXPECT_GT(asked, 2u);

        const std::size_t points = asked;
        for (const std::size_t at : {std::size_t(1), points / 2, points}) {
            SCOPED_TRACE("stopped at point " + std::to_string(at));
            std::size_t n = 0;
            const soronea::engine::AlignmentWatch stopping{[&] { return ++n >= at; }, {}};
            EXPECT_FALSE(soronea::engine::alignSheetsByKey(*p.one, *p.one->sheets[0], *p.two, *p.two->sheets[0],
                                                           keys, stopping, error));
            EXPECT_EQ(n, at);
        }
    }
}
