/*
 * Turns two selections of sheets into the pairs of a run, matched by their place in each list.
 */
#include "engine/comparison_request.h"

#include <cstdint>

#include "engine/min_max.h"

namespace soronea::engine {

std::vector<SheetPair> pairBySelectionOrder(const std::vector<ListedSheet>& selected1,
                                            const std::vector<ListedSheet>& selected2) {
    const auto count = static_cast<std::size_t>(
        MinOf(static_cast<std::int64_t>(selected1.size()), static_cast<std::int64_t>(selected2.size())));
    std::vector<SheetPair> pairs;
    pairs.reserve(count);
    // Three sheets against two give count 2, so the third is left out; an empty side gives no
    // pairs.
    for (std::size_t k = 0; k < count; ++k) pairs.push_back({selected1[k], selected2[k]});
    return pairs;
}

}  // namespace soronea::engine
