/*
 * Reads the binary header and verifier of standard encryption, derives the AES key from the
 * password and decrypts the package with it. read has to run before keyFor, because it checks the
 * sizes and fills the key length, salt and verifier fields; parseStandard sees to that order.
 * keyFor hands out a key only when the decrypted verifier matches its hash, and decrypt then uses
 * that key. Decryption is in ECB mode, so no IV is involved.
 */
#include <nettle/nettle-meta.h>

#include "excel/crypto/block_cipher.h"
#include "excel/crypto/digest.h"
#include "excel/crypto/ooxml_scheme.h"
#include "excel/open_error.h"

namespace soronea::excel::crypto {
namespace {

constexpr std::uint32_t kSpinCount = 50'000;  // fixed by the format
constexpr std::uint32_t kFlagAes = 0x20;

// The caller must make sure that four bytes exist at `at`. The top byte is widened to unsigned
// first, so that its shift cannot run into the sign bit of an int.
std::uint32_t u32(std::span<const unsigned char> b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

class Standard final : public OoxmlEncryption::Scheme {
public:
    explicit Standard(const std::string& p) : Scheme(p) {}

    void read(std::span<const unsigned char> info) {
        if (info.size() < 12) corrupt("EncryptionInfo too short");
        const std::uint32_t headerSize = u32(info, 8);
        constexpr std::size_t header = 12;
        // Comparing with what remains, rather than adding, keeps a huge headerSize from wrapping.
        // The minimum of 32 covers the fixed fields read below.
        if (headerSize < 32 || headerSize > info.size() - header) corrupt("EncryptionHeader size");
        const std::uint32_t flags = u32(info, header);
        const std::uint32_t algId = u32(info, header + 8), hashId = u32(info, header + 12);
        std::uint32_t keyBits = u32(info, header + 16);
        // With algId 0 the flags decide: the AES flag lets parsing go on, its absence means RC4.
        if (algId == 0x6801 || (algId == 0 && !(flags & kFlagAes)))
            throw OpenError(OpenFailure::Unsupported, path, "standard encryption with RC4");
        if (algId != 0 && algId != 0x660E && algId != 0x660F && algId != 0x6610)
            corrupt("EncryptionHeader: algorithm " + std::to_string(algId));
        if (hashId != 0 && hashId != 0x8004) corrupt("EncryptionHeader: hash " + std::to_string(hashId));
        // A zero keySize takes the algorithm's own size, so 0x6610 gives 256. A stated size must
        // match the algorithm, except with algId 0, where 128, 192 and 256 are all accepted.
        if (keyBits == 0) keyBits = algId == 0x660F ? 192 : algId == 0x6610 ? 256 : 128;
        const std::uint32_t fromAlg = algId == 0x660F ? 192 : algId == 0x6610 ? 256 : 128;
        if (keyBits != fromAlg && algId != 0) corrupt("EncryptionHeader: keySize " + std::to_string(keyBits));
        if (keyBits != 128 && keyBits != 192 && keyBits != 256) corrupt("EncryptionHeader: keySize " + std::to_string(keyBits));
        keyBytes_ = keyBits / 8;

        const std::size_t v = header + headerSize;
        // One check covers every read below: salt size, 16 salt bytes, 16 verifier bytes, hash
        // size and 32 bytes of encrypted hash, 72 in all from `v`.
        if (info.size() < v + 4 + 16 + 16 + 4 + 32) corrupt("EncryptionVerifier too short");
        if (u32(info, v) != 16) corrupt("EncryptionVerifier: salt size");
        salt_.assign(info.begin() + static_cast<std::ptrdiff_t>(v + 4), info.begin() + static_cast<std::ptrdiff_t>(v + 20));
        verifier_.assign(info.begin() + static_cast<std::ptrdiff_t>(v + 20), info.begin() + static_cast<std::ptrdiff_t>(v + 36));
        if (u32(info, v + 36) != 20) corrupt("EncryptionVerifier: hash size");
        verifierHash_.assign(info.begin() + static_cast<std::ptrdiff_t>(v + 40),
                             info.begin() + static_cast<std::ptrdiff_t>(v + 72));
    }

    std::optional<SecureBytes> keyFor(const Secret& password) const override {
        Digest d(nettle_sha1);
        const SecureBytes pw = password.utf16le();
        // The salt comes before the password, and in each round the counter comes before the
        // previous hash. Another order gives another key.
        SecureBytes h = d.of({salt_, pw});
        for (std::uint32_t i = 0; i < kSpinCount; ++i) {
            const auto it = le32(i);
            d.into(h.data(), {it, h});
        }
        const auto zero = le32(0);
        const SecureBytes final = d.of({h, zero});
        // One SHA-1 digest has 20 bytes, too few for a 24- or 32-byte key. Hashing two differently
        // filled 64-byte buffers, each mixed with `final` in its first 20 bytes, gives 40, which
        // are then cut to keyBytes_.
        SecureBytes x1(64, 0x36), x2(64, 0x5C);
        for (std::size_t i = 0; i < final.size(); ++i) {
            x1[i] ^= final[i];
            x2[i] ^= final[i];
        }
        SecureBytes key = d.of({x1});
        const SecureBytes second = d.of({x2});
        key.insert(key.end(), second.begin(), second.end());
        key.resize(keyBytes_);

        const auto cipher = BlockCipher::make(CipherAlgorithm::Aes, key);
        SecureBytes verifier = verifier_, hash = verifierHash_;
        cipher->ecbDecrypt(verifier.data(), verifier.size());
        cipher->ecbDecrypt(hash.data(), hash.size());
        // The encrypted hash fills two blocks, 32 bytes, of which only the first 20 are the SHA-1
        // digest; the rest is padding and must not be compared.
        hash.resize(20);
        if (!sameBytes(d.of({verifier}), hash)) return std::nullopt;
        return key;
    }

    std::vector<unsigned char> decrypt(std::span<const unsigned char> package, const SecureBytes& key) const override {
        const std::size_t size = statedSize(package, 16);
        const auto cipher = BlockCipher::make(CipherAlgorithm::Aes, key);
        if (!cipher) corrupt("EncryptionHeader: key size");
        // ExtenXLS states a stream size that is no whole number of blocks: the blocks held count
        const std::size_t held = (package.size() - 8) / 16 * 16;
        // statedSize has already checked the 8-byte prefix and that `size` does not exceed `held`,
        // so the resize below only cuts padding: 5,008 decrypted bytes become the 5,000 stated.
        std::vector<unsigned char> out(package.begin() + 8, package.begin() + 8 + static_cast<std::ptrdiff_t>(held));
        cipher->ecbDecrypt(out.data(), out.size());
        out.resize(size);
        return out;
    }

private:
    std::size_t keyBytes_ = 16;
    SecureBytes salt_, verifier_, verifierHash_;
};

}  // namespace

std::unique_ptr<OoxmlEncryption::Scheme> parseStandard(std::span<const unsigned char> info, const std::string& path) {
    auto s = std::make_unique<Standard>(path);
    s->read(info);
    return s;
}

}  // namespace soronea::excel::crypto
