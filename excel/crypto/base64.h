#pragma once
#include <optional>
#include <string_view>

#include "excel/crypto/secret.h"

namespace soronea::excel::crypto {

// The bytes of a base64 text (white space between the characters allowed); empty when it
// is no base64.
std::optional<SecureBytes> fromBase64(std::string_view text);

}  // namespace soronea::excel::crypto
