#include "engine/sheet_alignment.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "engine/last_used.h"
#include "engine/text_form.h"

namespace soronea::engine {
namespace {

using excel::Cell;
using excel::Sheet;
using excel::ValueKind;
using excel::WorkbookData;

constexpr std::uint32_t kNoSlot = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kEmptyRow = 0x2545F4914F6CDD1Dull;
constexpr std::size_t kSignature = 8;

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A present cell's value text, hashed; cells whose text is empty are left out, as an
// empty cell and an empty text compare equal.
struct Entry {
    std::uint32_t row = 0, col = 0;
    std::uint64_t hash = 0;
};

// One sheet as the alignment sees it: its values in row order, and where each row starts.
struct SheetValues {
    std::uint32_t lastRow = 0, lastCol = 0;
    std::vector<Entry> entries;
    std::vector<std::size_t> rowStart;  // lastRow + 1 offsets into entries

    SheetValues(const WorkbookData& book, const Sheet& sheet)
        : lastRow(lastUsed(sheet, Orientation::Row)), lastCol(lastUsed(sheet, Orientation::Column)) {
        entries.reserve(sheet.cells().size());
        for (const Cell& c : sheet.cells()) {
            const excel::Value v = book.value(c);
            if (v.kind == ValueKind::Empty) continue;
            std::uint64_t h;
            if (v.kind == ValueKind::Text) {
                if (v.text.empty()) continue;
                h = mix(std::hash<std::string_view>{}(v.text));
            } else {
                h = mix(std::hash<std::string>{}(textForm(v)));
            }
            entries.push_back({c.row(), c.col(), h});
        }
        rowStart.assign(std::size_t(lastRow) + 1, entries.size());
        for (std::size_t k = entries.size(); k-- > 0;) rowStart[entries[k].row - 1] = k;
        for (std::size_t r = lastRow; r-- > 0;) rowStart[r] = std::min(rowStart[r], rowStart[r + 1]);
    }

    std::span<const Entry> row(std::size_t index) const {
        return {entries.data() + rowStart[index], entries.data() + rowStart[index + 1]};
    }
};

// What a column is known by: its header (the value in row 1) and a sketch of its values
// that a few inserted or edited rows barely change.
struct ColumnTraits {
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> headers;  // 0: no header
    std::vector<std::array<std::uint64_t, kSignature>> signatures;

    explicit ColumnTraits(const SheetValues& side)
        : keys(side.lastCol, 0), headers(side.lastCol, 0), signatures(side.lastCol) {
        for (auto& s : signatures) s.fill(std::numeric_limits<std::uint64_t>::max());
        for (const Entry& e : side.entries) {
            const std::size_t c = e.col - 1;
            if (e.row == 1) headers[c] = e.hash;
            keys[c] += mix(e.hash);
            for (std::size_t k = 0; k < kSignature; ++k)
                signatures[c][k] = std::min(signatures[c][k], mix(e.hash ^ (0x51ED27ull * (k + 1))));
        }
        for (std::size_t c = 0; c < keys.size(); ++c) keys[c] = mix(keys[c] ^ headers[c]);
    }
};

bool columnsAlike(const ColumnTraits& a, std::size_t i, const ColumnTraits& b, std::size_t j) {
    if (a.headers[i] != 0 && a.headers[i] == b.headers[j]) return true;
    std::size_t same = 0;
    for (std::size_t k = 0; k < kSignature; ++k) same += a.signatures[i][k] == b.signatures[j][k];
    return 2 * same >= kSignature;
}

// The column pairs' numbers, per side: slots[c] is the pair that column c + 1 is in.
struct Slots {
    std::vector<std::uint32_t> first, second;
};

Slots slotsOf(const std::vector<AlignmentStep>& cols, std::size_t n1, std::size_t n2) {
    Slots s{std::vector<std::uint32_t>(n1, kNoSlot), std::vector<std::uint32_t>(n2, kNoSlot)};
    std::uint32_t slot = 0;
    for (const AlignmentStep& step : cols) {
        if (step.first == kUnpaired || step.second == kUnpaired) continue;
        s.first[step.first] = slot;
        s.second[step.second] = slot;
        ++slot;
    }
    return s;
}

// Each row's values in the columns that face a column of the other sheet, as (pair, hash).
struct RowValues {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> values;
    std::vector<std::size_t> start;
    std::vector<std::uint64_t> keys;

    RowValues(const SheetValues& side, const std::vector<std::uint32_t>& slots) {
        values.reserve(side.entries.size());
        start.reserve(std::size_t(side.lastRow) + 1);
        keys.reserve(side.lastRow);
        for (std::size_t r = 0; r < side.lastRow; ++r) {
            start.push_back(values.size());
            std::uint64_t key = kEmptyRow;
            for (const Entry& e : side.row(r)) {
                const std::uint32_t slot = slots[e.col - 1];
                if (slot == kNoSlot) continue;
                values.emplace_back(slot, e.hash);
                key = mix(key ^ (e.hash + 0x9E3779B97F4A7C15ull * (std::uint64_t(slot) + 1)));
            }
            keys.push_back(key);
        }
        start.push_back(values.size());
    }

    std::span<const std::pair<std::uint32_t, std::uint64_t>> row(std::size_t r) const {
        return {values.data() + start[r], values.data() + start[r + 1]};
    }
};

// An edited row: at least half of the values of the fuller of the two rows are equal.
bool rowsAlike(const RowValues& a, std::size_t i, const RowValues& b, std::size_t j) {
    const auto x = a.row(i), y = b.row(j);
    std::size_t p = 0, q = 0, same = 0;
    while (p < x.size() && q < y.size()) {
        if (x[p].first < y[q].first) {
            ++p;
        } else if (y[q].first < x[p].first) {
            ++q;
        } else {
            same += x[p].second == y[q].second;
            ++p, ++q;
        }
    }
    return same > 0 && 2 * same >= std::max(x.size(), y.size());
}

std::vector<AlignmentStep> identity(std::size_t n1, std::size_t n2) {
    std::vector<AlignmentStep> steps;
    steps.reserve(std::max(n1, n2));
    for (std::size_t k = 0; k < std::max(n1, n2); ++k)
        steps.push_back({k < n1 ? k : kUnpaired, k < n2 ? k : kUnpaired});
    return steps;
}

}  // namespace

std::optional<SheetAlignment> alignSheets(const WorkbookData& book1, const Sheet& sheet1, const WorkbookData& book2,
                                          const Sheet& sheet2, const std::function<bool()>& stopRequested) {
    const SheetValues a(book1, sheet1), b(book2, sheet2);
    SheetAlignment out;

    // Sheets as wide as each other keep their columns where they stand; only a sheet that
    // gained or lost columns has them aligned, and a pairing that finds too few columns
    // alike says that the columns were not moved but rewritten.
    out.cols = identity(a.lastCol, b.lastCol);
    if (a.lastCol != b.lastCol) {
        const ColumnTraits ca(a), cb(b);
        AlignmentInput cols;
        cols.keys1 = ca.keys;
        cols.keys2 = cb.keys;
        cols.similar = [&](std::size_t i, std::size_t j) { return columnsAlike(ca, i, cb, j); };
        cols.stopRequested = stopRequested;
        auto steps = alignSequences(cols);
        if (!steps) return std::nullopt;
        const auto paired = std::count_if(steps->begin(), steps->end(), [](const AlignmentStep& s) {
            return s.first != kUnpaired && s.second != kUnpaired;
        });
        if (2 * std::size_t(paired) >= std::min(a.lastCol, b.lastCol)) out.cols = std::move(*steps);
    }

    const Slots slots = slotsOf(out.cols, a.lastCol, b.lastCol);
    const RowValues ra(a, slots.first), rb(b, slots.second);
    AlignmentInput rows;
    rows.keys1 = ra.keys;
    rows.keys2 = rb.keys;
    rows.similar = [&](std::size_t i, std::size_t j) { return rowsAlike(ra, i, rb, j); };
    rows.stopRequested = stopRequested;
    auto steps = alignSequences(rows);
    if (!steps) return std::nullopt;
    out.rows = std::move(*steps);
    return out;
}

}  // namespace soronea::engine
