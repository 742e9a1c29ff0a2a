#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "excel/string_pool.h"

namespace soronea::excel {

// Adds plain texts to a pool, giving a text that came shortly before the index it already
// has. Texts repeat down the columns of real sheets (an account, a department, a code),
// and a sheet of inline strings would otherwise hold each of them once per cell: a
// ledger's texts then take a fraction of the memory. A few thousand slots, each the last
// text of its hash, catch the repeats of small sets at the cost of one hash a text.
class RepeatedTexts {
public:
    explicit RepeatedTexts(StringPool& pool) : pool_(pool) { slots_.fill(kNone); }
    std::uint32_t add(std::string_view text) {
        // Long texts seldom repeat, and hashing them costs more than it saves.
        if (text.size() > kLongest) return pool_.add(text);
        std::uint32_t& slot = slots_[std::hash<std::string_view>{}(text) & (kSlots - 1)];
        if (slot != kNone && pool_.get(slot) == text) return slot;
        slot = pool_.add(text);
        return slot;
    }

private:
    static constexpr std::size_t kSlots = 4096;
    static constexpr std::size_t kLongest = 128;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    StringPool& pool_;
    std::array<std::uint32_t, kSlots> slots_;
};

}  // namespace soronea::excel
