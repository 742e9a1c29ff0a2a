#include "excel/source_stamp.h"

#include <cstring>

namespace soronea::excel {

std::uint64_t contentHash(std::span<const unsigned char> bytes) {
    // Four independent lanes of multiply-and-rotate keep the multiplier busy: a 30 MB
    // package hashes in a few milliseconds.
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    std::uint64_t lane[4] = {1, 2, 3, 4};
    const unsigned char* p = bytes.data();
    std::size_t n = bytes.size();
    auto mix = [](std::uint64_t h, std::uint64_t w) {
        h ^= w * kMul;
        h = (h << 31) | (h >> 33);
        return h * 0xC2B2AE3D27D4EB4Full;
    };
    for (; n >= 32; p += 32, n -= 32) {
        for (int i = 0; i < 4; ++i) {
            std::uint64_t w;
            std::memcpy(&w, p + 8 * i, 8);
            lane[i] = mix(lane[i], w);
        }
    }
    std::uint64_t h = bytes.size();
    for (const std::uint64_t l : lane) h = mix(h, l);
    for (; n > 0; ++p, --n) h = mix(h, *p);
    return h ^ (h >> 29);
}

}  // namespace soronea::excel
