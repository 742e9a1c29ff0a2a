#pragma once
#include <cstdint>
#include <span>

#include "excel/crypto/digest.h"
#include "excel/crypto/secret.h"

namespace soronea::excel::crypto {

// The block keys agile encryption derives its keys and IVs with.
inline constexpr unsigned char kVerifierInputBlock[] = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
inline constexpr unsigned char kVerifierValueBlock[] = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
inline constexpr unsigned char kKeyValueBlock[] = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};
inline constexpr unsigned char kHmacKeyBlock[] = {0x5f, 0xb2, 0xad, 0x01, 0x0c, 0xb9, 0xe1, 0xf6};
inline constexpr unsigned char kHmacValueBlock[] = {0xa0, 0x67, 0x7f, 0x02, 0xb2, 0x2c, 0x84, 0x33};

// A hash or key cut to `n` bytes, or padded to it with 0x36 as the format pads.
inline SecureBytes fitted(SecureBytes b, std::size_t n) {
    b.resize(n, 0x36);
    return b;
}

// The password's hash after `spinCount` rounds over the salt, from which the block keys
// are derived.
inline SecureBytes spunPasswordHash(Digest& d, std::span<const unsigned char> salt, const Secret& password,
                                    std::uint32_t spinCount) {
    const SecureBytes pw = password.utf16le();
    SecureBytes h = d.of({salt, pw});
    for (std::uint32_t i = 0; i < spinCount; ++i) {
        const auto it = le32(i);
        d.into(h.data(), {it, h});
    }
    return h;
}

// The segment IV of the package and the IVs of the integrity values: the hash of the
// package salt and a block key, fitted to the block.
inline SecureBytes derivedIv(Digest& d, std::span<const unsigned char> salt, std::span<const unsigned char> block,
                             std::size_t blockSize) {
    return fitted(d.of({salt, block}), blockSize);
}

}  // namespace soronea::excel::crypto
