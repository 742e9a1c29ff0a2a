/*
 * Chooses the encryption scheme from the version and flags at the start of EncryptionInfo, and
 * holds the size check the schemes can share. After parse, keyFor and decrypt only forward to the
 * chosen scheme; the key that keyFor returns is what decrypt expects.
 */
#include "excel/crypto/ooxml_encryption.h"

#include "excel/crypto/ooxml_scheme.h"
#include "excel/open_error.h"

namespace soronea::excel::crypto {

void OoxmlEncryption::Scheme::corrupt(const std::string& what) const {
    throw OpenError(OpenFailure::Corrupt, path, what);
}

std::size_t OoxmlEncryption::Scheme::statedSize(std::span<const unsigned char> package, std::size_t block) const {
    if (package.size() < 8) corrupt("EncryptedPackage: no size");
    std::uint64_t stated = 0;
    for (int i = 7; i >= 0; --i) stated = (stated << 8) | package[static_cast<std::size_t>(i)];
    // Only whole blocks count as held. With 16-byte blocks, 5,000 stated bytes need at least 5,008
    // bytes of ciphertext after the prefix.
    const std::size_t held = (package.size() - 8) / block * block;
    if (stated > held) corrupt("EncryptedPackage: smaller than the " + std::to_string(stated) + " bytes it states");
    // Writers pad the last block, some to a whole segment; more than that is no package
    // of the size stated.
    if (held - stated > kPackageSegment + block)
        corrupt("EncryptedPackage: larger than the " + std::to_string(stated) + " bytes it states");
    return static_cast<std::size_t>(stated);
}

OoxmlEncryption::OoxmlEncryption(std::unique_ptr<Scheme> scheme) : scheme_(std::move(scheme)) {}
// Defined here because unique_ptr needs the complete Scheme to delete it, and the class header
// only declares that type.
OoxmlEncryption::~OoxmlEncryption() = default;
OoxmlEncryption::OoxmlEncryption(OoxmlEncryption&&) noexcept = default;

OoxmlEncryption OoxmlEncryption::parse(std::span<const unsigned char> info, const std::string& path) {
    if (info.size() < 8) throw OpenError(OpenFailure::Corrupt, path, "EncryptionInfo too short");
    const unsigned major = info[0] | (info[1] << 8), minor = info[2] | (info[3] << 8);
    const std::uint32_t flags = info[4] | (info[5] << 8) | (info[6] << 16) | (std::uint32_t(info[7]) << 24);
    if (major == 4 && minor == 4) {
        if (flags != 0x40) throw OpenError(OpenFailure::Corrupt, path, "EncryptionInfo: agile flags");
        return OoxmlEncryption(parseAgile(info.subspan(8), path));
    }
    if ((major == 2 || major == 3 || major == 4) && minor == 2) {
        if (flags & 0x10) throw OpenError(OpenFailure::Unsupported, path, "extensible encryption");
        // The whole stream is passed on, since Standard::read counts its offsets from the version
        // field; the agile parser gets only what follows the first 8 bytes.
        return OoxmlEncryption(parseStandard(info, path));
    }
    if ((major == 3 || major == 4) && minor == 3)
        throw OpenError(OpenFailure::Unsupported, path, "extensible encryption");
    throw OpenError(OpenFailure::Unsupported, path,
                    "EncryptionInfo version " + std::to_string(major) + "." + std::to_string(minor));
}

std::optional<SecureBytes> OoxmlEncryption::keyFor(const Secret& password) const { return scheme_->keyFor(password); }

std::vector<unsigned char> OoxmlEncryption::decrypt(std::span<const unsigned char> package,
                                                    const SecureBytes& key) const {
    return scheme_->decrypt(package, key);
}

}  // namespace soronea::excel::crypto
