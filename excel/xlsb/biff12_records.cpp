#include "excel/xlsb/biff12_records.h"

#include <algorithm>
#include <cstdio>

#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/codepage.h"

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

namespace {
// What a streamed part is read by at a time: the window grows past it only for a longer
// record.
constexpr std::size_t kFeedBytes = 256u << 10;
}  // namespace

bool RecordReader::have(std::size_t n) {
    if (window_.size() - pos_ >= n) return true;
    if (!feed_ || fed_) return false;
    // What is left of the window moves to the front, and the feed fills in after it.
    const std::size_t kept = window_.size() - pos_;
    if (held_.size() < std::max(n, kFeedBytes)) {
        std::vector<unsigned char> grown(std::max(n, kFeedBytes));
        std::copy(window_.begin() + pos_, window_.end(), grown.begin());
        held_ = std::move(grown);
    } else if (kept > 0) {
        std::memmove(held_.data(), window_.data() + pos_, kept);
    }
    base_ += pos_;
    pos_ = 0;
    std::size_t filled = kept;
    while (filled < n) {
        const std::size_t got = feed_(reinterpret_cast<char*>(held_.data()) + filled, held_.size() - filled);
        if (got == 0) {
            fed_ = true;
            break;
        }
        filled += got;
    }
    window_ = std::span<const unsigned char>(held_.data(), filled);
    return filled >= n;
}

bool RecordReader::partHolds(std::uint64_t n) {
    while (n > 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, kFeedBytes));
        if (!have(step)) return false;
        pos_ += step;
        n -= step;
    }
    return true;
}

bool RecordReader::nextAny(Record& r) {
    if (!have(1)) return false;
    r.offset = base_ + pos_;
    have(6);  // the longest header, or what is left of the part
    auto varint = [&](int maxBytes, std::uint32_t& out) {
        out = 0;
        for (int i = 0; i < maxBytes; ++i) {
            if (pos_ >= window_.size()) return false;
            const unsigned char b = window_[pos_++];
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
    const auto ofSize = [size] { return "record of " + std::to_string(size) + " bytes"; };
    if (feed_ && size > limits::kMaxMarkupBytes) {
        // Damage rather than size when the part ends before the record does.
        if (!partHolds(size)) fail(r, ofSize() + " runs past the part");
        fail(r, ofSize() + ", longer than " + std::to_string(limits::kMaxMarkupBytes) + " bytes", OpenFailure::TooLarge);
    }
    if (!have(size)) fail(r, ofSize() + " runs past the part");
    r.body = window_.subspan(pos_, size);
    pos_ += size;
    return true;
}

void RecordReader::fail(const Record& r, const std::string& what, OpenFailure failure) const {
    char head[64];
    std::snprintf(head, sizeof head, ": record 0x%04X at offset %llu: ", unsigned(r.type),
                  static_cast<unsigned long long>(r.offset));
    throw OpenError(failure, path_, partName_ + head + what);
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
