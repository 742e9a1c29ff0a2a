// Random sheets with a header, values of every kind, duplicated and blank rows, and a second
// sheet made from each by the edits people make: rows deleted and inserted, a few cells
// edited, a column inserted or deleted or both, or moved. The plant says which rows and
// columns pair.
#pragma once
#include <algorithm>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "engine/sequence_alignment.h"
#include "excel/gcc_false_positive.h"
#include "tests/support/workbook_builder.h"

namespace soronea::test::planted {

using engine::AlignmentStep;
using engine::kUnpaired;
inline constexpr std::size_t X = kUnpaired;

// A value of one of the kinds a sheet holds; monostate is an empty cell.
using Item = std::variant<std::monostate, double, std::string, bool>;
using Table = std::vector<std::vector<Item>>;  // rows of cells

inline std::string columnName(std::size_t c) {
    std::string s;
    for (std::size_t n = c + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), char('A' + (n - 1) % 26));
    return s;
}

inline void fill(WorkbookBuilder& b, const Table& t) {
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

// A sheet with a header, values of every kind, duplicated and blank rows; then a second
// sheet from it by deleting and inserting rows, editing a few cells of some rows and
// inserting or deleting one column or both, or moving one. The plant says which rows and
// columns pair.
struct Planted {
    Table one, two;
    std::vector<AlignmentStep> rows, cols;
};

inline Planted plant(unsigned seed) {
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
    SORONEA_GCC_FALSE_POSITIVE_BEGIN
    for (std::size_t c = 0; c < cols; ++c) p.one[0].push_back("見出し" + std::to_string(c));
    SORONEA_GCC_FALSE_POSITIVE_END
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

    // None, one inserted, one deleted, one deleted and another inserted elsewhere (the sheet
    // keeps its width and only the columns' contents say which is which), or one moved.
    const unsigned columnChange = seed % 5;
    const std::size_t at = 2 + rng() % (cols - 2);
    std::size_t insertAt = at;  // where the new column stands in sheet 2
    while (columnChange >= 3 && insertAt == at) insertAt = 2 + rng() % (cols - 2);
    // Sheet 2's columns by the sheet-1 column each one was (X: the new one).
    std::vector<std::size_t> source;
    for (std::size_t c = 0; c < cols; ++c)
        if (!(columnChange >= 2 && c == at)) source.push_back(c);
    if (columnChange == 1 || columnChange == 3) source.insert(source.begin() + std::ptrdiff_t(insertAt), X);
    if (columnChange == 4) source.insert(source.begin() + std::ptrdiff_t(insertAt), at);
    std::size_t next1 = 0;
    if (columnChange == 4) {
        // A moved column pairs where it stood in sheet 1: the pairs in sheet 1's order.
        for (std::size_t c = 0; c < cols; ++c)
            p.cols.push_back({c, std::size_t(std::find(source.begin(), source.end(), c) - source.begin())});
        next1 = cols;
    }
    for (std::size_t c2 = 0; c2 < source.size() && columnChange != 4; ++c2) {
        if (source[c2] == X) {
            p.cols.push_back({X, c2});
            continue;
        }
        for (; next1 < source[c2]; ++next1) p.cols.push_back({next1, X});
        p.cols.push_back({source[c2], c2});
        next1 = source[c2] + 1;
    }
    for (; next1 < cols; ++next1) p.cols.push_back({next1, X});
    for (std::size_t r = 0; r < p.two.size(); ++r) {
        std::vector<Item> row;
        for (const std::size_t c : source) row.push_back(c != X ? p.two[r][c] : r == 0 ? Item{"新しい列"} : freshItem());
        p.two[r] = std::move(row);
    }
    return p;
}


}  // namespace soronea::test::planted
