#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "excel/crypto/secret.h"

struct nettle_hash;

namespace soronea::excel::crypto {

using Bytes = std::span<const unsigned char>;

// A hash function the encrypted formats name: "MD5", "SHA1", "SHA-1", "SHA256", "SHA384",
// "SHA512" (letter case and the dash ignored). Null for any other.
const nettle_hash* hashNamed(std::string_view name);

// One hash function with its state, reused for the many rounds of a key derivation.
class Digest {
public:
    explicit Digest(const nettle_hash& hash);
    std::size_t size() const;
    // The hash of the parts one after the other.
    SecureBytes of(std::initializer_list<Bytes> parts);
    // The same into `out` (size() bytes), allocating nothing: the inner loop of a spin count.
    void into(unsigned char* out, std::initializer_list<Bytes> parts);
    const nettle_hash& hash() const { return hash_; }

private:
    const nettle_hash& hash_;
    SecureBytes ctx_;
};

// HMAC of `data` under `key` with the hash.
SecureBytes hmac(const nettle_hash& hash, Bytes key, Bytes data);

// Constant-time comparison of two equal-length byte strings; false for different lengths.
bool sameBytes(Bytes a, Bytes b);

// The little-endian bytes of a 32-bit number.
inline std::array<unsigned char, 4> le32(std::uint32_t v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}

}  // namespace soronea::excel::crypto
