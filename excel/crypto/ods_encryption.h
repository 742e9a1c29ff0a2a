#pragma once
#include "excel/crypto/encrypted_package.h"
#include "excel/source.h"

namespace soronea::excel::crypto {

// Whether an OpenDocument package's manifest lists encrypted entries.
bool isEncryptedOds(const Source& source);

// The package with its encrypted entries decrypted, as a zip the OpenDocument reader opens:
// per entry AES-256-CBC with PBKDF2 over the SHA-256 start key, the older Blowfish-CFB with
// SHA-1, or one encrypted inner package with AES-256-GCM and Argon2id. A wrong password
// shows in the entry's checksum or GCM tag. Throws OpenError: Encrypted, WrongPassword,
// Corrupt, Unsupported, TooLarge.
DecryptedPackage openEncryptedOds(const Source& source, const OpenOptions& options);

}  // namespace soronea::excel::crypto
