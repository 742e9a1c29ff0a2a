#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "excel/codepage.h"

namespace soronea::excel::xls {

// One formatting run of a rich text: from character `pos` on, font `font` (a BIFF
// font index, 4 skipped).
struct FormatRun {
    std::uint16_t pos = 0;
    std::uint16_t font = 0;
};

struct BiffText {
    std::string utf8;
    std::uint32_t length = 0;  // in the units the runs count (UTF-16 units, or bytes in BIFF5)
    std::vector<FormatRun> runs;
};

// Reads a record body and the CONTINUE records after it as one byte sequence, except
// that BIFF8 character data restarts with a new width flag at each CONTINUE.
class SegmentReader {
public:
    explicit SegmentReader(std::vector<std::span<const unsigned char>> segments) : segs_(std::move(segments)) {}
    explicit SegmentReader(std::span<const unsigned char> one) : segs_{one} {}

    bool atEnd();
    bool u8(std::uint8_t& v);
    bool u16(std::uint16_t& v);
    bool u32(std::uint32_t& v);
    bool skip(std::size_t n);
    // BIFF8 characters: `high` says whether they are 16-bit; a new segment starts
    // with its own flag byte.
    bool chars(std::size_t count, bool high, std::string& utf8);
    bool bytes(std::size_t n, std::string& out);

private:
    bool advance();  // to the next non-exhausted segment
    std::vector<std::span<const unsigned char>> segs_;
    std::size_t seg_ = 0, pos_ = 0;
};

// XLUnicodeString and its rich/extended form (16-bit count), as SST, LABEL, FORMAT
// and STRING hold them in BIFF8. False when the bytes run out first.
bool readUnicodeString(SegmentReader& r, BiffText& out);
// ShortXLUnicodeString (8-bit count): sheet and font names in BIFF8.
bool readShortUnicodeString(SegmentReader& r, std::string& utf8);
// A BIFF5 byte string with a 16-bit or 8-bit count, in the workbook's code page.
bool readByteString(SegmentReader& r, bool count16, CodepageDecoder& decoder, BiffText& out);

}  // namespace soronea::excel::xls
