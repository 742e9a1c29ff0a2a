/*
 * Opens workbooks encrypted with a password under the agile scheme of OOXML. parseAgile reads the
 * XML descriptor into an Agile object, keyFor tests a password and unwraps the package key, and
 * decrypt uses that key to check and decode the package. Two parameter sets run through it all:
 * data_ for the package and key_ for the password's key encryptor. Sizes are checked while
 * reading, and the later steps rely on that.
 */
#include <nettle/nettle-meta.h>

#include <charconv>
#include <optional>
#include <string>

#include "excel/crypto/agile_key.h"
#include "excel/crypto/base64.h"
#include "excel/crypto/block_cipher.h"
#include "excel/crypto/digest.h"
#include "excel/crypto/ooxml_scheme.h"
#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/xml/xml_reader.h"
#include "excel/xml/xml_text.h"

namespace soronea::excel::crypto {
namespace {

// The cipher and hash of keyData or of the password's key encryptor.
struct CipherParams {
    CipherAlgorithm cipher = CipherAlgorithm::Aes;
    const nettle_hash* hash = nullptr;
    // All three count bytes, though the descriptor states the key size in bits.
    std::size_t keyBytes = 0, blockSize = 0, hashSize = 0;
    SecureBytes salt;
};

// Reads and checks the attributes of the element the reader stands on, so it must be used before
// the reader moves on. Failed checks go to the scheme's corrupt(), and the code after such a call
// relies on it not returning.
class Attributes {
public:
    Attributes(const xml::XmlReader& r, const OoxmlEncryption::Scheme& scheme, std::string element)
        : r_(r), scheme_(scheme), element_(std::move(element)) {}

    std::string text(std::string_view name) const {
        if (!r_.has(name)) scheme_.corrupt(element_ + ": no " + std::string(name));
        return r_.attr(name);
    }
    std::uint64_t number(std::string_view name, std::uint64_t lo, std::uint64_t hi) const {
        const std::string t = text(name);
        std::uint64_t v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // The whole text must be digits: an empty text, "12x" or "-1" fails as surely as a number
        // out of range.
        if (ec != std::errc() || end != t.data() + t.size() || v < lo || v > hi)
            scheme_.corrupt(element_ + ": " + std::string(name) + " " + t + " outside " + std::to_string(lo) + ".." +
                            std::to_string(hi));
        return v;
    }
    SecureBytes bytes(std::string_view name) const {
        auto b = fromBase64(text(name));
        if (!b) scheme_.corrupt(element_ + ": " + std::string(name) + " is no base64");
        return std::move(*b);
    }

    // Separates two kinds of failure: an unknown cipher, chaining or hash is Unsupported, while
    // values that contradict each other are corrupt.
    CipherParams cipher() const {
        CipherParams p;
        const auto cipher = cipherNamed(text("cipherAlgorithm"));
        if (!cipher) throw OpenError(OpenFailure::Unsupported, scheme_.path, element_ + ": cipher " + text("cipherAlgorithm"));
        p.cipher = *cipher;
        const std::string chaining = text("cipherChaining");
        if (chaining != "ChainingModeCBC")
            throw OpenError(OpenFailure::Unsupported, scheme_.path, element_ + ": chaining " + chaining);
        p.hash = hashNamed(text("hashAlgorithm"));
        if (!p.hash) throw OpenError(OpenFailure::Unsupported, scheme_.path, element_ + ": hash " + text("hashAlgorithm"));
        p.hashSize = number("hashSize", 1, 64);
        // The size is stated apart from the algorithm's name; for SHA-512 it has to be 64.
        if (p.hashSize != p.hash->digest_size) scheme_.corrupt(element_ + ": hashSize does not fit the hash");
        const std::uint64_t keyBits = number("keyBits", 8, 1024);
        if (keyBits % 8) scheme_.corrupt(element_ + ": keyBits " + std::to_string(keyBits));
        p.keyBytes = keyBits / 8;
        p.blockSize = number("blockSize", 2, 4096);
        // a key of that size must make a cipher of that block size
        const SecureBytes probe(p.keyBytes, 0x55);
        // Tries the cipher with a dummy key, only to learn whether the sizes go together: 256 bits
        // make 32 bytes, which AES accepts with a block of 16. keyFor later uses the cipher it
        // makes for key_ without a null test, which holds because of this check.
        const auto c = BlockCipher::make(p.cipher, probe);
        if (!c) scheme_.corrupt(element_ + ": keyBits " + std::to_string(keyBits) + " do not fit the cipher");
        if (c->blockSize() != p.blockSize) scheme_.corrupt(element_ + ": blockSize does not fit the cipher");
        const std::uint64_t saltSize = number("saltSize", 1, 65536);
        p.salt = bytes("saltValue");
        if (p.salt.size() != saltSize) scheme_.corrupt(element_ + ": saltValue is not saltSize bytes");
        return p;
    }

private:
    const xml::XmlReader& r_;
    const OoxmlEncryption::Scheme& scheme_;
    std::string element_;
};

class Agile final : public OoxmlEncryption::Scheme {
public:
    explicit Agile(const std::string& p) : Scheme(p) {}

    // Fills the object from the descriptor in one pass over its elements. The first keyData,
    // dataIntegrity and password encryptedKey count, and repeats are ignored. Until this has
    // returned normally, keyFor and decrypt have nothing valid to work on.
    void read(std::string xml) {
        xml::toUtf8(xml, path, "EncryptionInfo");
        xml::XmlReader r(xml, path, "EncryptionInfo");
        bool keyData = false, integrity = false, password = false;
        bool inPasswordEncryptor = false;
        for (auto e = r.next(); e != xml::XmlReader::Event::Eof; e = r.next()) {
            // Leaving the encryptor clears the flag, so an encryptedKey outside it isn't taken for
            // the password's.
            if (e == xml::XmlReader::Event::End && r.name() == "keyEncryptor") inPasswordEncryptor = false;
            if (e != xml::XmlReader::Event::Start) continue;
            const std::string_view name = r.name();
            if (name == "keyData" && !keyData) {
                data_ = Attributes(r, *this, "keyData").cipher();
                keyData = true;
            } else if (name == "dataIntegrity" && !integrity) {
                const Attributes a(r, *this, "dataIntegrity");
                encryptedHmacKey_ = a.bytes("encryptedHmacKey");
                encryptedHmacValue_ = a.bytes("encryptedHmacValue");
                integrity = true;
            } else if (name == "keyEncryptor") {
                // A file may carry encryptors of other kinds, such as certificates; their
                // encryptedKey elements are skipped.
                inPasswordEncryptor = r.attr("uri") == "http://schemas.microsoft.com/office/2006/keyEncryptor/password";
            } else if (name == "encryptedKey" && inPasswordEncryptor && !password) {
                const Attributes a(r, *this, "encryptedKey");
                key_ = a.cipher();
                // the format allows up to 10,000,000; past our bound one wrong try costs too long
                spinCount_ = static_cast<std::uint32_t>(a.number("spinCount", 0, 10'000'000));
                // Refused here, before keyFor would spend that many hash rounds on each password.
                if (spinCount_ > limits::kMaxSpinCount)
                    throw OpenError(OpenFailure::TooLarge, path,
                                    "encryptedKey: spinCount " + std::to_string(spinCount_) + " past the bound");
                verifierInput_ = a.bytes("encryptedVerifierHashInput");
                verifierValue_ = a.bytes("encryptedVerifierHashValue");
                keyValue_ = a.bytes("encryptedKeyValue");
                password = true;
            }
        }
        if (!keyData) corrupt("EncryptionInfo: no keyData");
        // Unsupported rather than corrupt: the file can be intact but locked with another kind of
        // key.
        if (!password) throw OpenError(OpenFailure::Unsupported, path, "EncryptionInfo: no password key encryptor");
        // Values are decrypted in whole blocks and then cut to their real length, so each must be
        // a multiple of the block and at least that long. A 20-byte hash with 16-byte blocks needs
        // 32 bytes or more; with less, the later resize would pad with zeros instead of cutting.
        auto wholeBlocks = [&](const SecureBytes& b, std::size_t atLeast, std::size_t block, const char* what) {
            if (b.size() < atLeast || b.size() % block) corrupt(std::string("EncryptionInfo: ") + what + " size");
        };
        wholeBlocks(verifierInput_, key_.salt.size(), key_.blockSize, "encryptedVerifierHashInput");
        wholeBlocks(verifierValue_, key_.hashSize, key_.blockSize, "encryptedVerifierHashValue");
        // The wrapped key is encrypted with key_'s cipher but has the length data_ asks for, hence
        // the mix of the two sets.
        wholeBlocks(keyValue_, data_.keyBytes, key_.blockSize, "encryptedKeyValue");
        hasIntegrity_ = integrity;
        if (integrity) {
            wholeBlocks(encryptedHmacKey_, data_.hashSize, data_.blockSize, "encryptedHmacKey");
            wholeBlocks(encryptedHmacValue_, data_.hashSize, data_.blockSize, "encryptedHmacValue");
        }
    }

    // Returns the package key, or nullopt when the password doesn't match.
    std::optional<SecureBytes> keyFor(const Secret& password) const override {
        Digest d(*key_.hash);
        // The slow step, repeated spinCount_ times; its result is shared by the three block keys
        // below.
        const SecureBytes h = spunPasswordHash(d, key_.salt, password, spinCount_);
        auto keyOf = [&](std::span<const unsigned char> block) {
            // Hashing a different block constant onto the same password hash gives each stored
            // value its own key, cut or extended to the key size.
            return fitted(d.of({h, block}), key_.keyBytes);
        };
        auto decrypted = [&](std::span<const unsigned char> block, const SecureBytes& value) {
            SecureBytes out = value;
            // The salt itself, fitted to one block, is the IV for all three values.
            BlockCipher::make(key_.cipher, keyOf(block))->cbcDecrypt(fitted(key_.salt, key_.blockSize), out.data(),
                                                                       out.size());
            return out;
        };
        SecureBytes input = decrypted(kVerifierInputBlock, verifierInput_);
        // Cuts off the block padding; the hash must cover just the salt-sized input, or a right
        // password would fail.
        input.resize(key_.salt.size());
        SecureBytes value = decrypted(kVerifierValueBlock, verifierValue_);
        value.resize(key_.hashSize);
        // The password is right when the hash of the decrypted input equals the decrypted hash.
        if (!sameBytes(d.of({input}), value)) return std::nullopt;
        SecureBytes key = decrypted(kKeyValueBlock, keyValue_);
        key.resize(data_.keyBytes);
        return key;
    }

    // The package is an 8-byte length followed by the ciphertext. The key is the one keyFor
    // returned.
    std::vector<unsigned char> decrypt(std::span<const unsigned char> package, const SecureBytes& key) const override {
        const std::size_t size = statedSize(package, data_.blockSize);
        const auto cipher = BlockCipher::make(data_.cipher, key);
        if (!cipher) corrupt("EncryptionInfo: package key size");
        Digest d(*data_.hash);
        // Runs over the package as stored, before anything is decoded, so a damaged file stops
        // here. Without a dataIntegrity element the check is skipped.
        if (hasIntegrity_) checkIntegrity(package, *cipher, d);
        // Only whole blocks can be decrypted: 100 bytes after the length with 16-byte blocks leave
        // 96.
        const std::size_t held = (package.size() - 8) / data_.blockSize * data_.blockSize;
        std::vector<unsigned char> out(package.begin() + 8, package.begin() + 8 + static_cast<std::ptrdiff_t>(held));
        for (std::size_t at = 0, segment = 0; at < out.size(); at += kPackageSegment, ++segment) {
            const std::size_t n = std::min(kPackageSegment, out.size() - at);
            // Each segment starts afresh with an IV made from the data salt and its index, so the
            // index must advance together with the offset. The last segment may be shorter.
            const auto index = le32(static_cast<std::uint32_t>(segment));
            cipher->cbcDecrypt(derivedIv(d, data_.salt, index, data_.blockSize), out.data() + at, n);
        }
        // Drops the padding beyond the stated length.
        out.resize(size);
        return out;
    }

private:
    // The HMAC key and the expected HMAC are both encrypted with the package key, each under an IV
    // derived from its own block constant. The HMAC covers the whole package, including the 8-byte
    // length.
    void checkIntegrity(std::span<const unsigned char> package, const BlockCipher& cipher, Digest& d) const {
        auto decrypted = [&](std::span<const unsigned char> block, const SecureBytes& value) {
            SecureBytes out = value;
            cipher.cbcDecrypt(derivedIv(d, data_.salt, block, data_.blockSize), out.data(), out.size());
            // Drops the block padding, leaving as many bytes as the hash has.
            out.resize(data_.hashSize);
            return out;
        };
        const SecureBytes hmacKey = decrypted(kHmacKeyBlock, encryptedHmacKey_);
        const SecureBytes expected = decrypted(kHmacValueBlock, encryptedHmacValue_);
        if (!sameBytes(hmac(*data_.hash, hmacKey, package), expected))
            corrupt("EncryptedPackage: the integrity HMAC does not match");
    }

    CipherParams data_, key_;
    std::uint32_t spinCount_ = 0;
    SecureBytes verifierInput_, verifierValue_, keyValue_, encryptedHmacKey_, encryptedHmacValue_;
    bool hasIntegrity_ = false;
};

}  // namespace

std::unique_ptr<OoxmlEncryption::Scheme> parseAgile(std::span<const unsigned char> xml, const std::string& path) {
    auto agile = std::make_unique<Agile>(path);
    // read throws on a descriptor it can't accept, so a caller never receives a half-filled
    // scheme.
    agile->read(std::string(xml.begin(), xml.end()));
    return agile;
}

}  // namespace soronea::excel::crypto
