#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "excel/crypto/secret.h"

namespace soronea::excel::crypto {

// The bytes of a base64 text (white space between the characters allowed); empty when it
// is no base64.
std::optional<SecureBytes> fromBase64(std::string_view text);
// The base64 text of the bytes, padded, on one line.
std::string toBase64(std::span<const unsigned char> bytes);

}  // namespace soronea::excel::crypto
