/*
 * Walks a BIFF stream record by record, each a four-byte header (id, then body length, both
 * little-endian) and its body, and reports a damaged one as an OpenError giving its id and offset.
 */
#include "excel/xls/biff_records.h"

#include <cstdio>

#include "excel/open_error.h"

namespace soronea::excel::xls {

bool RecordReader::next(Record& out) {
    if (pos_ + 4 > stream_.size()) {
        pos_ = stream_.size();
        return false;
    }
    const unsigned char* h = stream_.data() + pos_;
    const std::uint16_t id = u16(h);
    const std::size_t len = u16(h + 2);
    if (pos_ + 4 + len > stream_.size()) {
        Record r;
        r.id = id;
        r.offset = pos_;
        corrupt(path_, r, "record longer than its stream");
    }
    out.id = id;
    out.offset = pos_;
    // A view into the stream, not a copy: the record's data is usable only while the stream's
    // bytes stay in place.
    out.data = stream_.subspan(pos_ + 4, len);
    pos_ += 4 + len;
    return true;
}

std::uint16_t RecordReader::peekId() const {
    if (pos_ + 4 > stream_.size()) return 0;
    return u16(stream_.data() + pos_);
}

std::string where(const Record& r, const std::string& what) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "BIFF record 0x%04X at offset %zu", unsigned(r.id), r.offset);
    return std::string(buf) + (what.empty() ? "" : ": " + what);
}

void corrupt(const std::string& path, const Record& r, const std::string& what) {
    throw OpenError(OpenFailure::Corrupt, path, where(r, what));
}

}  // namespace soronea::excel::xls
