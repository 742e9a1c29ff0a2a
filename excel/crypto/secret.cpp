/*
 * Clears secret memory and converts a UTF-8 password to UTF-16, with utf16le building its bytes
 * from the units utf16 returns.
 */
#include "excel/crypto/secret.h"

#include <string.h>

#include <cstdint>

namespace soronea::excel::crypto {

void wipe(void* p, std::size_t n) noexcept {
    // A plain memset just before a free may be optimised away; explicit_bzero is not.
    if (p && n) explicit_bzero(p, n);
}

std::vector<char16_t, WipingAllocator<char16_t>> Secret::utf16() const {
    std::vector<char16_t, WipingAllocator<char16_t>> out;
    // No sequence gives more units than it has bytes, so the buffer never has to grow.
    out.reserve(bytes_.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes_.data());
    const std::size_t n = bytes_.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned lead = s[i];
        const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        std::uint32_t cp = 0xFFFD;  // a stray or cut-off sequence: the text was no UTF-8
        if (len == 1) {
            cp = lead;
        } else if (len > 1 && i + len <= n) {
            // The mask keeps the lead byte's payload bits: 0xE2 0x82 0xAC starts as 2 and ends as
            // 0x20AC.
            cp = lead & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // Surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += (len > 1 && i + len <= n) ? len : 1;
    }
    return out;
}

SecureBytes Secret::utf16le() const {
    const auto units = utf16();
    SecureBytes out;
    out.reserve(units.size() * 2);
    for (char16_t c : units) {
        out.push_back(static_cast<unsigned char>(c & 0xFF));
        out.push_back(static_cast<unsigned char>(c >> 8));
    }
    return out;
}

}  // namespace soronea::excel::crypto
