/*
 * Turns the sheets chosen for two workbooks into the pairs a run compares, and words what is left
 * over. Pairs come from either positions in the two selections or equal names. unpairedSheets
 * works on the finished pairs, whichever way they were made, and unpairedText turns one of its
 * results into a sentence.
 */
#include "engine/comparison_request.h"

#include <algorithm>
#include <cstdint>

#include "engine/min_max.h"

namespace soronea::engine {

std::vector<SheetPair> pairBySelectionOrder(const std::vector<ListedSheet>& selected1,
                                            const std::vector<ListedSheet>& selected2) {
    // Selections of 3 and 2 sheets give 2 pairs, and an empty selection gives none.
    const auto count = static_cast<std::size_t>(
        MinOf(static_cast<std::int64_t>(selected1.size()), static_cast<std::int64_t>(selected2.size())));
    std::vector<SheetPair> pairs;
    pairs.reserve(count);
    for (std::size_t k = 0; k < count; ++k) pairs.push_back({selected1[k], selected2[k]});
    return pairs;
}

std::vector<SheetPair> pairByName(const std::vector<ListedSheet>& selected1, const std::vector<ListedSheet>& listed2) {
    std::vector<SheetPair> pairs;
    for (const ListedSheet& one : selected1) {
        // Names must be equal byte for byte, so "Stock" and "stock" stay unpaired.
        const auto two = std::find_if(listed2.begin(), listed2.end(),
                                      [&](const ListedSheet& s) { return s.name == one.name; });
        if (two != listed2.end()) pairs.push_back({one, *two});
    }
    return pairs;
}

std::vector<UnpairedSheet> unpairedSheets(const std::vector<ListedSheet>& selected1,
                                          const std::vector<ListedSheet>& selected2, const std::vector<SheetPair>& pairs) {
    std::vector<UnpairedSheet> out;
    const auto leftOut = [&](Side side, const std::vector<ListedSheet>& selected) {
        for (const ListedSheet& s : selected) {
            // Compares positions rather than names, so a namesake of a paired sheet is still
            // reported.
            const bool paired = std::any_of(pairs.begin(), pairs.end(), [&](const SheetPair& p) {
                return (side == Side::One ? p.sheet1 : p.sheet2).number == s.number;
            });
            if (!paired) out.push_back({side, s.name});
        }
    };
    leftOut(Side::One, selected1);
    leftOut(Side::Two, selected2);
    return out;
}

std::string unpairedText(const UnpairedSheet& sheet) {
    return "ファイル" + std::to_string(number(sheet.side)) + "のシート「" + sheet.name + "」は組になっていません。";
}

}  // namespace soronea::engine
