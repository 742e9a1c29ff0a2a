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

}  // namespace soronea::excel
