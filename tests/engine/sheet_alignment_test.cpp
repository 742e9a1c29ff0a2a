#include "engine/sheet_alignment.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/workbook_builder.h"

namespace soronea::engine {
void PrintTo(const AlignmentStep& s, std::ostream* os) {
    auto side = [&](std::size_t i) { return i == kUnpaired ? std::string("-") : std::to_string(i); };
    *os << "(" << side(s.first) << "," << side(s.second) << ")";
}
}  // namespace soronea::engine

namespace {

using soronea::engine::alignSheets;
using soronea::engine::AlignmentStep;
using soronea::engine::kUnpaired;
using soronea::engine::SheetAlignment;
using soronea::test::WorkbookBuilder;

constexpr std::size_t X = kUnpaired;

// A value of one of the kinds a sheet holds; monostate is an empty cell.
using Item = std::variant<std::monostate, double, std::string, bool>;
using Table = std::vector<std::vector<Item>>;  // rows of cells

std::string columnName(std::size_t c) {
    std::string s;
    for (std::size_t n = c + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), char('A' + (n - 1) % 26));
    return s;
}

void fill(WorkbookBuilder& b, const Table& t) {
    auto& s = b.sheet("Sheet1");
    for (std::size_t r = 0; r < t.size(); ++r)
        for (std::size_t c = 0; c < t[r].size(); ++c) {
            const std::string a1 = columnName(c) + std::to_string(r + 1);
            const Item& v = t[r][c];
            if (auto* d = std::get_if<double>(&v)) b.number(s, a1, *d);
            if (auto* x = std::get_if<std::string>(&v)) b.text(s, a1, *x);
            if (auto* f = std::get_if<bool>(&v)) b.boolean(s, a1, *f);
        }
}

SheetAlignment align(const Table& t1, const Table& t2) {
    WorkbookBuilder b1("/a/one.xlsx"), b2("/b/two.xlsx");
    fill(b1, t1);
    fill(b2, t2);
    const auto w1 = b1.take(), w2 = b2.take();
    auto result = alignSheets(*w1, *w1->sheets[0], *w2, *w2->sheets[0]);
    EXPECT_TRUE(result);
    return result ? *result : SheetAlignment{};
}

std::vector<AlignmentStep> pairedOnly(const std::vector<AlignmentStep>& steps) {
    std::vector<AlignmentStep> out;
    for (const auto& s : steps)
        if (s.first != X && s.second != X) out.push_back(s);
    return out;
}

// A sheet with a header, values of every kind, duplicated and blank rows; then a second
// sheet from it by deleting and inserting rows, editing a few cells of some rows and
// inserting or deleting one column. The plant says which rows and columns pair.
struct Planted {
    Table one, two;
    std::vector<AlignmentStep> rows, cols;
};

Planted plant(unsigned seed) {
    std::mt19937 rng(seed);
    std::uint64_t fresh = 1;
    auto freshItem = [&]() -> Item {
        switch (rng() % 3) {
        case 0: return double(fresh++) + 0.5;
        case 1: return "値" + std::to_string(fresh++);
        default: return double(fresh++);
        }
    };
    const std::size_t cols = 4 + rng() % 5, rows = 10 + rng() % 60;
    Planted p;
    std::vector<bool> protectedRow;  // duplicated and blank rows stay as they are
    p.one.push_back({});
    for (std::size_t c = 0; c < cols; ++c) p.one[0].push_back("見出し" + std::to_string(c));
    protectedRow.push_back(true);
    for (std::size_t r = 1; r < rows; ++r) {
        // The last row stays and holds values: trailing blank rows are no rows of a sheet.
        const unsigned kind = r + 1 == rows ? 11 : rng() % 12;
        if (kind == 0 && r > 2) {
            p.one.push_back(p.one[1 + rng() % (r - 1)]);
            protectedRow.push_back(true);
            continue;
        }
        std::vector<Item> row;
        for (std::size_t c = 0; c < cols; ++c) row.push_back(kind == 1 ? Item{} : (c == 1 ? Item{bool(rng() % 2)} : freshItem()));
        protectedRow.push_back(kind == 1);
        p.one.push_back(row);
    }
    // Rows that were copied later are protected too: deleting one of two equal rows is ambiguous.
    for (std::size_t r = 1; r < rows; ++r)
        for (std::size_t q = r + 1; q < rows; ++q)
            if (p.one[q] == p.one[r]) protectedRow[r] = protectedRow[q] = true;

    for (std::size_t r = 0; r <= rows; ++r) {
        if (r > 0) {
            while (rng() % 9 == 0) {
                p.rows.push_back({X, p.two.size()});
                std::vector<Item> row;
                for (std::size_t c = 0; c < cols; ++c) row.push_back(freshItem());
                p.two.push_back(row);
            }
        }
        if (r == rows) break;
        const unsigned what = protectedRow[r] || r + 1 == rows ? 9 : rng() % 10;
        if (what == 0) {
            p.rows.push_back({r, X});
            continue;
        }
        std::vector<Item> row = p.one[r];
        if (what == 1) row[rng() % cols] = freshItem();  // one edited cell
        p.rows.push_back({r, p.two.size()});
        p.two.push_back(row);
    }

    const unsigned columnChange = seed % 3;  // none, inserted, deleted
    const std::size_t at = 2 + rng() % (cols - 2);
    for (std::size_t c = 0; c < cols; ++c) {
        if (columnChange == 1 && c == at) p.cols.push_back({X, c});
        if (columnChange == 2 && c == at) {
            p.cols.push_back({c, X});
            continue;
        }
        const std::size_t c2 = columnChange == 1 && c >= at ? c + 1 : columnChange == 2 && c > at ? c - 1 : c;
        p.cols.push_back({c, c2});
    }
    for (std::size_t r = 0; r < p.two.size(); ++r) {
        auto& row = p.two[r];
        if (columnChange == 1) row.insert(row.begin() + at, r == 0 ? Item{"新しい列"} : freshItem());
        if (columnChange == 2) row.erase(row.begin() + at);
    }
    return p;
}

TEST(SheetAlignment, PlantedInsertionsDeletionsAndEditsPairAsPlanted) {
    for (unsigned seed = 1; seed <= 240; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Planted p = plant(seed);
        const SheetAlignment a = align(p.one, p.two);
        EXPECT_EQ(pairedOnly(a.cols), pairedOnly(p.cols));
        EXPECT_EQ(pairedOnly(a.rows), pairedOnly(p.rows));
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
    EXPECT_EQ(a->cols.size(), 16384u);
    EXPECT_EQ(a->rows[0], (AlignmentStep{0, 0}));
    // Sheet 2 holds one empty row less: that one is deleted, the new one inserted.
    std::size_t inserted = 0, deleted = 0;
    for (const auto& s : a->rows) inserted += s.first == X, deleted += s.second == X;
    EXPECT_EQ(inserted, 1u);
    EXPECT_EQ(deleted, 1u);
    EXPECT_EQ(a->rows.back(), (AlignmentStep{1048575, 1048575}));
}

}  // namespace
