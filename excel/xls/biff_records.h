#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace soronea::excel::xls {

namespace rec {
constexpr std::uint16_t Formula = 0x0006;
constexpr std::uint16_t ExternSheet = 0x0017;
constexpr std::uint16_t Name = 0x0018;
constexpr std::uint16_t ExternName = 0x0023;
constexpr std::uint16_t SupBook = 0x01AE;
constexpr std::uint16_t Eof = 0x000A;
constexpr std::uint16_t DateMode = 0x0022;
constexpr std::uint16_t FilePass = 0x002F;
constexpr std::uint16_t Font = 0x0031;
constexpr std::uint16_t Note = 0x001C;
constexpr std::uint16_t Obj = 0x005D;
constexpr std::uint16_t Txo = 0x01B6;
constexpr std::uint16_t Continue = 0x003C;
constexpr std::uint16_t CodePage = 0x0042;
constexpr std::uint16_t ColInfo = 0x007D;
constexpr std::uint16_t BoundSheet = 0x0085;
constexpr std::uint16_t Palette = 0x0092;
constexpr std::uint16_t MulRk = 0x00BD;
constexpr std::uint16_t MulBlank = 0x00BE;
constexpr std::uint16_t RString = 0x00D6;
constexpr std::uint16_t Xf = 0x00E0;
constexpr std::uint16_t MergedCells = 0x00E5;
constexpr std::uint16_t InterfaceHdr = 0x00E1;
constexpr std::uint16_t Sst = 0x00FC;
constexpr std::uint16_t LabelSst = 0x00FD;
constexpr std::uint16_t Dimensions = 0x0200;
constexpr std::uint16_t Blank = 0x0201;
constexpr std::uint16_t Number = 0x0203;
constexpr std::uint16_t Label = 0x0204;
constexpr std::uint16_t BoolErr = 0x0205;
constexpr std::uint16_t String = 0x0207;
constexpr std::uint16_t Row = 0x0208;
constexpr std::uint16_t Array = 0x0221;
constexpr std::uint16_t Table = 0x0236;
constexpr std::uint16_t Rk = 0x027E;
constexpr std::uint16_t ShrFmla = 0x04BC;
constexpr std::uint16_t Format = 0x041E;
constexpr std::uint16_t Bof = 0x0809;
// The beginnings of BIFF2, BIFF3 and BIFF4 streams.
constexpr std::uint16_t Bof2 = 0x0009;
constexpr std::uint16_t Bof3 = 0x0209;
constexpr std::uint16_t Bof4 = 0x0409;
// The substream types of a BOF record.
constexpr std::uint16_t kGlobalsSubstream = 0x0005;
constexpr std::uint16_t kChartSubstream = 0x0020;
// The versions a BOF record gives: BIFF8, BIFF5/7, and those of BIFF2-BIFF4 streams.
constexpr std::uint16_t kBiff8 = 0x0600, kBiff5 = 0x0500;
constexpr std::uint16_t kBiff4 = 0x0400, kBiff3 = 0x0300, kBiff2 = 0x0200, kBiff2Early = 0x0007;
}  // namespace rec

inline std::uint16_t u16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t u32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline double f64(const unsigned char* p) {
    std::uint64_t bits = std::uint64_t(u32(p)) | (std::uint64_t(u32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

struct Record {
    std::uint16_t id = 0;
    std::span<const unsigned char> data;
    std::size_t offset = 0;  // of its header in the stream

    std::size_t size() const { return data.size(); }
    std::uint16_t u16at(std::size_t at) const { return at + 2 <= data.size() ? u16(data.data() + at) : 0; }
    std::uint32_t u32at(std::size_t at) const { return at + 4 <= data.size() ? u32(data.data() + at) : 0; }
};

// Walks the records of a BIFF stream from an offset. A record that claims more bytes
// than the stream holds is an error (Corrupt), reported with the record's offset.
class RecordReader {
public:
    RecordReader(std::span<const unsigned char> stream, const std::string& path, std::size_t offset = 0)
        : stream_(stream), path_(path), pos_(offset) {}

    // False at the end of the stream.
    bool next(Record& out);
    // The next record's id without consuming it; 0 at the end.
    std::uint16_t peekId() const;
    std::size_t position() const { return pos_; }
    const std::string& path() const { return path_; }

private:
    std::span<const unsigned char> stream_;
    const std::string& path_;
    std::size_t pos_;
};

// "BIFF record 0x00FD at offset 1234: <what>"
std::string where(const Record& r, const std::string& what);
[[noreturn]] void corrupt(const std::string& path, const Record& r, const std::string& what);

}  // namespace soronea::excel::xls
