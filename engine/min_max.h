#pragma once
#include <cstdint>

namespace soronea::engine {

// The larger of two: a when a is strictly greater than b, else b.
constexpr std::int64_t MaxOf(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
// The smaller of two: a when a < b, else b.
constexpr std::int64_t MinOf(std::int64_t a, std::int64_t b) { return a < b ? a : b; }

}  // namespace soronea::engine
