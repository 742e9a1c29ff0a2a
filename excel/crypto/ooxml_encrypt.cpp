/*
 * Builds a password-protected workbook container from a plain package. The package is encrypted
 * with a fresh random key, and that key is in turn encrypted under keys derived from the password,
 * so the password never touches the package data itself. An HMAC over the finished ciphertext is
 * stored encrypted beside it. Everything a reader needs besides the password goes into an XML
 * descriptor, and both streams are written into one OLE container.
 */
#include "excel/crypto/ooxml_encrypt.h"

#include <nettle/nettle-meta.h>
#include <sys/random.h>

#include <stdexcept>

#include "excel/crypto/agile_key.h"
#include "excel/crypto/base64.h"
#include "excel/crypto/block_cipher.h"
#include "excel/crypto/digest.h"
#include "excel/crypto/ooxml_scheme.h"
#include "excel/container/ole_container.h"

namespace soronea::excel::crypto {
namespace {

constexpr std::uint32_t kSpinCount = 100'000;
// The descriptor text in params states these sizes as literals (16, 16 and 256 bits), so a change
// here must be made there too.
constexpr std::size_t kBlock = 16, kKeyBytes = 32, kSaltBytes = 16;

SecureBytes randomBytes(std::size_t n) {
    SecureBytes out(n);
    // getrandom may deliver fewer bytes than asked for, so the loop continues from what it already
    // has.
    for (std::size_t got = 0; got < n;) {
        const ssize_t r = getrandom(out.data() + got, n - got, 0);
        if (r <= 0) throw std::runtime_error("no random bytes");
        got += static_cast<std::size_t>(r);
    }
    return out;
}

SecureBytes encrypted(const BlockCipher& cipher, std::span<const unsigned char> iv, SecureBytes plain) {
    // Zero-fills to whole blocks, as CBC requires: 20 bytes become 32, while 32 stay 32. Nothing
    // marks the padding, so the true length must be known from elsewhere.
    plain.resize((plain.size() + kBlock - 1) / kBlock * kBlock, 0);
    cipher.cbcEncrypt(iv, plain.data(), plain.size());
    return plain;
}

std::string params(std::span<const unsigned char> salt) {
    return "saltSize=\"16\" blockSize=\"16\" keyBits=\"256\" hashSize=\"64\" cipherAlgorithm=\"AES\" "
           "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA512\" saltValue=\"" +
           toBase64(salt) + "\"";
}

}  // namespace

std::string encryptPackage(std::string_view package, const Secret& password) {
    Digest d(nettle_sha512);
    const SecureBytes dataSalt = randomBytes(kSaltBytes), keySalt = randomBytes(kSaltBytes);
    const SecureBytes secretKey = randomBytes(kKeyBytes);
    const auto cipher = BlockCipher::make(CipherAlgorithm::Aes, secretKey);

    std::string stream(8, '\0');
    // The plain size goes first, unencrypted and little-endian, and lets a reader cut off the
    // padding. A size of 5000 (0x1388) starts 88 13.
    for (int i = 0; i < 8; ++i) stream[static_cast<std::size_t>(i)] = static_cast<char>((package.size() >> (8 * i)) & 0xFF);
    // A package of 5000 bytes gives segment 0 with 4096 bytes and segment 1 with 904, padded to
    // 912; the stream is then 8 + 4096 + 912 = 5016 bytes.
    for (std::size_t at = 0, segment = 0; at < package.size(); at += kPackageSegment, ++segment) {
        SecureBytes part(package.begin() + static_cast<std::ptrdiff_t>(at),
                         package.begin() + static_cast<std::ptrdiff_t>(std::min(package.size(), at + kPackageSegment)));
        const auto index = le32(static_cast<std::uint32_t>(segment));
        // The IV depends on the segment's index, so equal segments encrypt differently and each
        // can be decrypted on its own.
        const SecureBytes c = encrypted(*cipher, derivedIv(d, dataSalt, index, kBlock), std::move(part));
        stream.append(reinterpret_cast<const char*>(c.data()), c.size());
    }

    const SecureBytes hmacKey = randomBytes(64);
    const auto* streamBytes = reinterpret_cast<const unsigned char*>(stream.data());
    // Must follow the loop: the HMAC covers the size prefix and all ciphertext, padding included.
    const SecureBytes hmacValue = hmac(nettle_sha512, hmacKey, {streamBytes, stream.size()});
    const SecureBytes encryptedHmacKey = encrypted(*cipher, derivedIv(d, dataSalt, kHmacKeyBlock, kBlock), hmacKey);
    const SecureBytes encryptedHmacValue =
        encrypted(*cipher, derivedIv(d, dataSalt, kHmacValueBlock, kBlock), hmacValue);

    // The slow hash runs once; the block constants below then turn it into a separate key for each
    // of the three values.
    const SecureBytes h = spunPasswordHash(d, keySalt, password, kSpinCount);
    auto keyEncrypted = [&](std::span<const unsigned char> block, SecureBytes value) {
        const auto c = BlockCipher::make(CipherAlgorithm::Aes, fitted(d.of({h, block}), kKeyBytes));
        return encrypted(*c, fitted(keySalt, kBlock), std::move(value));
    };
    const SecureBytes verifier = randomBytes(kSaltBytes);
    // A reader decrypts this input and the hash of it, and compares them to tell a wrong password
    // without decrypting the package.
    const SecureBytes verifierInput = keyEncrypted(kVerifierInputBlock, verifier);
    const SecureBytes verifierValue = keyEncrypted(kVerifierValueBlock, d.of({verifier}));
    const SecureBytes keyValue = keyEncrypted(kKeyValueBlock, secretKey);

    // The explicit length is needed because the literal contains zero bytes; without it the string
    // would end after the first byte.
    std::string info("\x04\x00\x04\x00\x40\x00\x00\x00", 8);
    info += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
            "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\" "
            "xmlns:c=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\">"
            "<keyData " + params(dataSalt) + "/>"
            "<dataIntegrity encryptedHmacKey=\"" + toBase64(encryptedHmacKey) + "\" encryptedHmacValue=\"" +
            toBase64(encryptedHmacValue) + "\"/>"
            "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
            "<p:encryptedKey spinCount=\"" + std::to_string(kSpinCount) + "\" " + params(keySalt) +
            " encryptedVerifierHashInput=\"" + toBase64(verifierInput) + "\" encryptedVerifierHashValue=\"" +
            toBase64(verifierValue) + "\" encryptedKeyValue=\"" + toBase64(keyValue) + "\"/>"
            "</keyEncryptor></keyEncryptors></encryption>";
    return xls::writeOleStreams({{"EncryptionInfo", info}, {"EncryptedPackage", stream}});
}

}  // namespace soronea::excel::crypto
