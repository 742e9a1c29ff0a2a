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
    // The cells of a filled formula find theirs without a copy.
    if (!index_.empty())
        if (const auto it = index_.find(relative); it != index_.end()) return it->second;
    return add(std::string(relative));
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
}

void SheetFormulas::finish() {
    const auto place = [](std::uint64_t w) { return w >> 28; };
    if (!std::is_sorted(cells_.begin(), cells_.end(), [&](auto a, auto b) { return place(a) < place(b); }))
        std::stable_sort(cells_.begin(), cells_.end(), [&](auto a, auto b) { return place(a) < place(b); });
    std::size_t out = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (out > 0 && place(cells_[out - 1]) == place(cells_[i])) cells_[out - 1] = cells_[i];
        else cells_[out++] = cells_[i];
    }
    cells_.resize(out);
    cells_.shrink_to_fit();
    index_ = {};
}

std::optional<std::uint32_t> SheetFormulas::at(std::uint32_t row, std::uint32_t col) const {
    const std::uint64_t key = Cell::placeOf(row, col);
    const auto it = std::lower_bound(cells_.begin(), cells_.end(), key,
                                     [](std::uint64_t w, std::uint64_t k) { return (w >> 28) < k; });
    if (it == cells_.end() || (*it >> 28) != key) return std::nullopt;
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
