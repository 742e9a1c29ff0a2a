/*
 * Turns the raw bytes of a text file into UTF-8 and reports which encoding was found. A byte-order
 * mark decides first; without one, the pattern of zero bytes in a sample from the start is tested
 * for UTF-32 and then UTF-16, then the whole input is checked as UTF-8, and code page 932 is the
 * fallback. The second overload avoids a copy when the input is already unmarked UTF-8, and
 * otherwise hands over to the first.
 */
#include "excel/csv/csv_decode.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "excel/codepage.h"

namespace soronea::excel {
namespace {

std::string fromUtf16(std::span<const unsigned char> b, bool bigEndian) {
    const std::size_t units = b.size() / 2;
    std::string out;
    // One 2-byte unit needs at most three bytes of UTF-8, hence one and a half times the input.
    out.reserve(b.size() + b.size() / 2);
    if (!bigEndian) {
        appendUtf16LeAsUtf8(b.data(), units, out);
    } else {
        std::vector<unsigned char> swapped(units * 2);
        for (std::size_t i = 0; i < units; ++i) {
            swapped[2 * i] = b[2 * i + 1];
            swapped[2 * i + 1] = b[2 * i];
        }
        appendUtf16LeAsUtf8(swapped.data(), units, out);
    }
    if (b.size() % 2) appendCodePointUtf8(0xFFFD, out);  // a stray last byte
    return out;
}

// Without a byte-order mark, UTF-16 shows as a zero byte in every other place of its
// ASCII characters, which no text in a byte encoding has. Returns 1 for little-endian,
// 2 for big-endian, 0 for neither.
int unmarkedUtf16(std::span<const unsigned char> b) {
    // Rounded down to an even count so that b[i + 1] stays inside the input.
    const std::size_t n = std::min<std::size_t>(b.size(), 4096) & ~std::size_t(1);
    if (n < 4) return 0;
    std::size_t zeroOdd = 0, zeroEven = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        zeroEven += b[i] == 0;
        zeroOdd += b[i + 1] == 0;
    }
    const std::size_t pairs = n / 2;
    // At least 40% of the pairs must have a zero high byte and at most 2% a zero low byte. For
    // 2048 pairs that means 820 or more and 40 or fewer.
    if (zeroOdd * 10 >= pairs * 4 && zeroEven * 50 <= pairs) return 1;
    if (zeroEven * 10 >= pairs * 4 && zeroOdd * 50 <= pairs) return 2;
    return 0;
}

std::string fromUtf32(std::span<const unsigned char> b, bool bigEndian) {
    std::string out;
    out.reserve(b.size() / 2);
    for (std::size_t i = 0; i + 4 <= b.size(); i += 4) {
        // The casts come before the shifts because a byte would otherwise promote to a signed int,
        // which a shift by 24 can overflow.
        const std::uint32_t cp = bigEndian ? std::uint32_t(b[i]) << 24 | std::uint32_t(b[i + 1]) << 16 |
                                                 std::uint32_t(b[i + 2]) << 8 | std::uint32_t(b[i + 3])
                                           : std::uint32_t(b[i]) | std::uint32_t(b[i + 1]) << 8 |
                                                 std::uint32_t(b[i + 2]) << 16 | std::uint32_t(b[i + 3]) << 24;
        // Surrogates and values past the Unicode range have no valid UTF-8 form, so each becomes
        // the replacement character.
        appendCodePointUtf8(cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : cp, out);
    }
    if (b.size() % 4) appendCodePointUtf8(0xFFFD, out);  // stray last bytes
    return out;
}

// Without a mark, UTF-32 shows as code points that all fit 21 bits, nearly all of them
// in the first plane: two zero bytes at the same places of every four, which neither
// UTF-16 nor a byte encoding has in a text. Returns 1 for little-endian, 2 for
// big-endian, 0 for neither.
int unmarkedUtf32(std::span<const unsigned char> b) {
    const std::size_t n = std::min<std::size_t>(b.size(), 4096) & ~std::size_t(3);
    // The length test is on the whole input, not the sample: a file with stray bytes at its end is
    // not taken for UTF-32.
    if (n < 8 || b.size() % 4) return 0;
    bool little = true, big = true;
    std::size_t littleBmp = 0, bigBmp = 0;
    for (std::size_t i = 0; i < n; i += 4) {
        // A single group of four beyond 0x10FFFF rules out that byte order for good.
        little = little && b[i + 3] == 0 && b[i + 2] <= 0x10;
        big = big && b[i] == 0 && b[i + 1] <= 0x10;
        littleBmp += b[i + 2] == 0;
        bigBmp += b[i + 1] == 0;
    }
    const std::size_t quads = n / 4;
    // Of 1024 groups, at least 922 must lie in the first plane.
    if (little && littleBmp * 10 >= quads * 9) return 1;
    if (big && bigBmp * 10 >= quads * 9) return 2;
    return 0;
}

}  // namespace

std::string decodeCsvText(std::span<const unsigned char> b, CsvEncoding* detected) {
    auto set = [&](CsvEncoding e) {
        if (detected) *detected = e;
    };
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        set(CsvEncoding::Utf8Bom);
        const std::string_view rest(reinterpret_cast<const char*>(b.data()) + 3, b.size() - 3);
        if (isValidUtf8(rest)) return std::string(rest);
        // The mark outweighs the failed check: damaged text is still decoded as UTF-8, not as code
        // page 932.
        CodepageDecoder utf8(65001);
        return utf8.toUtf8(rest);
    }
    // Must precede the UTF-16 test below, whose mark FF FE is also the start of this one.
    if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
        // read as UTF-16 it would put a NUL after every character
        set(CsvEncoding::Utf32LeBom);
        return fromUtf32(b.subspan(4), false);
    }
    if (b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
        set(CsvEncoding::Utf32BeBom);
        return fromUtf32(b.subspan(4), true);
    }
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        set(CsvEncoding::Utf16LeBom);
        return fromUtf16(b.subspan(2), false);
    }
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        set(CsvEncoding::Utf16BeBom);
        return fromUtf16(b.subspan(2), true);
    }
    // Both unmarked tests must come before the UTF-8 check, since zero bytes are valid UTF-8 and
    // ASCII text in UTF-16 or UTF-32 would pass it.
    if (const int u32 = unmarkedUtf32(b)) {
        set(u32 == 1 ? CsvEncoding::Utf32Le : CsvEncoding::Utf32Be);
        return fromUtf32(b, u32 == 2);
    }
    if (const int u16 = unmarkedUtf16(b)) {
        set(u16 == 1 ? CsvEncoding::Utf16Le : CsvEncoding::Utf16Be);
        return fromUtf16(b, u16 == 2);
    }
    const std::string_view all(reinterpret_cast<const char*>(b.data()), b.size());
    if (isValidUtf8(all)) {
        set(CsvEncoding::Utf8);
        return std::string(all);
    }
    set(CsvEncoding::Cp932);
    CodepageDecoder cp932(932);
    return cp932.toUtf8(all);
}

// The result points either into b, with storage left untouched, or into storage, so the caller
// must keep both alive and unchanged while using it.
std::string_view decodeCsvText(std::span<const unsigned char> b, std::string& storage, CsvEncoding* detected) {
    const std::string_view all(reinterpret_cast<const char*>(b.data()), b.size());
    // The little-endian UTF-32 mark needs no test of its own, as it begins with FF FE.
    const bool bom = (b.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) ||
                     (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) ||
                     (b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF);
    // These conditions have to stay in step with the order of tests in the other overload, or the
    // two would disagree about the same file.
    if (!bom && !unmarkedUtf32(b) && !unmarkedUtf16(b) && isValidUtf8(all)) {
        if (detected) *detected = CsvEncoding::Utf8;
        return all;
    }
    storage = decodeCsvText(b, detected);
    return storage;
}

}  // namespace soronea::excel
