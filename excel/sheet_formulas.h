#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace soronea::excel {

// The formulas of one sheet. Each distinct relative form (formula_text.h) is held once;
// a cell with a formula costs one 8-byte word beside the sheet's cells (its place and the
// index of its text), and a cell without one costs nothing. A filled column of a million
// formulas is then one text and a million words.
class SheetFormulas {
public:
    // The index of a relative form, held once however many cells share it.
    std::uint32_t intern(std::string_view relative);
    // The same for an array formula (or a data table), which the office suite shows in
    // braces, "{=SUM(A1:A3*B1:B3)}", on every cell of its range.
    std::uint32_t internArray(std::string_view relative);
    // The index of a formula that could not be decoded, for why not ("record ends inside
    // token 0x24").
    std::uint32_t internBad(std::string_view reason);

    // Gives the cell at (row, col) the formula `index`; the last given wins.
    void set(std::uint32_t row, std::uint32_t col, std::uint32_t index);
    // Orders the cells; nothing asks at() before it.
    void finish();

    std::optional<std::uint32_t> at(std::uint32_t row, std::uint32_t col) const;
    // The relative form of `index`; kBadFormula for one that did not decode.
    std::string_view relative(std::uint32_t index) const;
    // Why `index` did not decode; nullopt when it did.
    std::optional<std::string_view> problem(std::uint32_t index) const;
    // The A1 form at (row, col), with its "=": kBadFormula for one that did not decode.
    std::string a1(std::uint32_t index, std::uint32_t row, std::uint32_t col) const;

    // Every cell's formula gone, the texts kept, for an edit of the model that places them
    // anew with set() and finish().
    void clearPlaces() { cells_.clear(); }
    // The text of `index` as held, marks and all, so that an edit can put it at another place.
    std::string_view held(std::uint32_t index) const { return index < texts_.size() ? std::string_view(texts_[index]) : std::string_view(); }
    std::uint32_t internHeld(std::string_view held) { return add(std::string(held)); }
    static bool isArray(std::string_view held) { return !held.empty() && held[0] == kArrayMark; }
    static bool isBad(std::string_view held) { return !held.empty() && held[0] == kBadMark; }

    bool empty() const { return cells_.empty(); }
    std::size_t cellCount() const { return cells_.size(); }
    std::size_t textCount() const { return texts_.size(); }
    // Every cell's formula, ordered by place after finish(): (row, col, index).
    template <typename F>
    void forEach(F&& f) const {
        for (const std::uint64_t w : cells_) f(rowOf(w), colOf(w), static_cast<std::uint32_t>(w & kIndexMask));
    }

private:
    static constexpr std::uint64_t kIndexMask = (1ull << 28) - 1;
    static std::uint32_t rowOf(std::uint64_t w) { return static_cast<std::uint32_t>(w >> 43); }
    static std::uint32_t colOf(std::uint64_t w) { return static_cast<std::uint32_t>(w >> 28) & 0x7fffu; }

    std::uint32_t add(std::string text);

    // A text that did not decode starts with this byte, which no formula holds.
    static constexpr char kBadMark = '\x01';
    static constexpr char kArrayMark = '\x02';
    std::deque<std::string> texts_;  // stable, so that the index below may view them
    std::unordered_map<std::string_view, std::uint32_t> index_;  // while the sheet is read
    std::vector<std::uint64_t> cells_;  // row 21 bits, column 15, index 28
};

}  // namespace soronea::excel
