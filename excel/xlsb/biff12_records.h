#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "excel/open_error.h"

namespace soronea::excel::xlsb {

// Record types of the binary workbook parts that the reader looks at.
namespace rec {
constexpr std::uint32_t RowHdr = 0x0000;
constexpr std::uint32_t CellBlank = 0x0001;
constexpr std::uint32_t CellRk = 0x0002;
constexpr std::uint32_t CellError = 0x0003;
constexpr std::uint32_t CellBool = 0x0004;
constexpr std::uint32_t CellReal = 0x0005;
constexpr std::uint32_t CellSt = 0x0006;
constexpr std::uint32_t CellIsst = 0x0007;
constexpr std::uint32_t FmlaString = 0x0008;
constexpr std::uint32_t FmlaNum = 0x0009;
constexpr std::uint32_t FmlaBool = 0x000A;
constexpr std::uint32_t FmlaError = 0x000B;
constexpr std::uint32_t ArrFmla = 0x01AA;
constexpr std::uint32_t ShrFmla = 0x01AB;
// Cells in the short form leave out the column: each follows the one before it.
constexpr std::uint32_t ShortBlank = 0x000C;
constexpr std::uint32_t ShortRk = 0x000D;
constexpr std::uint32_t ShortError = 0x000E;
constexpr std::uint32_t ShortBool = 0x000F;
constexpr std::uint32_t ShortReal = 0x0010;
constexpr std::uint32_t ShortSt = 0x0011;
constexpr std::uint32_t ShortIsst = 0x0012;
constexpr std::uint32_t SstItem = 0x0013;
constexpr std::uint32_t FrtBegin = 0x0023;
constexpr std::uint32_t FrtEnd = 0x0024;
constexpr std::uint32_t Font = 0x002B;
constexpr std::uint32_t Fmt = 0x002C;
constexpr std::uint32_t Fill = 0x002D;
constexpr std::uint32_t Border = 0x002E;
constexpr std::uint32_t CommentAuthor = 0x0278;
constexpr std::uint32_t BeginComment = 0x027B;
constexpr std::uint32_t EndComment = 0x027C;
constexpr std::uint32_t CommentText = 0x027D;
constexpr std::uint32_t Xf = 0x002F;
constexpr std::uint32_t ColInfo = 0x003C;
constexpr std::uint32_t CellRString = 0x003E;
constexpr std::uint32_t BeginSheetData = 0x0091;
constexpr std::uint32_t EndSheetData = 0x0092;
constexpr std::uint32_t MergeCell = 0x00B0;  // one merged area, inside BrtBeginMergeCells
constexpr std::uint32_t WbProp = 0x0099;
constexpr std::uint32_t BundleSh = 0x009C;
constexpr std::uint32_t BeginSst = 0x009F;
constexpr std::uint32_t WsFmtInfo = 0x01E5;
constexpr std::uint32_t IndexedColor = 0x0235;
constexpr std::uint32_t BeginIndexedColors = 0x0236;
constexpr std::uint32_t EndIndexedColors = 0x0237;
constexpr std::uint32_t BeginFills = 0x025B;
constexpr std::uint32_t EndFills = 0x025C;
constexpr std::uint32_t BeginFonts = 0x0263;
constexpr std::uint32_t EndFonts = 0x0264;
constexpr std::uint32_t BeginCellXfs = 0x0269;
constexpr std::uint32_t EndCellXfs = 0x026A;
}  // namespace rec

// One record: its type and its body, a view into the part, or into the bytes of a
// streamed part held for it, valid until the next record is read.
struct Record {
    std::uint32_t type = 0;
    std::span<const unsigned char> body;
    std::uint64_t offset = 0;  // of the record's header in the part
};

// Walks the records of a part. A record's type and size are variable-length integers
// of 7 bits a byte (at most 2 bytes for a type, 4 for a size).
class RecordReader {
public:
    // Up to n bytes more of a streamed part; 0 at its end.
    using Feed = std::function<std::size_t(char* out, std::size_t n)>;

    // Over a part held whole.
    RecordReader(std::span<const unsigned char> part, const std::string& path, const std::string& partName)
        : window_(part), path_(path), partName_(partName) {}
    // Over a part read as it comes, which holds no more than the record being read and
    // what came with it; a record longer than limits::kMaxMarkupBytes is refused as
    // TooLarge.
    RecordReader(Feed feed, const std::string& path, const std::string& partName)
        : path_(path), partName_(partName), feed_(std::move(feed)) {}
    // False at the end of the part; Corrupt when a record runs past it.
    bool next(Record& r);
    [[noreturn]] void fail(const Record& r, const std::string& what,
                           OpenFailure failure = OpenFailure::Corrupt) const;
    const std::string& path() const { return path_; }
    const std::string& partName() const { return partName_; }

private:
    bool nextAny(Record& r);
    // Whether n bytes from pos_ on are held, after reading on when there is a feed.
    bool have(std::size_t n);
    // Whether the part holds n bytes from pos_ on, reading past them and dropping them.
    bool partHolds(std::uint64_t n);

    std::span<const unsigned char> window_;  // the part, or the bytes of it held
    const std::string& path_;
    const std::string& partName_;
    std::size_t pos_ = 0;      // in window_
    std::uint64_t base_ = 0;   // where window_ starts in the part
    Feed feed_;                // none for a part held whole
    bool fed_ = false;         // the feed came to its end
    std::vector<unsigned char> held_;
};

// Reads the fields of one record body in order; every read says whether the body held it.
class Fields {
public:
    explicit Fields(std::span<const unsigned char> body) : b_(body) {}
    bool u8(std::uint8_t& v) { return get(&v, 1); }
    bool u16(std::uint16_t& v) { return le(v, 2); }
    bool u32(std::uint32_t& v) { return le(v, 4); }
    bool f64(double& v) {
        std::uint64_t bits = 0;
        if (!le(bits, 8)) return false;
        std::memcpy(&v, &bits, 8);
        return true;
    }
    bool skip(std::size_t n) {
        if (b_.size() - pos_ < n) return false;
        pos_ += n;
        return true;
    }
    // An XLWideString: a count of UTF-16 units, then the units; as UTF-8, with the
    // count in `units` when asked for.
    bool wideString(std::string& out, std::uint32_t* units = nullptr);
    // An XLNullableWideString: the same, or a count of 0xFFFFFFFF for no string.
    bool nullableWideString(std::string& out);
    std::size_t left() const { return b_.size() - pos_; }
    // What is left of the body after the fields read, and after n more of it.
    std::span<const unsigned char> rest(std::size_t n = 0) const { return b_.subspan(pos_ + std::min(n, left())); }

private:
    bool get(void* out, std::size_t n) {
        if (b_.size() - pos_ < n) return false;
        std::memcpy(out, b_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    template <class T>
    bool le(T& v, std::size_t n) {
        if (b_.size() - pos_ < n) return false;
        T x = 0;
        for (std::size_t i = 0; i < n; ++i) x |= T(b_[pos_ + i]) << (8 * i);
        v = x;
        pos_ += n;
        return true;
    }
    std::span<const unsigned char> b_;
    std::size_t pos_ = 0;
};

// A record as the parts store it: its type and size as 7-bit variable-length numbers, then
// the body. What RecordReader reads back; fixtures and benches write their parts with it.
inline std::string encodeRecord(std::uint32_t type, const std::string& body) {
    std::string r;
    auto varint = [&r](std::uint32_t v) {
        do {
            const unsigned char b = v & 0x7F;
            v >>= 7;
            r += static_cast<char>(v ? (b | 0x80) : b);
        } while (v);
    };
    varint(type);
    varint(static_cast<std::uint32_t>(body.size()));
    return r + body;
}

}  // namespace soronea::excel::xlsb
