#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "excel/crypto/secret.h"

namespace soronea::excel::crypto {

enum class CipherAlgorithm { Aes, Des, TripleDes, Rc2, Blowfish };

// The cipher a format names: "AES", "DES", "3DES"/"DESede", "RC2"; empty for any other.
std::optional<CipherAlgorithm> cipherNamed(std::string_view name);

// One block cipher under one key, in the chaining modes the encrypted formats use.
// Lengths are whole blocks (CFB: any length).
class BlockCipher {
public:
    // Empty when the key length does not fit the algorithm (AES: 16, 24 or 32 bytes; DES 8;
    // 3DES 24; RC2 1 to 128; Blowfish 4 to 56).
    static std::optional<BlockCipher> make(CipherAlgorithm algorithm, std::span<const unsigned char> key);
    std::size_t blockSize() const { return block_; }

    void cbcDecrypt(std::span<const unsigned char> iv, unsigned char* data, std::size_t n) const;
    void cbcEncrypt(std::span<const unsigned char> iv, unsigned char* data, std::size_t n) const;
    void ecbDecrypt(unsigned char* data, std::size_t n) const;
    void cfbDecrypt(std::span<const unsigned char> iv, unsigned char* data, std::size_t n) const;

private:
    using BlockFunc = void (*)(const void* ctx, std::size_t length, std::uint8_t* dst, const std::uint8_t* src);
    BlockCipher() = default;
    SecureBytes ivOf(std::span<const unsigned char> iv) const;
    SecureBytes enc_, dec_;  // the key schedules
    BlockFunc encrypt_ = nullptr, decrypt_ = nullptr;
    std::size_t block_ = 16;
};

// AES-256-GCM with a 16-byte tag: decrypts `data` in place and says whether the tag matches.
bool aes256GcmDecrypt(std::span<const unsigned char> key, std::span<const unsigned char> iv, unsigned char* data,
                      std::size_t n, std::span<const unsigned char> tag);

}  // namespace soronea::excel::crypto
