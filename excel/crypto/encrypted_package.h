#pragma once
#include <optional>
#include <vector>

#include "excel/crypto/password_source.h"
#include "excel/source.h"

namespace soronea::excel::crypto {

// A workbook package decrypted: the bytes any package reader opens (an .xlsx, .xlsm or
// .xlsb package; an OpenDocument package), and the password that opened it.
struct DecryptedPackage {
    std::vector<unsigned char> bytes;
    std::optional<Secret> password;  // empty when the built-in password opened it
};

// The package in an OLE2 container's EncryptedPackage stream, decrypted with the built-in
// password or one the options' source gives. Throws OpenError: Encrypted, WrongPassword,
// Corrupt, Unsupported, TooLarge.
DecryptedPackage openEncryptedPackage(const Source& source, const OpenOptions& options);

}  // namespace soronea::excel::crypto
