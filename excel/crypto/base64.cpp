/*
 * Turns base64 text into bytes and bytes into base64 text through nettle, with a failed decode
 * reported as an empty optional.
 */
#include "excel/crypto/base64.h"

#include <nettle/base64.h>

#include <string>

namespace soronea::excel::crypto {

std::optional<SecureBytes> fromBase64(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') clean += c;
    // The extra byte keeps the buffer non-empty for empty text. "TWFu" gets 4 bytes of room, and
    // `n` then cuts the result to the 3 written.
    SecureBytes out(BASE64_DECODE_LENGTH(clean.size()) + 1);
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    std::size_t n = out.size();
    // The final call fails when the text stops inside a group of four, as "TWF" does.
    if (!base64_decode_update(&ctx, &n, out.data(), clean.size(), clean.data()) || !base64_decode_final(&ctx))
        return std::nullopt;
    out.resize(n);
    return out;
}

std::string toBase64(std::span<const unsigned char> bytes) {
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(out.data(), bytes.size(), bytes.data());
    return out;
}

}  // namespace soronea::excel::crypto
