#include "engine/sheet_alignment.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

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
// Values from which a side's reading is worth a thread of its own.
constexpr std::size_t kParallelEntries = 1 << 16;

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

// Whether a cell's value takes part in its row's key: an empty cell and an empty text
// compare equal, so neither does.
bool holdsValue(const WorkbookData& book, const Cell& c) {
    if (c.kind() == ValueKind::Empty) return false;
    return c.kind() != ValueKind::Text || !book.strings.get(c.string).empty();
}

// One sheet as the alignment sees it: its values in row order, and where each row starts;
// of the rows from skipTop + 1 on, `rows` of them, numbered from 1 here.
struct SheetValues {
    std::uint32_t skipTop = 0, lastRow = 0, lastCol = 0;
    std::vector<Entry> entries;
    std::vector<std::size_t> rowStart;  // lastRow + 1 offsets into entries

    bool stopped = false;

    // `read` is told the rows read so far now and then, and stops the reading by false.
    SheetValues(const WorkbookData& book, const Sheet& sheet, std::uint32_t top, std::uint32_t rows,
                const std::function<bool(std::uint32_t)>& read)
        : skipTop(top), lastRow(rows), lastCol(lastUsed(sheet, Orientation::Column)) {
        const auto cells = sheet.cells();
        const std::size_t from = sheet.lowerBound(top + 1, 1);
        const std::size_t to = sheet.lowerBound(top + rows + 1, 1);
        entries.reserve(to - from);
        // A text repeated down a column is hashed once, by its place in the pool; 0 stands
        // for a text not hashed yet (a hash of 0 is hashed again, and comes out the same).
        std::vector<std::uint64_t> textHashes(book.strings.size(), 0);
        for (std::size_t k = from; k < to; ++k) {
            const Cell& c = cells[k];
            // a million cells take a tenth of a second: a few milliseconds between points
            if ((k - from) % 16384 == 16383 && !read(c.row() - skipTop)) {
                stopped = true;
                return;
            }
            if (!holdsValue(book, c)) continue;
            std::uint64_t h = 0;
            if (c.kind() == ValueKind::Text && c.string < textHashes.size()) {
                std::uint64_t& known = textHashes[c.string];
                if (known == 0) known = mix(std::hash<std::string_view>{}(book.strings.get(c.string)));
                h = known;
            } else {
                const excel::Value v = book.value(c);
                h = v.kind == ValueKind::Text ? mix(std::hash<std::string_view>{}(v.text))
                                              : mix(std::hash<std::string>{}(textForm(v)));
            }
            entries.push_back({c.row() - top, c.col(), h});
        }
        rowStart.assign(std::size_t(lastRow) + 1, entries.size());
        for (std::size_t k = entries.size(); k-- > 0;) rowStart[entries[k].row - 1] = k;
        for (std::size_t r = lastRow; r-- > 0;) rowStart[r] = std::min(rowStart[r], rowStart[r + 1]);
    }

    std::span<const Entry> row(std::size_t index) const {
        return {entries.data() + rowStart[index], entries.data() + rowStart[index + 1]};
    }
};

// Whether two cells at the same place are alike as keys see them (equal text forms, so equal
// hashes, found without making the forms): the same payload, or both without a value.
// Empty when that takes skipping one of them, which holds no value.
std::optional<bool> alikeInKeys(const WorkbookData& book1, const Cell& x, const WorkbookData& book2, const Cell& y) {
    if (x.kind() == y.kind()) {
        switch (x.kind()) {
        case ValueKind::Empty: return true;
        case ValueKind::Text: {
            const std::string_view t = book1.strings.get(x.string), u = book2.strings.get(y.string);
            if (t == u) return true;
            if (!t.empty() && !u.empty()) return false;
            break;
        }
        case ValueKind::Error: return x.error == y.error;
        default: return x.number == y.number;
        }
    }
    if (!holdsValue(book1, x) || !holdsValue(book2, y)) return std::nullopt;
    return false;
}

// Rows equal at the top of both sheets, and at their bottoms (the last row of one with the
// last of the other, and so on up), by the values that make their keys: such rows have equal
// keys, which is all the alignment reads of them. The two runs never overlap.
struct EqualEndRows {
    std::uint32_t top = 0, bottom = 0;
};

EqualEndRows equalEndRows(const WorkbookData& book1, const Sheet& sheet1, const WorkbookData& book2,
                          const Sheet& sheet2) {
    const auto a = sheet1.cells(), b = sheet2.cells();
    const std::uint32_t n1 = lastUsed(sheet1, Orientation::Row), n2 = lastUsed(sheet2, Orientation::Row);
    const std::uint32_t shorter = std::min(n1, n2);
    EqualEndRows out;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].place() == b[j].place()) {
            const std::optional<bool> alike = alikeInKeys(book1, a[i], book2, b[j]);
            if (alike == true) {
                ++i, ++j;
                continue;
            }
            if (alike == false) break;
        }
        // A cell without a value on either side is passed over; one with a value that the
        // other side lacks ends the run.
        if (!holdsValue(book1, a[i]))
            ++i;
        else if (!holdsValue(book2, b[j]))
            ++j;
        else
            break;
    }
    while (i < a.size() && !holdsValue(book1, a[i])) ++i;
    while (j < b.size() && !holdsValue(book2, b[j])) ++j;
    // The first row that differs is the first row holding a value not matched.
    std::uint32_t differs = shorter + 1;
    if (i < a.size()) differs = std::min(differs, a[i].row());
    if (j < b.size()) differs = std::min(differs, b[j].row());
    out.top = std::min(differs - 1, shorter);
    // A row is left between the runs where they would meet: where both sheets' rows all
    // pair from the top, nothing is left to cut at the bottom.
    if (out.top == shorter) return out;
    const std::uint32_t room = shorter - out.top - 1;
    std::size_t p = a.size(), q = b.size();
    while (p > 0 && q > 0) {
        const Cell &x = a[p - 1], &y = b[q - 1];
        // Far enough: the rest is not cut whatever it holds.
        if (n1 - x.row() >= room && n2 - y.row() >= room) break;
        if (n1 - x.row() == n2 - y.row() && x.col() == y.col()) {
            const std::optional<bool> alike = alikeInKeys(book1, x, book2, y);
            if (alike == true) {
                --p, --q;
                continue;
            }
            if (alike == false) break;
        }
        if (!holdsValue(book1, x))
            --p;
        else if (!holdsValue(book2, y))
            --q;
        else
            break;
    }
    while (p > 0 && !holdsValue(book1, a[p - 1])) --p;
    while (q > 0 && !holdsValue(book2, b[q - 1])) --q;
    // Rows counted from the bottom (0: the last) up to the first that holds a value not matched.
    std::uint32_t fromBottom = room;
    if (p > 0) fromBottom = std::min(fromBottom, n1 - a[p - 1].row());
    if (q > 0) fromBottom = std::min(fromBottom, n2 - b[q - 1].row());
    out.bottom = fromBottom;
    return out;
}

// What a column is known by: its header (the value in row 1, unless that row was cut as
// equal on both sides) and a sketch of its values that a few inserted or edited rows barely
// change.
struct ColumnTraits {
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> headers;  // 0: no header
    std::vector<std::array<std::uint64_t, kSignature>> signatures;

    explicit ColumnTraits(const SheetValues& side)
        : keys(side.lastCol, 0), headers(side.lastCol, 0), signatures(side.lastCol) {
        for (auto& s : signatures) s.fill(std::numeric_limits<std::uint64_t>::max());
        for (const Entry& e : side.entries) {
            const std::size_t c = e.col - 1;
            if (e.row == 1 && side.skipTop == 0) headers[c] = e.hash;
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

using SlotValue = std::pair<std::uint32_t, std::uint64_t>;

// A row's key from its values in the facing columns, in pair order.
std::uint64_t rowKeyOf(std::span<const SlotValue> values) {
    std::uint64_t key = kEmptyRow;
    for (const SlotValue& v : values) key = mix(key ^ (v.second + 0x9E3779B97F4A7C15ull * (std::uint64_t(v.first) + 1)));
    return key;
}

// Each row's values in the columns that face a column of the other sheet, as (pair, hash).
struct RowValues {
    std::vector<SlotValue> values;
    std::vector<std::size_t> start;
    std::vector<std::uint64_t> keys;

    bool stopped = false;

    RowValues(const SheetValues& side, const std::vector<std::uint32_t>& slots,
              const std::function<bool()>& stopRequested) {
        values.reserve(side.entries.size());
        start.reserve(std::size_t(side.lastRow) + 1);
        keys.reserve(side.lastRow);
        // A moved column puts a side's pairs out of its columns' order; each row's values
        // are then put in pair order, which keys and the edited-row test read them in.
        const bool inOrder = std::is_sorted(slots.begin(), slots.end());
        for (std::size_t r = 0; r < side.lastRow; ++r) {
            // half a million rows take a twentieth of a second
            if (r % 65536 == 65535 && stopRequested && stopRequested()) {
                stopped = true;
                return;
            }
            const std::size_t first = values.size();
            start.push_back(first);
            for (const Entry& e : side.row(r)) {
                const std::uint32_t slot = slots[e.col - 1];
                if (slot != kNoSlot) values.emplace_back(slot, e.hash);
            }
            if (!inOrder) std::sort(values.begin() + std::ptrdiff_t(first), values.end());
            keys.push_back(rowKeyOf({values.data() + first, values.size() - first}));
        }
        start.push_back(values.size());
    }

    std::span<const SlotValue> row(std::size_t r) const {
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

namespace {

// How well a pairing of columns makes them face each other: 3 for a pair of equal columns,
// 2 for a pair alike by header or values, nothing for a pair that is neither or a gap.
std::size_t columnScore(const ColumnTraits& a, const ColumnTraits& b, const std::vector<AlignmentStep>& steps) {
    std::size_t score = 0;
    for (const AlignmentStep& s : steps) {
        if (s.first == kUnpaired || s.second == kUnpaired) continue;
        if (a.keys[s.first] == b.keys[s.second])
            score += 3;
        else if (columnsAlike(a, s.first, b, s.second))
            score += 2;
    }
    return score;
}

// A column that the aligned order leaves deleted on one side and inserted on the other, with
// the same values there, or the same header and values alike, was moved: the two are paired
// where the deleted one stood, so that its cells are compared with their counterparts rather
// than painted whole on both sides.
void pairMovedColumns(const ColumnTraits& a, const ColumnTraits& b, std::vector<AlignmentStep>& steps) {
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> byKey, byHeader;
    for (const AlignmentStep& s : steps)
        if (s.first == kUnpaired) {
            byKey[b.keys[s.second]].push_back(s.second);
            if (b.headers[s.second] != 0) byHeader[b.headers[s.second]].push_back(s.second);
        }
    if (byKey.empty()) return;
    std::vector<bool> taken(b.keys.size(), false);
    bool moved = false;
    const auto first = [&](const auto& map, std::uint64_t of, auto&& fits) {
        const auto found = map.find(of);
        if (found == map.end()) return kUnpaired;
        for (const std::size_t j : found->second)
            if (!taken[j] && fits(j)) return j;
        return kUnpaired;
    };
    const auto partnerOf = [&](std::size_t i) {
        const std::size_t j = first(byKey, a.keys[i], [](std::size_t) { return true; });
        if (j != kUnpaired || a.headers[i] == 0) return j;
        return first(byHeader, a.headers[i], [&](std::size_t k) { return columnsAlike(a, i, b, k); });
    };
    for (AlignmentStep& s : steps) {
        if (s.second != kUnpaired) continue;
        const std::size_t j = partnerOf(s.first);
        if (j == kUnpaired) continue;
        s.second = j;
        taken[j] = true;
        moved = true;
    }
    if (!moved) return;
    std::erase_if(steps, [&](const AlignmentStep& s) { return s.first == kUnpaired && taken[s.second]; });
}

// The columns' pairing on the rows of a and b. Columns are aligned by their headers and
// values wherever that pairs them better than their places do; a sheet that gained or lost
// columns has them aligned unless too few columns are alike, which says that the columns
// were not moved but rewritten. A column moved elsewhere is paired with its counterpart.
// Empty when stopped.
std::optional<std::vector<AlignmentStep>> pairColumns(const SheetValues& a, const SheetValues& b,
                                                      const AlignmentWatch& watch) {
    std::vector<AlignmentStep> byPlace = identity(a.lastCol, b.lastCol);
    // A large sheet's traits are made beside the other's.
    std::future<ColumnTraits> traits2;
    if (b.entries.size() >= kParallelEntries)
        traits2 = std::async(std::launch::async, [&b] { return ColumnTraits(b); });
    const ColumnTraits ca(a);
    const ColumnTraits cb = traits2.valid() ? traits2.get() : ColumnTraits(b);
    AlignmentInput cols;
    cols.keys1 = ca.keys;
    cols.keys2 = cb.keys;
    if (a.lastCol == b.lastCol && std::equal(ca.keys.begin(), ca.keys.end(), cb.keys.begin())) return byPlace;
    cols.similar = [&](std::size_t i, std::size_t j) { return columnsAlike(ca, i, cb, j); };
    cols.stopRequested = watch.stopRequested;
    auto steps = alignSequences(cols);
    if (!steps) return std::nullopt;
    pairMovedColumns(ca, cb, *steps);
    if (a.lastCol == b.lastCol) {
        if (columnScore(ca, cb, *steps) > columnScore(ca, cb, byPlace)) return steps;
        return byPlace;
    }
    const auto paired = std::count_if(steps->begin(), steps->end(), [](const AlignmentStep& s) {
        return s.first != kUnpaired && s.second != kUnpaired;
    });
    if (2 * std::size_t(paired) >= std::min(a.lastCol, b.lastCol)) return steps;
    return byPlace;
}

bool atTheirPlaces(const std::vector<AlignmentStep>& cols) {
    return std::all_of(cols.begin(), cols.end(), [](const AlignmentStep& s) { return s.first == s.second; });
}

// More runs than this that would each be moved say the rows were reordered, not moved: a
// sorted table is matched by keys, not reported as thousands of moves.
constexpr std::size_t kMostMoves = 32;

// Rows the in-order alignment leaves deleted on one side and inserted on the other with
// equal values are a run moved elsewhere, grown by the edited rows beside it: each run is
// paired where sheet 1 has it, which paints its edited cells instead of both runs whole.
std::vector<SheetAlignment::MovedRows> pairMovedRows(const RowValues& a, const RowValues& b,
                                                     std::vector<AlignmentStep>& steps) {
    // Inserted rows by key, in a sorted list rather than a map: unrelated sheets insert
    // every row, and this costs them one sort.
    std::vector<std::pair<std::uint64_t, std::size_t>> inserted;
    std::vector<bool> isInserted(b.keys.size(), false), isDeleted(a.keys.size(), false);
    for (const AlignmentStep& s : steps) {
        if (s.first == kUnpaired) {
            isInserted[s.second] = true;
            if (!b.row(s.second).empty()) inserted.emplace_back(b.keys[s.second], s.second);
        } else if (s.second == kUnpaired) {
            isDeleted[s.first] = true;
        }
    }
    if (inserted.empty()) return {};
    std::sort(inserted.begin(), inserted.end());
    std::vector<std::size_t> partner(a.keys.size(), kUnpaired);
    std::vector<bool> taken(b.keys.size(), false);
    std::vector<SheetAlignment::MovedRows> moves;
    for (std::size_t i = 0; i < a.keys.size(); ++i) {
        if (!isDeleted[i] || partner[i] != kUnpaired || a.row(i).empty()) continue;
        std::size_t j = kUnpaired;
        for (auto k = std::lower_bound(inserted.begin(), inserted.end(), std::pair{a.keys[i], std::size_t(0)});
             k != inserted.end() && k->first == a.keys[i]; ++k)
            if (!taken[k->second]) {
                j = k->second;
                break;
            }
        if (j == kUnpaired) continue;
        // The run: equal or edited rows on, and edited rows back, both sides in step.
        std::size_t first1 = i, first2 = j, last1 = i, last2 = j;
        const auto free1 = [&](std::size_t r) { return isDeleted[r] && partner[r] == kUnpaired; };
        const auto free2 = [&](std::size_t r) { return isInserted[r] && !taken[r]; };
        while (first1 > 0 && first2 > 0 && free1(first1 - 1) && free2(first2 - 1) &&
               rowsAlike(a, first1 - 1, b, first2 - 1))
            --first1, --first2;
        while (last1 + 1 < a.keys.size() && last2 + 1 < b.keys.size() && free1(last1 + 1) && free2(last2 + 1) &&
               (a.keys[last1 + 1] == b.keys[last2 + 1] || rowsAlike(a, last1 + 1, b, last2 + 1)))
            ++last1, ++last2;
        for (std::size_t k = 0; k <= last1 - first1; ++k) {
            partner[first1 + k] = first2 + k;
            taken[first2 + k] = true;
        }
        moves.push_back({first1, last1, first2, last2});
        if (moves.size() > kMostMoves) return {};
    }
    if (moves.empty()) return {};
    for (AlignmentStep& s : steps)
        if (s.second == kUnpaired && partner[s.first] != kUnpaired) s.second = partner[s.first];
    std::erase_if(steps, [&](const AlignmentStep& s) { return s.first == kUnpaired && taken[s.second]; });
    return moves;
}

// A side's reading as the watch sees it: the rows read told as a share of `work`, after
// `before` steps done, and a stop asked for ending the reading.
std::function<bool(std::uint32_t)> reading(const AlignmentWatch& watch, std::uint64_t before, std::uint64_t work) {
    return [&watch, before, work](std::uint32_t read) {
        if (watch.progressed) watch.progressed({before + read, work});
        return !(watch.stopRequested && watch.stopRequested());
    };
}

enum class Outcome { Aligned, Stopped, CutTooFar, ColumnsMoved };

// Aligns the rows between the equal runs `cut` at the ends, the runs paired row by row.
// The columns are paired on the rows between the runs unless `cols` gives them; rows are
// cut only where the columns stay at their places, as only there do the rows cut pair.
Outcome alignBetween(const WorkbookData& book1, const Sheet& sheet1, const WorkbookData& book2, const Sheet& sheet2,
                     const AlignmentWatch& watch, const EqualEndRows& cut, const std::vector<AlignmentStep>* cols,
                     SheetAlignment& out) {
    const std::function<bool()>& stopRequested = watch.stopRequested;
    const std::uint32_t n1 = lastUsed(sheet1, Orientation::Row), n2 = lastUsed(sheet2, Orientation::Row);
    const std::uint32_t rows1 = n1 - cut.top - cut.bottom, rows2 = n2 - cut.top - cut.bottom;
    // The work told: each side's rows read, then the row alignment's steps.
    const std::uint64_t allRows = std::uint64_t(rows1) + rows2, work = allRows + std::max(rows1, rows2);
    const SheetValues a(book1, sheet1, cut.top, rows1, reading(watch, 0, work));
    if (a.stopped) return Outcome::Stopped;
    const SheetValues b(book2, sheet2, cut.top, rows2, reading(watch, rows1, work));
    if (b.stopped) return Outcome::Stopped;
    if (watch.progressed) watch.progressed({allRows, work});

    if (cols) {
        out.cols = *cols;
    } else {
        auto paired = pairColumns(a, b, watch);
        if (!paired) return Outcome::Stopped;
        out.cols = std::move(*paired);
    }
    if ((cut.top > 0 || cut.bottom > 0) && !atTheirPlaces(out.cols)) return Outcome::ColumnsMoved;

    const Slots slots = slotsOf(out.cols, a.lastCol, b.lastCol);
    const RowValues ra(a, slots.first, stopRequested);
    if (ra.stopped) return Outcome::Stopped;
    const RowValues rb(b, slots.second, stopRequested);
    if (rb.stopped) return Outcome::Stopped;
    if (cut.bottom > 0) {
        // Aligning every row begins by pairing the equal rows at the top; were the rows left
        // between the runs all equal so, it would pair on into the bottom run, and only that
        // alignment says how far.
        const std::size_t shorter = std::min(ra.keys.size(), rb.keys.size());
        std::size_t k = 0;
        while (k < shorter && ra.keys[k] == rb.keys[k]) ++k;
        if (k == shorter) return Outcome::CutTooFar;
    }
    AlignmentInput rows;
    rows.keys1 = ra.keys;
    rows.keys2 = rb.keys;
    rows.similar = [&](std::size_t i, std::size_t j) { return rowsAlike(ra, i, rb, j); };
    rows.stopRequested = stopRequested;
    if (watch.progressed)
        rows.stepsMade = [&](std::size_t steps) {
            watch.progressed({allRows + std::min<std::uint64_t>(steps, work - allRows), work});
        };
    rows.pairedAround = 2 * (std::size_t(cut.top) + cut.bottom);
    auto steps = alignSequences(rows);
    if (!steps) return Outcome::Stopped;
    out.moves = pairMovedRows(ra, rb, *steps);
    for (auto& m : out.moves) m = {m.first1 + cut.top, m.last1 + cut.top, m.first2 + cut.top, m.last2 + cut.top};
    if (cut.top == 0 && cut.bottom == 0) {
        out.rows = std::move(*steps);
        return Outcome::Aligned;
    }
    out.rows.clear();
    out.rows.reserve(steps->size() + cut.top + cut.bottom);
    for (std::size_t k = 0; k < cut.top; ++k) out.rows.push_back({k, k});
    const auto shifted = [&](std::size_t i) { return i == kUnpaired ? i : i + cut.top; };
    for (const AlignmentStep& step : *steps) out.rows.push_back({shifted(step.first), shifted(step.second)});
    for (std::size_t k = cut.bottom; k > 0; --k) out.rows.push_back({n1 - k, n2 - k});
    out.alikeTop = cut.top;
    out.alikeBottom = cut.bottom;
    return Outcome::Aligned;
}

}  // namespace

std::optional<SheetAlignment> alignSheets(const WorkbookData& book1, const Sheet& sheet1, const WorkbookData& book2,
                                          const Sheet& sheet2, const AlignmentWatch& watch, EqualEnds ends) {
    SheetAlignment out;
    // Sheets as wide as each other have the rows equal at their ends by place cut; their
    // columns are paired on the rows between, whether those rows are then aligned alone or
    // with the rest, so that cutting changes nothing. Columns that are not where they stood
    // are aligned on every row's values.
    std::optional<std::vector<AlignmentStep>> cols;
    if (lastUsed(sheet1, Orientation::Column) == lastUsed(sheet2, Orientation::Column)) {
        const EqualEndRows cut = equalEndRows(book1, sheet1, book2, sheet2);
        if (cut.top > 0 || cut.bottom > 0) {
            if (ends == EqualEnds::Trimmed) {
                switch (alignBetween(book1, sheet1, book2, sheet2, watch, cut, nullptr, out)) {
                case Outcome::Aligned: return out;
                case Outcome::Stopped: return std::nullopt;
                case Outcome::CutTooFar:
                case Outcome::ColumnsMoved: cols = out.cols; break;
                }
            } else {
                const std::uint32_t n1 = lastUsed(sheet1, Orientation::Row), n2 = lastUsed(sheet2, Orientation::Row);
                const std::uint32_t rows1 = n1 - cut.top - cut.bottom, rows2 = n2 - cut.top - cut.bottom;
                // Read for the columns alone: the bar is told by the alignment of every row that follows.
                const AlignmentWatch stopOnly{watch.stopRequested, {}};
                const SheetValues a(book1, sheet1, cut.top, rows1, reading(stopOnly, 0, 0));
                if (a.stopped) return std::nullopt;
                const SheetValues b(book2, sheet2, cut.top, rows2, reading(stopOnly, 0, 0));
                if (b.stopped) return std::nullopt;
                cols = pairColumns(a, b, watch);
                if (!cols) return std::nullopt;
            }
        }
    }
    if (alignBetween(book1, sheet1, book2, sheet2, watch, {}, cols ? &*cols : nullptr, out) ==
        Outcome::Stopped)
        return std::nullopt;
    return out;
}

namespace {

// A key column on each side, and the name it is shown by.
struct KeyColumn {
    std::uint32_t col1 = 0, col2 = 0;  // 1-based
    std::string name;
};

std::string trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return std::string(t);
}

// The column named by letters ("C", "AB"), 0 for none.
std::uint32_t columnOfLetters(std::string_view t) {
    if (t.empty() || t.size() > 3) return 0;
    std::uint32_t n = 0;
    for (const char ch : t) {
        const char u = ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch;
        if (u < 'A' || u > 'Z') return 0;
        n = n * 26 + std::uint32_t(u - 'A' + 1);
    }
    return n <= excel::kMaxCols ? n : 0;
}

std::string cellText(const WorkbookData& book, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    const std::size_t k = sheet.lowerBound(row, col);
    const auto cells = sheet.cells();
    if (k >= cells.size() || cells[k].row() != row || cells[k].col() != col) return {};
    return textForm(book.value(cells[k]));
}

// The column of row 1 holding `header`, 0 for none.
std::uint32_t columnOfHeader(const WorkbookData& book, const Sheet& sheet, const std::string& header) {
    for (std::uint32_t c = 1, last = lastUsed(sheet, Orientation::Column); c <= last; ++c)
        if (cellText(book, sheet, 1, c) == header) return c;
    return 0;
}

std::string columnLetters(std::uint32_t col) {
    std::string s;
    for (std::uint32_t n = col; n > 0; n = (n - 1) / 26) s.insert(s.begin(), char('A' + (n - 1) % 26));
    return s;
}

// Each row's key over the key columns (0: the row holds none of them), 1-based rows at [r - 1].
// Empty when stopped.
std::optional<std::vector<std::uint64_t>> rowKeys(const SheetValues& side, const std::vector<std::uint32_t>& cols,
                                                  const std::function<bool()>& stopRequested) {
    std::vector<std::uint64_t> out(side.lastRow, 0);
    for (std::size_t r = 0; r < side.lastRow; ++r) {
        if (r % 65536 == 65535 && stopRequested && stopRequested()) return std::nullopt;
        std::uint64_t key = 0;
        bool any = false;
        for (const Entry& e : side.row(r))
            for (std::size_t k = 0; k < cols.size(); ++k)
                if (e.col == cols[k]) {
                    key += mix(e.hash + 0x9E3779B97F4A7C15ull * (k + 1));
                    any = true;
                }
        out[r] = any ? mix(key) | 1 : 0;
    }
    return out;
}

// How many rows' keys both sides hold, or none when a key repeats on either side.
std::optional<std::size_t> sharedUnique(const std::vector<std::uint64_t>& k1, const std::vector<std::uint64_t>& k2) {
    std::vector<std::uint64_t> a, b;
    for (const auto k : k1)
        if (k) a.push_back(k);
    for (const auto k : k2)
        if (k) b.push_back(k);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (std::adjacent_find(a.begin(), a.end()) != a.end() || std::adjacent_find(b.begin(), b.end()) != b.end())
        return std::nullopt;
    std::size_t shared = 0;
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] < b[j]) ++i;
        else if (b[j] < a[i]) ++j;
        else ++shared, ++i, ++j;
    }
    return shared;
}

std::string nameOf(const WorkbookData& book, const Sheet& sheet, std::uint32_t col) {
    const std::string header = cellText(book, sheet, 1, col);
    return header.empty() ? columnLetters(col) : header;
}

// The fewest facing columns, one or two, unique on both sides and shared by most rows.
// Empty when stopped.
std::optional<std::vector<KeyColumn>> chooseKeys(const WorkbookData& book1, const Sheet& sheet1, const SheetValues& a,
                                                 const SheetValues& b, const std::vector<AlignmentStep>& cols,
                                                 const std::function<bool()>& stopRequested) {
    std::vector<KeyColumn> facing;
    for (const AlignmentStep& s : cols)
        if (s.first != kUnpaired && s.second != kUnpaired)
            facing.push_back({std::uint32_t(s.first + 1), std::uint32_t(s.second + 1), {}});
    std::vector<KeyColumn> best;
    std::size_t bestShared = 0;
    bool stopped = false;
    const auto consider = [&](std::vector<KeyColumn> keys) {
        std::vector<std::uint32_t> c1, c2;
        for (const auto& k : keys) c1.push_back(k.col1), c2.push_back(k.col2);
        if (stopped) return;
        const auto keys1 = rowKeys(a, c1, stopRequested);
        const auto keys2 = keys1 ? rowKeys(b, c2, stopRequested) : std::nullopt;
        if (!keys2) {
            stopped = true;
            return;
        }
        const auto shared = sharedUnique(*keys1, *keys2);
        if (shared && *shared > bestShared) bestShared = *shared, best = std::move(keys);
    };
    for (const auto& k : facing) consider({k});
    // Two columns only where no one column will do, among the first few, as a pair costs a
    // pass over the rows each.
    const std::size_t few = std::min<std::size_t>(facing.size(), 12);
    for (std::size_t i = 0; best.empty() && i < few; ++i)
        for (std::size_t j = i + 1; j < few; ++j) consider({facing[i], facing[j]});
    if (stopped) return std::nullopt;
    for (auto& k : best) k.name = nameOf(book1, sheet1, k.col1);
    return best;
}

// Both sides' values, sheet 2's read on a thread of its own where the sheets are large: the
// watch hears of sheet 1's reading, and a stop it asks for ends both. Empty when stopped.
std::optional<std::pair<SheetValues, SheetValues>> readBoth(const WorkbookData& book1, const Sheet& sheet1,
                                                            std::uint32_t n1, const WorkbookData& book2,
                                                            const Sheet& sheet2, std::uint32_t n2,
                                                            const AlignmentWatch& watch, std::uint64_t work) {
    if (sheet1.cells().size() < kParallelEntries || sheet2.cells().size() < kParallelEntries) {
        SheetValues a(book1, sheet1, 0, n1, reading(watch, 0, work));
        if (a.stopped) return std::nullopt;
        SheetValues b(book2, sheet2, 0, n2, reading(watch, n1, work));
        if (b.stopped) return std::nullopt;
        return std::pair{std::move(a), std::move(b)};
    }
    std::atomic<bool> stop = false;
    auto second = std::async(std::launch::async, [&] {
        return SheetValues(book2, sheet2, 0, n2, [&stop](std::uint32_t) { return !stop.load(std::memory_order_relaxed); });
    });
    SheetValues a(book1, sheet1, 0, n1, reading(watch, 0, work));
    if (a.stopped) stop = true;
    SheetValues b = second.get();
    if (a.stopped || b.stopped) return std::nullopt;
    if (watch.progressed) watch.progressed({std::uint64_t(n1) + n2, work});
    return std::pair{std::move(a), std::move(b)};
}

// Each row's key over its values in the facing columns, as RowValues makes it, without
// keeping the values. Empty when stopped.
std::optional<std::vector<std::uint64_t>> facingRowKeys(const SheetValues& side, const std::vector<std::uint32_t>& slots,
                                                        const std::function<bool()>& stopRequested) {
    std::vector<std::uint64_t> keys;
    keys.reserve(side.lastRow);
    const bool inOrder = std::is_sorted(slots.begin(), slots.end());
    std::vector<SlotValue> values;  // the row in hand's, kept from row to row
    for (std::size_t r = 0; r < side.lastRow; ++r) {
        if (r % 65536 == 65535 && stopRequested && stopRequested()) return std::nullopt;
        values.clear();
        for (const Entry& e : side.row(r))
            if (const std::uint32_t slot = slots[e.col - 1]; slot != kNoSlot) values.emplace_back(slot, e.hash);
        if (!inOrder) std::sort(values.begin(), values.end());
        keys.push_back(rowKeyOf(values));
    }
    return keys;
}

// Rows matched by key whose order changed as a block. Numbered in sheet 2's order, the
// matched rows of sheet 1 are a sequence of ranks; a run of rows that follow each other on
// both sides moves as one, the heaviest chain of runs in order stays where it is, and each
// run out of it is a move. A sheet out of order in more places than kMostMoves moves could
// explain (each move breaks the order in two places at most), or with more than a third of
// its matched rows out of the chain, was reordered, not moved: its rows are matched by key and nothing is
// reported moved.
std::vector<SheetAlignment::MovedRows> keyedMoves(const std::vector<std::size_t>& partnerOf1, std::size_t rows2) {
    std::vector<std::uint32_t> rank(rows2, 0);
    {
        std::vector<bool> paired(rows2, false);
        for (const std::size_t p : partnerOf1)
            if (p != kUnpaired) paired[p] = true;
        std::uint32_t next = 0;
        for (std::size_t r = 0; r < rows2; ++r)
            if (paired[r]) rank[r] = next++;
    }
    struct Run {
        std::size_t first1, last1, first2, last2;
        std::uint32_t firstRank, lastRank;
    };
    std::vector<Run> runs;
    std::size_t descents = 0;
    for (std::size_t r = 0; r < partnerOf1.size(); ++r) {
        const std::size_t p = partnerOf1[r];
        if (p == kUnpaired) continue;
        if (!runs.empty() && runs.back().last1 + 1 == r && runs.back().last2 + 1 == p) {
            runs.back().last1 = r, runs.back().last2 = p, runs.back().lastRank = rank[p];
            continue;
        }
        if (!runs.empty() && rank[p] < runs.back().lastRank && ++descents > 2 * kMostMoves) return {};
        runs.push_back({r, r, p, p, rank[p], rank[p]});
    }
    if (descents == 0) return {};
    // The heaviest chain, by rows, of runs rising in rank: a prefix maximum over ranks.
    const std::size_t ranks = runs.empty() ? 0 : std::size_t(std::max_element(runs.begin(), runs.end(), [](const Run& x, const Run& y) {
                                                         return x.lastRank < y.lastRank;
                                                     })->lastRank) + 1;
    std::vector<std::pair<std::size_t, std::size_t>> tree(ranks + 1, {0, kUnpaired});  // (rows, run) by rank + 1
    std::vector<std::size_t> before(runs.size(), kUnpaired);
    std::size_t bestRows = 0, bestEnd = kUnpaired;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        std::pair<std::size_t, std::size_t> best{0, kUnpaired};
        for (std::size_t i = runs[k].firstRank; i > 0; i -= i & (~i + 1)) best = std::max(best, tree[i]);
        before[k] = best.second;
        const std::size_t rows = best.first + (runs[k].last1 - runs[k].first1 + 1);
        if (rows > bestRows) bestRows = rows, bestEnd = k;
        for (std::size_t i = std::size_t(runs[k].lastRank) + 1; i <= ranks; i += i & (~i + 1))
            tree[i] = std::max(tree[i], std::pair{rows, k});
    }
    std::vector<bool> stays(runs.size(), false);
    for (std::size_t k = bestEnd; k != kUnpaired; k = before[k]) stays[k] = true;
    std::vector<SheetAlignment::MovedRows> moves;
    std::size_t movedRows = 0;
    for (std::size_t k = 0; k < runs.size(); ++k)
        if (!stays[k]) {
            moves.push_back({runs[k].first1, runs[k].last1, runs[k].first2, runs[k].last2});
            movedRows += runs[k].last1 - runs[k].first1 + 1;
        }
    if (moves.size() > kMostMoves || 2 * movedRows > bestRows) return {};
    return moves;
}

}  // namespace

std::optional<SheetAlignment> alignSheetsByKey(const WorkbookData& book1, const Sheet& sheet1,
                                               const WorkbookData& book2, const Sheet& sheet2, std::string_view keys,
                                               const AlignmentWatch& watch, std::string& error) {
    const std::uint32_t n1 = lastUsed(sheet1, Orientation::Row), n2 = lastUsed(sheet2, Orientation::Row);
    // The work told: each side's rows read, then each side's keys made.
    const std::uint64_t work = 2 * (std::uint64_t(n1) + n2);
    auto read = readBoth(book1, sheet1, n1, book2, sheet2, n2, watch, work);
    if (!read) return std::nullopt;
    const SheetValues& a = read->first;
    const SheetValues& b = read->second;
    SheetAlignment out;
    auto paired = pairColumns(a, b, watch);
    if (!paired) return std::nullopt;
    out.cols = std::move(*paired);
    out.byKey = true;
    std::vector<std::uint32_t> partner(std::size_t(a.lastCol) + 1, 0);
    for (const AlignmentStep& s : out.cols)
        if (s.first != kUnpaired && s.second != kUnpaired) partner[s.first + 1] = std::uint32_t(s.second + 1);

    std::vector<KeyColumn> key;
    if (trimmed(keys) == "auto") {
        auto chosen = chooseKeys(book1, sheet1, a, b, out.cols, watch.stopRequested);
        if (!chosen) return std::nullopt;
        key = std::move(*chosen);
        if (key.empty()) {
            error = "キー列を自動で選べません：どの列の値も両方のシートで一意ではありません。";
            return std::nullopt;
        }
        std::string names;
        for (const auto& k : key) names += (names.empty() ? "" : "、") + k.name;
        out.notes.push_back("キー列を自動で選びました：" + names + "。");
    } else {
        std::size_t from = 0;
        while (from <= keys.size()) {
            const std::size_t comma = std::min(keys.find(',', from), keys.size());
            const std::string token = trimmed(keys.substr(from, comma - from));
            from = comma + 1;
            if (token.empty()) continue;
            KeyColumn k;
            k.col1 = columnOfHeader(book1, sheet1, token);
            if (k.col1 != 0) {
                k.col2 = columnOfHeader(book2, sheet2, token);
                k.name = token;
            } else if (const std::uint32_t c = columnOfLetters(token)) {
                k.col1 = c;
                k.col2 = c < partner.size() && partner[c] ? partner[c] : c;
                k.name = nameOf(book1, sheet1, c);
            }
            if (k.col1 == 0 || k.col2 == 0) {
                error = "キー列「" + token + "」がありません。";
                return std::nullopt;
            }
            key.push_back(std::move(k));
        }
        if (key.empty()) {
            error = "キー列が指定されていません。";
            return std::nullopt;
        }
    }

    std::vector<std::uint32_t> c1, c2;
    for (const auto& k : key) c1.push_back(k.col1), c2.push_back(k.col2);
    const auto keys1 = rowKeys(a, c1, watch.stopRequested);
    if (!keys1) return std::nullopt;
    if (watch.progressed) watch.progressed({std::uint64_t(n1) + n2 + n1, work});
    const auto keys2 = rowKeys(b, c2, watch.stopRequested);
    if (!keys2) return std::nullopt;
    if (watch.progressed) watch.progressed({work, work});
    const std::vector<std::uint64_t>& k1 = *keys1;
    const std::vector<std::uint64_t>& k2 = *keys2;
    // Each side's rows by key, sorted, walked a key at a time: a million keys cost two sorts,
    // not a map of lists.
    const auto byKey = [](const std::vector<std::uint64_t>& keys) {
        std::vector<std::pair<std::uint64_t, std::size_t>> out;
        out.reserve(keys.size());
        for (std::size_t r = 0; r < keys.size(); ++r) out.emplace_back(keys[r], r);
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto sorted1 = byKey(k1), sorted2 = byKey(k2);

    const auto keyText = [&](std::size_t row1) {
        std::string t;
        for (const auto& k : key)
            t += (t.empty() ? "" : ", ") + k.name + " = " + cellText(book1, sheet1, std::uint32_t(row1 + 1), k.col1);
        return t;
    };
    const auto keyText2 = [&](std::size_t row2) {
        std::string t;
        for (const auto& k : key)
            t += (t.empty() ? "" : ", ") + k.name + " = " + cellText(book2, sheet2, std::uint32_t(row2 + 1), k.col2);
        return t;
    };
    const auto rowList = [](std::span<const std::pair<std::uint64_t, std::size_t>> rows) {
        std::string t;
        for (const auto& r : rows) t += (t.empty() ? "" : "、") + std::to_string(r.second + 1);
        return t;
    };

    // Sheet 1's rows in order, each with its partner; a sheet-2 row without one follows the
    // step of the sheet-2 row before it, so that the window shows it near its neighbours.
    std::vector<std::size_t> partnerOf1(k1.size(), kUnpaired);
    std::vector<bool> paired2(k2.size(), false);
    // Duplicated keys, noted in the order of their first rows (sheet 1's, then sheet 2's).
    std::vector<std::tuple<std::size_t, std::size_t, std::string>> duplicates;
    for (std::size_t i = 0, j = 0; i < sorted1.size() || j < sorted2.size();) {
        const std::uint64_t at = i == sorted1.size()   ? sorted2[j].first
                                 : j == sorted2.size() ? sorted1[i].first
                                                       : std::min(sorted1[i].first, sorted2[j].first);
        std::size_t e1 = i, e2 = j;
        while (e1 < sorted1.size() && sorted1[e1].first == at) ++e1;
        while (e2 < sorted2.size() && sorted2[e2].first == at) ++e2;
        const std::span<const std::pair<std::uint64_t, std::size_t>> rows1(sorted1.data() + i, e1 - i),
            rows2(sorted2.data() + j, e2 - j);
        if (at != 0 && rows1.size() > 1)
            duplicates.emplace_back(0, rows1.front().second,
                                    "キーが重複しています：" + keyText(rows1.front().second) + "（" + rowList(rows1) + "行目）。");
        if (at != 0 && rows2.size() > 1)
            duplicates.emplace_back(1, rows2.front().second,
                                    "キーが重複しています：" + keyText2(rows2.front().second) + "（ファイル2の" +
                                        rowList(rows2) + "行目）。");
        for (std::size_t k = 0; k < std::min(rows1.size(), rows2.size()); ++k) {
            partnerOf1[rows1[k].second] = rows2[k].second;
            paired2[rows2[k].second] = true;
        }
        i = e1, j = e2;
    }
    std::sort(duplicates.begin(), duplicates.end());
    for (auto& d : duplicates) out.notes.push_back(std::move(std::get<2>(d)));
    std::vector<std::vector<std::size_t>> insertedAfter(k1.size() + 1);  // [0]: before every row
    std::vector<std::size_t> stepOf2(k2.size(), kUnpaired);
    for (std::size_t r = 0; r < k1.size(); ++r)
        if (partnerOf1[r] != kUnpaired) stepOf2[partnerOf1[r]] = r + 1;
    std::size_t lastPlace = 0;
    for (std::size_t r = 0; r < k2.size(); ++r) {
        if (paired2[r]) {
            lastPlace = stepOf2[r];
            continue;
        }
        insertedAfter[lastPlace].push_back(r);
    }
    out.rows.reserve(k1.size() + k2.size());
    for (const auto r : insertedAfter[0]) out.rows.push_back({kUnpaired, r});
    for (std::size_t r = 0; r < k1.size(); ++r) {
        out.rows.push_back({r, partnerOf1[r]});
        for (const auto q : insertedAfter[r + 1]) out.rows.push_back({kUnpaired, q});
    }
    // Matched rows whose values are alike need no comparing by value: most rows of a table
    // matched by key are.
    const Slots slots = slotsOf(out.cols, a.lastCol, b.lastCol);
    const auto values1 = facingRowKeys(a, slots.first, watch.stopRequested);
    if (!values1) return std::nullopt;
    const auto values2 = facingRowKeys(b, slots.second, watch.stopRequested);
    if (!values2) return std::nullopt;
    out.alikeSteps.assign(out.rows.size(), false);
    for (std::size_t k = 0; k < out.rows.size(); ++k) {
        const AlignmentStep& step = out.rows[k];
        if (step.first != kUnpaired && step.second != kUnpaired)
            out.alikeSteps[k] = (*values1)[step.first] == (*values2)[step.second];
    }
    out.moves = keyedMoves(partnerOf1, k2.size());
    return out;
}

}  // namespace soronea::engine
