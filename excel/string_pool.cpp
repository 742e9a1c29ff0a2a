/*
 * Packs texts end to end in one buffer; offsets_ holds one more entry than there are texts, so two
 * neighbouring entries bound each text.
 */
#include "excel/string_pool.h"

namespace soronea::excel {

std::uint32_t StringPool::add(std::string_view text) {
    data_.append(text);
    offsets_.push_back(data_.size());
    return static_cast<std::uint32_t>(offsets_.size() - 2);
}

std::uint32_t StringPool::addRich(std::string_view text, std::vector<RunFont> runs) {
    const auto index = add(text);
    if (!runs.empty()) runs_.emplace(index, std::move(runs));
    return index;
}

void StringPool::append(const StringPool& from) {
    data_.append(from.data_);
    // Still the end of this pool's own texts: with 5 bytes held, a text ending at 3 in `from` ends
    // at 8 here.
    const std::uint64_t base = offsets_.back();
    offsets_.reserve(offsets_.size() + from.size());
    for (std::size_t k = 1; k < from.offsets_.size(); ++k) offsets_.push_back(base + from.offsets_[k]);
    const auto first = static_cast<std::uint32_t>(offsets_.size() - 1 - from.size());
    for (const auto& [index, runs] : from.runs_) runs_.emplace(first + index, runs);
}

}  // namespace soronea::excel
