#include "excel/xlsb/biff12_records.h"

#include <cstdio>

#include "excel/open_error.h"
#include "excel/xls/codepage.h"

namespace soronea::excel::xlsb {

bool RecordReader::next(Record& r) {
    // Records between BrtFRTBegin and BrtFRTEnd belong to later versions of the format,
    // which number their records anew: none of them is the record its number says here.
    int future = 0;
    do {
        if (!nextAny(r)) return false;
        if (r.type == rec::FrtBegin) ++future;
        else if (r.type == rec::FrtEnd && future > 0) --future;
        else if (future == 0) return true;
    } while (true);
}

bool RecordReader::nextAny(Record& r) {
    if (pos_ >= part_.size()) return false;
    r.offset = pos_;
    auto varint = [&](int maxBytes, std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < maxBytes; ++i) {
            if (pos_ >= part_.size()) return false;
            const unsigned char b = part_[pos_++];
            out |= std::uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) return true;
        }
        return true;  // the last byte's high bit ends the number whatever it says
    };
    std::uint32_t size = 0;
    if (!varint(2, r.type) || !varint(4, size)) {
        r.body = {};
        fail(r, "record header runs past the part");
    }
    if (size > part_.size() - pos_) fail(r, "record of " + std::to_string(size) + " bytes runs past the part");
    r.body = part_.subspan(pos_, size);
    pos_ += size;
    return true;
}

void RecordReader::fail(const Record& r, const std::string& what) const {
    char head[64];
    std::snprintf(head, sizeof head, ": record 0x%04X at offset %zu: ", unsigned(r.type), r.offset);
    throw OpenError(OpenFailure::Corrupt, path_, partName_ + head + what);
}

bool Fields::wideString(std::string& out, std::uint32_t* units) {
    std::uint32_t n = 0;
    if (!u32(n) || left() / 2 < n) return false;
    out.clear();
    appendUtf16LeAsUtf8(b_.data() + pos_, n, out);
    pos_ += std::size_t(n) * 2;
    if (units) *units = n;
    return true;
}

bool Fields::nullableWideString(std::string& out) {
    std::uint32_t n = 0;
    const std::size_t at = pos_;
    if (!u32(n)) return false;
    if (n == 0xFFFFFFFFu) {
        out.clear();
        return true;
    }
    pos_ = at;
    return wideString(out);
}

}  // namespace soronea::excel::xlsb
