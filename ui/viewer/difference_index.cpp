#include "ui/viewer/difference_index.h"

#include <algorithm>

namespace soronea::ui {
namespace {
std::uint64_t keyOf(const CellPosition& p) { return excel::Sheet::key(p.row, p.col); }
CellPosition positionOf(int sheet, std::uint64_t key) {
    return CellPosition{sheet, static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key & 0xFFFFFFFFu)};
}
}  // namespace

DifferenceIndex::DifferenceIndex(const excel::WorkbookData& workbook) {
    for (const auto& sheet : workbook.sheets) {
        std::vector<std::uint64_t> keys;
        keys.reserve(sheet->paintedCells().size());
        for (const auto& [key, color] : sheet->paintedCells()) keys.push_back(key);
        std::sort(keys.begin(), keys.end());
        total_ += keys.size();
        keys_.push_back(std::move(keys));
    }
}

std::size_t DifferenceIndex::countInSheet(int sheet) const {
    return sheet >= 0 && static_cast<std::size_t>(sheet) < keys_.size() ? keys_[static_cast<std::size_t>(sheet)].size()
                                                                        : 0;
}

std::optional<CellPosition> DifferenceIndex::next(const CellPosition& from, bool inclusive) const {
    if (total_ == 0 || keys_.empty()) return std::nullopt;
    const int sheets = static_cast<int>(keys_.size());
    const int start = std::clamp(from.sheet, 0, sheets - 1);
    const auto& here = keys_[static_cast<std::size_t>(start)];
    const std::uint64_t k = keyOf(from);
    auto it = inclusive ? std::lower_bound(here.begin(), here.end(), k) : std::upper_bound(here.begin(), here.end(), k);
    if (it != here.end()) return positionOf(start, *it);
    for (int step = 1; step <= sheets; ++step) {
        const int s = (start + step) % sheets;
        const auto& keys = keys_[static_cast<std::size_t>(s)];
        if (!keys.empty()) return positionOf(s, keys.front());
    }
    return std::nullopt;
}

std::optional<CellPosition> DifferenceIndex::previous(const CellPosition& from, bool inclusive) const {
    if (total_ == 0 || keys_.empty()) return std::nullopt;
    const int sheets = static_cast<int>(keys_.size());
    const int start = std::clamp(from.sheet, 0, sheets - 1);
    const auto& here = keys_[static_cast<std::size_t>(start)];
    const std::uint64_t k = keyOf(from);
    // the first key not before (or, inclusive, after) from; the one before it is the answer
    auto it = inclusive ? std::upper_bound(here.begin(), here.end(), k) : std::lower_bound(here.begin(), here.end(), k);
    if (it != here.begin()) return positionOf(start, *std::prev(it));
    for (int step = 1; step <= sheets; ++step) {
        const int s = ((start - step) % sheets + sheets) % sheets;
        const auto& keys = keys_[static_cast<std::size_t>(s)];
        if (!keys.empty()) return positionOf(s, keys.back());
    }
    return std::nullopt;
}

}  // namespace soronea::ui
