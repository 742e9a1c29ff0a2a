#include "excel/sheet_formulas.h"

#include <algorithm>

#include "excel/formula_text.h"
#include "excel/sheet.h"

namespace soronea::excel {

std::uint32_t SheetFormulas::add(std::string text) {
    if (index_.empty() && !texts_.empty())  // asked again after finish(): index what is there
        for (std::uint32_t i = 0; i < texts_.size(); ++i) index_.emplace(texts_[i], i);
    if (const auto it = index_.find(text); it != index_.end()) return it->second;
    const auto i = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(std::move(text));
    index_.emplace(texts_.back(), i);
    return i;
}

std::uint32_t SheetFormulas::intern(std::string_view relative) {
    // The cells of a filled formula find theirs without a copy, most without a look-up.
    if (last_ < texts_.size() && texts_[last_] == relative) return last_;
    if (!index_.empty())
        if (const auto it = index_.find(relative); it != index_.end()) return last_ = it->second;
    return last_ = add(std::string(relative));
}

std::uint32_t SheetFormulas::internA1(std::string_view a1, std::uint32_t row, std::uint32_t col) {
    if (col == 0) {
        relativeFormula(a1, row, col, scratch_, nullptr);
        return intern(scratch_);
    }
    if (above_.size() < col) above_.resize(col);
    Above& above = above_[col - 1];
    if (above.index != kNoIndex && movedDown(above.a1, above.rows, above.row, a1, row)) {
        above.row = row;
        above.a1.assign(a1);
        return above.index;
    }
    relativeFormula(a1, row, col, scratch_, &above.rows);
    above.row = row;
    above.a1.assign(a1);
    return above.index = intern(scratch_);
}

std::uint32_t SheetFormulas::internArray(std::string_view relative) {
    std::string text(1, kArrayMark);
    text += relative;
    return add(std::move(text));
}

std::uint32_t SheetFormulas::internBad(std::string_view reason) {
    std::string text(1, kBadMark);
    text += reason;
    return add(std::move(text));
}

void SheetFormulas::set(std::uint32_t row, std::uint32_t col, std::uint32_t index) {
    // Places come checked from the sheet builder; an index past 28 bits cannot come from
    // a sheet, which holds fewer cells.
    cells_.push_back((Cell::placeOf(row, col) << 28) | (index & kIndexMask));
    if (!blocks_.empty()) blocks_.clear();  // set again after finish(): the rows are indexed again by the next
}

void SheetFormulas::finish() {
    const auto place = [](std::uint64_t w) { return w >> 28; };
    // read in order, each place once, as most readers give them: nothing to sort or drop
    const bool inOrder = std::adjacent_find(cells_.begin(), cells_.end(),
                                            [&](auto a, auto b) { return place(a) >= place(b); }) == cells_.end();
    if (!inOrder) {
        if (!std::is_sorted(cells_.begin(), cells_.end(), [&](auto a, auto b) { return place(a) < place(b); }))
            std::stable_sort(cells_.begin(), cells_.end(), [&](auto a, auto b) { return place(a) < place(b); });
        std::size_t out = 0;
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            if (out > 0 && place(cells_[out - 1]) == place(cells_[i])) cells_[out - 1] = cells_[i];
            else cells_[out++] = cells_[i];
        }
        cells_.resize(out);
    }
    cells_.shrink_to_fit();
    index_ = {};
    std::string().swap(scratch_);
    std::vector<Above>().swap(above_);
    last_ = kNoIndex;
    indexRows();
}

void SheetFormulas::indexRows() {
    blocks_.clear();
    if (cells_.empty()) {
        blocks_.shrink_to_fit();
        return;
    }
    firstRow_ = rowOf(cells_.front());
    const std::uint32_t span = rowOf(cells_.back()) - firstRow_ + 1;
    // no more blocks than cells: the index costs at most half the cells' own words
    blockShift_ = 0;
    while ((std::size_t(span) >> blockShift_) > cells_.size()) ++blockShift_;
    const std::size_t count = (std::size_t(span - 1) >> blockShift_) + 1;
    blocks_.assign(count + 1, 0);
    std::size_t at = 0;
    for (std::size_t b = 0; b < count; ++b) {
        blocks_[b] = static_cast<std::uint32_t>(at);
        const std::uint64_t end = std::uint64_t(firstRow_) + (std::uint64_t(b + 1) << blockShift_);
        while (at < cells_.size() && rowOf(cells_[at]) < end) ++at;
    }
    blocks_[count] = static_cast<std::uint32_t>(cells_.size());
    blocks_.shrink_to_fit();
}

std::optional<std::uint32_t> SheetFormulas::at(std::uint32_t row, std::uint32_t col) const {
    auto from = cells_.begin(), to = cells_.end();
    if (!blocks_.empty()) {
        if (row < firstRow_) return std::nullopt;
        const std::size_t b = std::size_t(row - firstRow_) >> blockShift_;
        if (b + 1 >= blocks_.size()) return std::nullopt;
        from = cells_.begin() + blocks_[b];
        to = cells_.begin() + blocks_[b + 1];
    }
    const std::uint64_t key = Cell::placeOf(row, col);
    // a row of formulas side by side holds the column's one where its place says
    if (from != to && rowOf(*from) == row && col >= colOf(*from)) {
        const auto guess = from + (col - colOf(*from));
        if (guess < to && (*guess >> 28) == key) return static_cast<std::uint32_t>(*guess & kIndexMask);
    }
    const auto it = std::lower_bound(from, to, key, [](std::uint64_t w, std::uint64_t k) { return (w >> 28) < k; });
    if (it == to || (*it >> 28) != key) return std::nullopt;
    return static_cast<std::uint32_t>(*it & kIndexMask);
}

std::string_view SheetFormulas::relative(std::uint32_t index) const {
    if (index >= texts_.size() || (!texts_[index].empty() && texts_[index][0] == kBadMark)) return kBadFormula;
    return texts_[index];
}

std::optional<std::string_view> SheetFormulas::problem(std::uint32_t index) const {
    if (index >= texts_.size()) return std::string_view("no such formula");
    if (texts_[index].empty() || texts_[index][0] != kBadMark) return std::nullopt;
    return std::string_view(texts_[index]).substr(1);
}

std::string SheetFormulas::a1(std::uint32_t index, std::uint32_t row, std::uint32_t col) const {
    if (problem(index)) return std::string(kBadFormula);
    const std::string& text = texts_[index];
    if (!text.empty() && text[0] == kArrayMark) {
        std::string shown = "{";  // appended: a literal before a temporary sets off GCC 12's false -Wrestrict
        shown += a1Formula(std::string_view(text).substr(1), row, col);
        shown += '}';
        return shown;
    }
    return a1Formula(text, row, col);
}

}  // namespace soronea::excel
