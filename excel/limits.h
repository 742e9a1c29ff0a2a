#pragma once
#include <cstdint>

namespace soronea::excel::limits {

// Bounds past which a file is refused as too large; each keeps a hostile file's cost
// in time and memory small while leaving room for every real workbook.
constexpr std::uint64_t kMaxPartBytes = 512ull << 20;        // one inflated package part
constexpr std::uint64_t kMaxTotalBytes = 2048ull << 20;      // all inflated parts together
// A big part that inflates more than this many times its stored size is a zip bomb:
// real sheet XML compresses some 5 to 50 times, deflate's ceiling is about 1032.
constexpr std::uint64_t kMaxInflateRatio = 400;
constexpr std::uint64_t kInflateRatioFrom = 64ull << 20;     // parts below this are not judged
constexpr std::uint64_t kMaxCellsPerSheet = 50'000'000;
constexpr std::uint64_t kMaxCellsPerWorkbook = 100'000'000;
constexpr std::uint32_t kMaxSheets = 10'000;
constexpr std::uint64_t kMaxStringBytes = 32767 * 4;          // one text, UTF-8
constexpr std::uint32_t kMaxXmlDepth = 256;

}  // namespace soronea::excel::limits
