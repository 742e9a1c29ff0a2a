/*
 * Decodes BIFF text that may be split over a record and its CONTINUE records. SegmentReader holds
 * one cursor, a segment index and a byte position in it, which the reads only move forward, so the
 * string functions must take the fields in stored order. When the bytes run out they return false,
 * and the cursor and the output keep whatever was read up to then.
 */
#include "excel/xls/biff_strings.h"


namespace soronea::excel::xls {

// Loops so that empty segments are passed over too. Reads call this before taking a byte, not
// after, so a used-up segment stays current and chars() can still see the boundary and take the
// flag byte behind it.
bool SegmentReader::advance() {
    while (seg_ < segs_.size() && pos_ >= segs_[seg_].size()) {
        ++seg_;
        pos_ = 0;
    }
    return seg_ < segs_.size();
}

bool SegmentReader::atEnd() { return !advance(); }

bool SegmentReader::u8(std::uint8_t& v) {
    if (!advance()) return false;
    v = segs_[seg_][pos_++];
    return true;
}

bool SegmentReader::u16(std::uint16_t& v) {
    std::uint8_t a, b;
    if (!u8(a) || !u8(b)) return false;
    v = std::uint16_t(a | (b << 8));
    return true;
}

bool SegmentReader::u32(std::uint32_t& v) {
    std::uint16_t a, b;
    if (!u16(a) || !u16(b)) return false;
    v = std::uint32_t(a) | (std::uint32_t(b) << 16);
    return true;
}

bool SegmentReader::skip(std::size_t n) {
    while (n > 0) {
        if (!advance()) return false;
        const std::size_t take = std::min(n, segs_[seg_].size() - pos_);
        pos_ += take;
        n -= take;
    }
    return true;
}

bool SegmentReader::bytes(std::size_t n, std::string& out) {
    while (n > 0) {
        if (!advance()) return false;
        const std::size_t take = std::min(n, segs_[seg_].size() - pos_);
        out.append(reinterpret_cast<const char*>(segs_[seg_].data() + pos_), take);
        pos_ += take;
        n -= take;
    }
    return true;
}

bool SegmentReader::chars(std::size_t count, bool high, std::string& utf8) {
    while (count > 0) {
        if (seg_ < segs_.size() && pos_ >= segs_[seg_].size()) {
            // the text goes on in the next CONTINUE, which starts with its own width flag
            ++seg_;
            pos_ = 0;
            if (seg_ >= segs_.size() || segs_[seg_].empty()) {
                // an empty CONTINUE carries no flag; look further
                if (!advance()) return false;
            }
            high = (segs_[seg_][pos_++] & 1) != 0;
            continue;
        }
        if (seg_ >= segs_.size()) return false;
        const auto& s = segs_[seg_];
        const std::size_t width = high ? 2 : 1;
        // Whole characters only: with 5 bytes left and 10 wide characters wanted, avail is 2, four
        // bytes are used, and the next round finds avail 0 and drops the fifth.
        const std::size_t avail = (s.size() - pos_) / width;
        if (avail == 0) {
            // an odd byte left at the end of a segment cannot start a 16-bit character
            pos_ = s.size();
            continue;
        }
        const std::size_t take = std::min(count, avail);
        const unsigned char* p = s.data() + pos_;
        if (high) {
            appendUtf16LeAsUtf8(p, take, utf8);
        } else {
            for (std::size_t i = 0; i < take; ++i) {
                // A narrow character is the low byte of a UTF-16 unit, so its value is the code
                // point and no code page applies: 0xE9 becomes C3 A9.
                if (p[i] < 0x80) utf8.push_back(char(p[i]));
                else appendCodePointUtf8(p[i], utf8);
            }
        }
        pos_ += take * width;
        count -= take;
    }
    return true;
}

bool readUnicodeString(SegmentReader& r, BiffText& out) {
    std::uint16_t cch;
    std::uint8_t flags;
    if (!r.u16(cch) || !r.u8(flags)) return false;
    std::uint16_t runs = 0;
    std::uint32_t ext = 0;
    // The run count and the extension size stand before the characters, but the runs and the
    // extension themselves come after, so both are kept until the text is read.
    if ((flags & 0x08) && !r.u16(runs)) return false;
    if ((flags & 0x04) && !r.u32(ext)) return false;
    out.utf8.clear();
    out.runs.clear();
    out.length = cch;
    if (!r.chars(cch, (flags & 1) != 0, out.utf8)) return false;
    out.runs.reserve(runs);
    for (std::uint16_t i = 0; i < runs; ++i) {
        FormatRun run;
        if (!r.u16(run.pos) || !r.u16(run.font)) return false;
        out.runs.push_back(run);
    }
    // The extension is not used, but it must be stepped over so that the reader stands at whatever
    // follows this string.
    if (ext && !r.skip(ext)) return false;
    return true;
}

bool readShortUnicodeString(SegmentReader& r, std::string& utf8) {
    std::uint8_t cch, flags;
    if (!r.u8(cch) || !r.u8(flags)) return false;
    utf8.clear();
    return r.chars(cch, (flags & 1) != 0, utf8);
}

bool readByteString(SegmentReader& r, bool count16, CodepageDecoder& decoder, BiffText& out) {
    std::size_t n;
    if (count16) {
        std::uint16_t c;
        if (!r.u16(c)) return false;
        n = c;
    } else {
        std::uint8_t c;
        if (!r.u8(c)) return false;
        n = c;
    }
    std::string raw;
    if (!r.bytes(n, raw)) return false;
    out.utf8.clear();
    out.runs.clear();
    out.length = static_cast<std::uint32_t>(n);
    decoder.appendUtf8(raw, out.utf8);
    return true;
}

}  // namespace soronea::excel::xls
