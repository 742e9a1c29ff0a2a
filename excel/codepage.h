#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Legacy code pages to UTF-8, on iconv. A decoder is made once per file and reused:
// opening an iconv conversion costs far more than converting one short text.
namespace soronea::excel {

class CodepageDecoder {
public:
    // A Windows code page number as CODEPAGE records and CSV fallbacks name it
    // (932, 1252, 10000, ...); an unknown one decodes as 1252.
    explicit CodepageDecoder(std::uint16_t codepage);
    ~CodepageDecoder();
    CodepageDecoder(const CodepageDecoder&) = delete;
    CodepageDecoder& operator=(const CodepageDecoder&) = delete;

    // Bytes that do not decode become U+FFFD; nothing is dropped silently.
    void appendUtf8(std::string_view bytes, std::string& out);
    std::string toUtf8(std::string_view bytes) {
        std::string out;
        appendUtf8(bytes, out);
        return out;
    }
    std::uint16_t codepage() const { return codepage_; }

private:
    std::uint16_t codepage_;
    void* cd_ = nullptr;  // iconv_t
    bool utf8_ = false;
};

// The iconv name of a code page, or null when it has none.
const char* iconvNameOfCodepage(std::uint16_t codepage);

// UTF-16 code units (little-endian bytes) to UTF-8; unpaired surrogates become U+FFFD.
void appendUtf16LeAsUtf8(const unsigned char* data, std::size_t units, std::string& out);
void appendCodePointUtf8(std::uint32_t cp, std::string& out);
// Valid UTF-8 (no overlongs, no surrogates)?
bool isValidUtf8(std::string_view bytes);

}  // namespace soronea::excel
