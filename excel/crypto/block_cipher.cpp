/*
 * Wraps nettle's block ciphers behind one class, so that callers choose algorithm and key at run
 * time and then use the same mode methods. The factory checks the key length, expands the key into
 * byte buffers and stores two function pointers that cast those buffers back to the right context
 * type. The mode methods hand schedule, pointer and block size to nettle's generic CBC and CFB
 * code and work in place. They leave the object unchanged, so one cipher can serve many calls.
 * AES-256-GCM stands apart as a free function that builds its context for each call.
 */
#include "excel/crypto/block_cipher.h"

#include <nettle/aes.h>
#include <nettle/arctwo.h>
#include <nettle/blowfish.h>
#include <nettle/cbc.h>
#include <nettle/cfb.h>
#include <nettle/des.h>
#include <nettle/gcm.h>
#include <nettle/memops.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace soronea::excel::crypto {
namespace {

// Room for a nettle context, kept as raw bytes so that one pair of members can hold the schedule
// of whichever cipher was chosen.
template <class Ctx>
SecureBytes schedule() {
    return SecureBytes(sizeof(Ctx));
}

// The buffer must have come from schedule() with the same Ctx, as nothing here checks its size or
// type.
template <class Ctx>
Ctx* as(SecureBytes& b) {
    return reinterpret_cast<Ctx*>(b.data());
}

}  // namespace

// Compares in upper case, so "DESede" matches "DESEDE". Blowfish has no name here; callers that
// want it pass the enum value themselves.
std::optional<CipherAlgorithm> cipherNamed(std::string_view name) {
    std::string n;
    for (char c : name) n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (n == "AES") return CipherAlgorithm::Aes;
    if (n == "DES") return CipherAlgorithm::Des;
    // All three names lead to the same cipher, for which make() takes a 24-byte key and no other
    // length.
    if (n == "3DES" || n == "DESEDE" || n == "3DES_112") return CipherAlgorithm::TripleDes;
    if (n == "RC2") return CipherAlgorithm::Rc2;
    return std::nullopt;
}

// Each case tests the key length before the key is set, because the AES, DES and 3DES set-key
// functions take no length and read a fixed number of bytes. The captureless lambdas convert to
// BlockFunc and restore the context type that the case has just stored, so schedule, setter and
// lambdas of a case must name the same context.
std::optional<BlockCipher> BlockCipher::make(CipherAlgorithm algorithm, std::span<const unsigned char> key) {
    BlockCipher c;
    const std::size_t n = key.size();
    const unsigned char* k = key.data();
    switch (algorithm) {
    case CipherAlgorithm::Aes:
        if (n == 16) {
            c.enc_ = schedule<aes128_ctx>();
            // AES needs a second schedule for decryption. The ciphers below use one schedule in
            // both directions and leave dec_ empty.
            c.dec_ = schedule<aes128_ctx>();
            aes128_set_encrypt_key(as<aes128_ctx>(c.enc_), k);
            aes128_set_decrypt_key(as<aes128_ctx>(c.dec_), k);
            c.encrypt_ = [](const void* x, std::size_t l, std::uint8_t* d, const std::uint8_t* s) {
                aes128_encrypt(static_cast<const aes128_ctx*>(x), l, d, s);
            };
            c.decrypt_ = [](const void* x, std::size_t l, std::uint8_t* d, const std::uint8_t* s) {
                aes128_decrypt(static_cast<const aes128_ctx*>(x), l, d, s);
            };
        } else if (n == 24) {
            c.enc_ = schedule<aes192_ctx>();
            c.dec_ = schedule<aes192_ctx>();
            aes192_set_encrypt_key(as<aes192_ctx>(c.enc_), k);
            aes192_set_decrypt_key(as<aes192_ctx>(c.dec_), k);
            c.encrypt_ = [](const void* x, std::size_t l, std::uint8_t* d, const std::uint8_t* s) {
                aes192_encrypt(static_cast<const aes192_ctx*>(x), l, d, s);
            };
            c.decrypt_ = [](const void* x, std::size_t l, std::uint8_t* d, const std::uint8_t* s) {
                aes192_decrypt(static_cast<const aes192_ctx*>(x), l, d, s);
            };
        } else if (n == 32) {
            c.enc_ = schedule<aes256_ctx>();
            c.dec_ = schedule<aes256_ctx>();
            aes256_set_encrypt_key(as<aes256_ctx>(c.enc_), k);
            aes256_set_decrypt_key(as<aes256_ctx>(c.dec_), k);
            c.encrypt_ = [](const void* x, std::size_t l, std::uint8_t* d, const std::uint8_t* s) {
                aes256_encrypt(static_cast<const aes256_ctx*>(x), l, d, s);
            };
            c.decrypt_ = [](const void* x, std::size_t l, std::uint8_t* d, const std::uint8_t* s) {
                aes256_decrypt(static_cast<const aes256_ctx*>(x), l, d, s);
            };
        } else {
            return std::nullopt;
        }
        c.block_ = AES_BLOCK_SIZE;
        break;
    case CipherAlgorithm::Des:
        if (n != DES_KEY_SIZE) return std::nullopt;
        c.enc_ = schedule<des_ctx>();
        des_set_key(as<des_ctx>(c.enc_), k);  // a weak key still decrypts as written
        c.encrypt_ = [](const void* x, std::size_t l, std::uint8_t* d, const std::uint8_t* s) {
            des_encrypt(static_cast<const des_ctx*>(x), l, d, s);
        };
        c.decrypt_ = [](const void* x, std::size_t l, std::uint8_t* d, const std::uint8_t* s) {
            des_decrypt(static_cast<const des_ctx*>(x), l, d, s);
        };
        c.block_ = DES_BLOCK_SIZE;
        break;
    case CipherAlgorithm::TripleDes:
        if (n != DES3_KEY_SIZE) return std::nullopt;
        c.enc_ = schedule<des3_ctx>();
        des3_set_key(as<des3_ctx>(c.enc_), k);
        c.encrypt_ = [](const void* x, std::size_t l, std::uint8_t* d, const std::uint8_t* s) {
            des3_encrypt(static_cast<const des3_ctx*>(x), l, d, s);
        };
        c.decrypt_ = [](const void* x, std::size_t l, std::uint8_t* d, const std::uint8_t* s) {
            des3_decrypt(static_cast<const des3_ctx*>(x), l, d, s);
        };
        c.block_ = DES3_BLOCK_SIZE;
        break;
    case CipherAlgorithm::Rc2:
        if (n < ARCTWO_MIN_KEY_SIZE || n > ARCTWO_MAX_KEY_SIZE) return std::nullopt;
        c.enc_ = schedule<arctwo_ctx>();
        arctwo_set_key(as<arctwo_ctx>(c.enc_), n, k);
        c.encrypt_ = [](const void* x, std::size_t l, std::uint8_t* d, const std::uint8_t* s) {
            // nettle's RC2 functions take a non-const context, so the const of BlockFunc has to be
            // cast away.
            arctwo_encrypt(static_cast<arctwo_ctx*>(const_cast<void*>(x)), l, d, s);
        };
        c.decrypt_ = [](const void* x, std::size_t l, std::uint8_t* d, const std::uint8_t* s) {
            arctwo_decrypt(static_cast<arctwo_ctx*>(const_cast<void*>(x)), l, d, s);
        };
        c.block_ = ARCTWO_BLOCK_SIZE;
        break;
    case CipherAlgorithm::Blowfish:
        if (n < BLOWFISH_MIN_KEY_SIZE || n > BLOWFISH_MAX_KEY_SIZE) return std::nullopt;
        c.enc_ = schedule<blowfish_ctx>();
        blowfish_set_key(as<blowfish_ctx>(c.enc_), n, k);
        c.encrypt_ = [](const void* x, std::size_t l, std::uint8_t* d, const std::uint8_t* s) {
            blowfish_encrypt(static_cast<const blowfish_ctx*>(x), l, d, s);
        };
        c.decrypt_ = [](const void* x, std::size_t l, std::uint8_t* d, const std::uint8_t* s) {
            blowfish_decrypt(static_cast<const blowfish_ctx*>(x), l, d, s);
        };
        c.block_ = BLOWFISH_BLOCK_SIZE;
        break;
    }
    // Fills dec_ for the ciphers with a single schedule, so the decrypting methods can use dec_
    // without asking which cipher it is.
    if (c.dec_.empty()) c.dec_ = c.enc_;
    return c;
}

// An IV of the cipher's block size: cut, or padded with zeros.
SecureBytes BlockCipher::ivOf(std::span<const unsigned char> iv) const {
    SecureBytes v(block_, 0);
    std::copy_n(iv.begin(), std::min(iv.size(), block_), v.begin());
    return v;
}

void BlockCipher::cbcDecrypt(std::span<const unsigned char> iv, unsigned char* data, std::size_t n) const {
    SecureBytes v = ivOf(iv);
    // nettle writes the last ciphertext block back into the IV as it chains. The copy in `v` takes
    // that write, so the caller's IV stays as it was and each call starts a new chain.
    cbc_decrypt(dec_.data(), decrypt_, block_, v.data(), n, data, data);
}

void BlockCipher::cbcEncrypt(std::span<const unsigned char> iv, unsigned char* data, std::size_t n) const {
    SecureBytes v = ivOf(iv);
    cbc_encrypt(enc_.data(), encrypt_, block_, v.data(), n, data, data);
}

// Without an IV or chaining, equal blocks decrypt to equal blocks, and `n` must be a multiple of
// the block size.
void BlockCipher::ecbDecrypt(unsigned char* data, std::size_t n) const { decrypt_(dec_.data(), n, data, data); }

void BlockCipher::cfbDecrypt(std::span<const unsigned char> iv, unsigned char* data, std::size_t n) const {
    SecureBytes v = ivOf(iv);
    // CFB runs the cipher forwards even to decrypt, since it only makes a key stream from the
    // previous ciphertext; hence enc_ and encrypt_. With dec_ an AES key would give garbage.
    cfb_decrypt(enc_.data(), encrypt_, block_, v.data(), n, data, data);
}

// The data is overwritten before the tag is compared, so on false after that point the caller must
// throw the buffer away. A wrong key or tag length or an empty IV returns false with the data
// untouched.
bool aes256GcmDecrypt(std::span<const unsigned char> key, std::span<const unsigned char> iv, unsigned char* data,
                      std::size_t n, std::span<const unsigned char> tag) {
    if (key.size() != AES256_KEY_SIZE || tag.size() != GCM_DIGEST_SIZE || iv.empty()) return false;
    SecureBytes ctx(sizeof(gcm_aes256_ctx));
    auto* c = reinterpret_cast<gcm_aes256_ctx*>(ctx.data());
    gcm_aes256_set_key(c, key.data());
    gcm_aes256_set_iv(c, iv.size(), iv.data());
    gcm_aes256_decrypt(c, n, data, data);
    unsigned char digest[GCM_DIGEST_SIZE];
    // The tag covers the whole ciphertext, so it can be taken only after the last byte went
    // through the decrypt call.
    gcm_aes256_digest(c, sizeof digest, digest);
    return memeql_sec(digest, tag.data(), sizeof digest) != 0;
}

}  // namespace soronea::excel::crypto
