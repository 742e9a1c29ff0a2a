#pragma once
#include <string>
#include <string_view>

#include "excel/crypto/secret.h"

namespace soronea::excel::crypto {

// A workbook package encrypted as the office suite encrypts it by default: agile
// encryption, AES-256 in CBC mode, SHA-512 with 100,000 rounds, the integrity HMAC, in an
// OLE2 container. Throws std::runtime_error when no random bytes can be had.
std::string encryptPackage(std::string_view package, const Secret& password);

}  // namespace soronea::excel::crypto
