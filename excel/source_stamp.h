#pragma once
#include <cstdint>
#include <span>

namespace soronea::excel {

// What a file looked like when it was read: enough to tell later whether the same bytes
// are still there (another program may have saved over it or shrunk it meanwhile).
struct SourceStamp {
    bool known = false;  // false for a workbook not read from a file
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t hash = 0;

    bool operator==(const SourceStamp&) const = default;
};

// A fast 64-bit hash of the bytes; no defence against a forger, only against change.
std::uint64_t contentHash(std::span<const unsigned char> bytes);

}  // namespace soronea::excel
