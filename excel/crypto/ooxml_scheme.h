#pragma once
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "excel/crypto/ooxml_encryption.h"

namespace soronea::excel::crypto {

// One of the two schemes behind OoxmlEncryption.
struct OoxmlEncryption::Scheme {
    explicit Scheme(std::string p) : path(std::move(p)) {}
    virtual ~Scheme() = default;
    virtual std::optional<SecureBytes> keyFor(const Secret& password) const = 0;
    virtual std::vector<unsigned char> decrypt(std::span<const unsigned char> package, const SecureBytes& key) const = 0;
    [[noreturn]] void corrupt(const std::string& what) const;
    // The stated size of the EncryptedPackage stream's plain text, checked against the
    // ciphertext the stream holds (whole blocks of `block` bytes).
    std::size_t statedSize(std::span<const unsigned char> package, std::size_t block) const;
    std::string path;
};

// `xml`: EncryptionInfo past its 8-byte version and reserved field.
std::unique_ptr<OoxmlEncryption::Scheme> parseAgile(std::span<const unsigned char> xml, const std::string& path);
std::unique_ptr<OoxmlEncryption::Scheme> parseStandard(std::span<const unsigned char> info, const std::string& path);

inline constexpr std::size_t kPackageSegment = 4096;

}  // namespace soronea::excel::crypto
