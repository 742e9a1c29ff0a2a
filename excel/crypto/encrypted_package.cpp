/*
 * Opens a password-protected OOXML package held in an OLE2 container: reads its two streams,
 * parses the encryption parameters, finds the password, then decrypts the package.
 */
#include "excel/crypto/encrypted_package.h"

#include "excel/crypto/ooxml_encryption.h"
#include "excel/crypto/password_attempts.h"
#include "excel/open_error.h"
#include "excel/container/ole_container.h"

namespace soronea::excel::crypto {

DecryptedPackage openEncryptedPackage(const Source& source, const OpenOptions& options) {
    const auto info = xls::readOleStream(source, "EncryptionInfo");
    const auto package = xls::readOleStream(source, "EncryptedPackage", true);
    if (!info || !package) throw OpenError(OpenFailure::Corrupt, source.path, "encrypted package without its streams");
    const OoxmlEncryption encryption = OoxmlEncryption::parse(*info, source.path);
    // An attempt only works out the key through keyFor; the package itself is decrypted once, with
    // the key that passed.
    auto unlocked = unlockWith(source.path, options, true, "encrypted OOXML package",
                               [&](const Secret& password) { return encryption.keyFor(password); });
    return {encryption.decrypt(*package, unlocked.value), std::move(unlocked.password)};
}

}  // namespace soronea::excel::crypto
