/*
 * Turns text in legacy code pages or UTF-16 into UTF-8, appended to the caller's string. A
 * CodepageDecoder opens one iconv converter when constructed and reuses it for each call,
 * resetting its state first; plain ASCII and valid UTF-8 are copied without it. Input that cannot
 * be decoded becomes U+FFFD instead of an error, so callers get no failure to handle. UTF-16 units
 * can also be converted directly, with no converter.
 */
#include "excel/codepage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "excel/utf8.h"

namespace soronea::excel {

// The names are for iconv_open. Null means the number is not listed, which the constructor answers
// with CP1252.
const char* iconvNameOfCodepage(std::uint16_t codepage) {
    switch (codepage) {
    case 367: return "ASCII";
    case 437: return "CP437";
    case 737: return "CP737";
    case 775: return "CP775";
    case 850: return "CP850";
    case 852: return "CP852";
    case 855: return "CP855";
    case 857: return "CP857";
    case 860: return "CP860";
    case 861: return "CP861";
    case 862: return "CP862";
    case 863: return "CP863";
    case 864: return "CP864";
    case 865: return "CP865";
    case 866: return "CP866";
    case 869: return "CP869";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1200: return "UTF-16LE";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    case 10006: return "MAC-GREEK";
    case 10007: return "MAC-CYRILLIC";
    case 10029: return "MAC-CENTRALEUROPE";
    case 10079: return "MAC-IS";
    case 10081: return "MAC-TURKISH";
    case 32768: return "MACINTOSH";  // Apple Roman as BIFF2-BIFF4 name it
    case 32769: return "CP1252";     // Windows Latin 1 as BIFF2-BIFF3 name it
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

CodepageDecoder::CodepageDecoder(std::uint16_t codepage) : codepage_(codepage) {
    const char* name = iconvNameOfCodepage(codepage);
    if (!name) name = "CP1252";
    if (std::string_view(name) == "UTF-8") {
        utf8_ = true;
        return;
    }
    iconv_t cd = iconv_open("UTF-8", name);
    if (cd == iconv_t(-1)) cd = iconv_open("UTF-8", "CP1252");
    // iconv_open fails with -1, not null. Storing only a real descriptor lets the destructor and
    // appendUtf8 test cd_ for null.
    if (cd != iconv_t(-1)) cd_ = cd;
}

CodepageDecoder::~CodepageDecoder() {
    if (cd_) iconv_close(static_cast<iconv_t>(cd_));
}

void CodepageDecoder::appendUtf8(std::string_view bytes, std::string& out) {
    if (bytes.empty()) return;
    bool ascii = true;
    for (unsigned char c : bytes)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    // UTF-16LE is kept out because its bytes can all be below 0x80 without being ASCII: "A" is 41
    // 00, and copying would leave a zero byte in the text.
    if (ascii && codepage_ != 1200) {
        out.append(bytes);
        return;
    }
    if (utf8_ || !cd_) {
        if (isValidUtf8(bytes)) {
            out.append(bytes);
            return;
        }
        // One bad sequence sends the whole text through here byte by byte: ASCII stays, and each
        // high byte becomes its own U+FFFD, even one from a valid sequence.
        for (unsigned char c : bytes) appendCodePointUtf8(c < 0x80 ? c : 0xFFFD, out);
        return;
    }
    auto cd = static_cast<iconv_t>(cd_);
    // A call with null input clears any shift state the previous text left in the converter.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    const std::size_t start = out.size();
    // A first guess at the room needed; the loop grows it if it falls short and the last line
    // trims the excess.
    out.resize(start + bytes.size() * 4 + 16);
    char* o = out.data() + start;
    std::size_t outLeft = out.size() - start;
    while (inLeft > 0) {
        const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        // Anything but -1 means the input was used up.
        if (r != std::size_t(-1)) break;
        if (errno == E2BIG) {
            // Resizing may move the buffer, so the write position is kept as an offset and the
            // pointer rebuilt. iconv has already advanced the input past what it converted, so the
            // loop resumes there.
            const std::size_t used = static_cast<std::size_t>(o - out.data());
            out.resize(out.size() * 2);
            o = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // EILSEQ or a truncated sequence at the end: one replacement, skip a byte
        if (outLeft < 3) {
            const std::size_t used = static_cast<std::size_t>(o - out.data());
            out.resize(out.size() + 64);
            o = out.data() + used;
            outLeft = out.size() - used;
        }
        *o++ = char(0xEF);
        *o++ = char(0xBF);
        *o++ = char(0xBD);
        outLeft -= 3;
        // Stepping over one byte guarantees progress; the reset after it lets decoding start
        // afresh at the next byte.
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

void appendCodePointUtf8(std::uint32_t cp, std::string& out) { appendUtf8(out, cp); }

// The length is in 16-bit units, so data must hold twice as many bytes.
void appendUtf16LeAsUtf8(const unsigned char* data, std::size_t units, std::string& out) {
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t u = std::uint32_t(data[2 * i]) | (std::uint32_t(data[2 * i + 1]) << 8);
        // The bound on i keeps the read of the second half inside the data.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const std::uint32_t lo = std::uint32_t(data[2 * i + 2]) | (std::uint32_t(data[2 * i + 3]) << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i skips
                // the second half.
                appendCodePointUtf8(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00), out);
                ++i;
                continue;
            }
        }
        // A surrogate without its partner has no valid UTF-8 form, so it is replaced.
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        appendCodePointUtf8(u, out);
    }
}

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        // Text files are mostly ASCII: eight bytes without a high bit are passed at once.
        if (i + 8 <= bytes.size()) {
            std::uint64_t word;
            // Copied rather than read through a cast pointer, since the text may start at any
            // alignment.
            std::memcpy(&word, bytes.data() + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        // A length of 0 means no valid sequence starts here. Otherwise i moves by a whole
        // character, so the next check starts on a boundary.
        const std::size_t len = utf8SequenceAt(bytes, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

}  // namespace soronea::excel
