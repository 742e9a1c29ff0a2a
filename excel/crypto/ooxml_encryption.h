#pragma once
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "excel/crypto/secret.h"

namespace soronea::excel::crypto {

// The EncryptionInfo stream of an encrypted OOXML package: agile encryption (version 4.4)
// or standard encryption (x.2, AES). Parsing checks every parameter against what the
// format allows and the bounds of excel/limits.h, so that trying a password costs a
// bounded time and decrypting reads no byte outside the streams.
class OoxmlEncryption {
public:
    // Throws OpenError: Corrupt for a damaged or out-of-range header, Unsupported for a
    // scheme the format allows but we do not read (extensible encryption, a certificate
    // only), TooLarge for a spin count past the bound.
    static OoxmlEncryption parse(std::span<const unsigned char> info, const std::string& path);
    ~OoxmlEncryption();
    OoxmlEncryption(OoxmlEncryption&&) noexcept;

    // The package key for the password; empty when the password is wrong.
    std::optional<SecureBytes> keyFor(const Secret& password) const;
    // The decrypted package of the EncryptedPackage stream; with agile encryption, only
    // once its integrity HMAC matches. Throws OpenError Corrupt.
    std::vector<unsigned char> decrypt(std::span<const unsigned char> package, const SecureBytes& key) const;

    struct Scheme;

private:
    explicit OoxmlEncryption(std::unique_ptr<Scheme> scheme);
    std::unique_ptr<Scheme> scheme_;
};

}  // namespace soronea::excel::crypto
