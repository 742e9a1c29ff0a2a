/*
 * Reads entries of a zip held in memory, with libzip for the directory and the stored bytes. An
 * entry is read whole into a string or piece by piece through an EntryReader; both go through
 * openEntry, which checks the stated sizes and decides who inflates. Deflated entries with a known
 * CRC are fetched compressed and inflated here, by libdeflate when whole and by ISA-L when
 * streamed, and their CRC is then checked here too; the others are left to libzip. Limits are
 * tested on the stated sizes first and on the bytes that really come out afterwards.
 */
#include "excel/container/zip_archive.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <new>
#include <span>
#include <vector>

#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/read_watch.h"

namespace soronea::excel {
namespace {
// Folds a name for comparison: "\XL\Workbook.xml" becomes "xl/workbook.xml". Backslashes are
// turned first so that a leading one is stripped as well.
std::string normalized(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    while (!name.empty() && name.front() == '/') name.erase(name.begin());
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

// Goes from the highest byte down, so the bytes 22 01 (hex) give 0x0122. The caller makes sure
// that `at + bytes` stays within `b`.
std::uint64_t little(std::span<const unsigned char> b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// The most entries any end-of-central-directory record near the end states, read before
// libzip reads the directory itself (which costs time and memory for every entry it
// lists). libzip picks among such records as it sees fit, so every one counts.
std::uint64_t statedEntries(std::span<const unsigned char> b) {
    constexpr std::size_t kRecord = 22, kLocator = 20, kRecord64 = 56;
    std::uint64_t most = 0;
    if (b.size() < kRecord) return most;
    // The record is followed by a comment of at most 0xFFFF bytes, so no record that reaches the
    // end of the file can start before this.
    const std::size_t lowest = b.size() > kRecord + 0xFFFF ? b.size() - kRecord - 0xFFFF : 0;
    // The test compares before it decrements: the body sees `at` from size - 22 down to `lowest`
    // inclusive, and the unsigned index never wraps inside it, even when `lowest` is 0.
    for (std::size_t at = b.size() - kRecord + 1; at-- > lowest;) {
        if (b[at] != 'P' || b[at + 1] != 'K' || b[at + 2] != 5 || b[at + 3] != 6) continue;
        // The record states its entries twice, for this disk and in total; the larger one counts.
        most = std::max({most, little(b, at + 8, 2), little(b, at + 10, 2)});
        // a zip64 locator just before it points at the record holding the real counts
        if (at >= kLocator && little(b, at - kLocator, 4) == 0x07064b50) {
            const std::uint64_t record = little(b, at - kLocator + 8, 8);
            // The offset comes from the file and may be any 64-bit value. Subtracting from the
            // size, once it is known to be large enough, avoids the overflow that `record +
            // kRecord64` could have.
            if (b.size() >= kRecord64 && record <= b.size() - kRecord64 && little(b, record, 4) == 0x06064b50)
                most = std::max({most, little(b, record + 24, 8), little(b, record + 32, 8)});
        }
    }
    return most;
}

// A part that inflates past the ratio the bounds allow; `stored` 0 (unknown, or an
// empty stored stream) is held to the ratio free size alone.
bool pastRatio(std::uint64_t inflated, std::uint64_t stored) {
    return inflated >= limits::kRatioFreeBytes && inflated > stored * limits::kMaxInflateRatio;
}

std::string ratioText(const std::string& name, std::uint64_t inflated, std::uint64_t stored) {
    // The divisor is at least 1 because the stored size can be 0. The division rounds down: 1000
    // bytes from 300 are reported as 3 times.
    return name + ": inflates " + std::to_string(inflated / std::max<std::uint64_t>(stored, 1)) +
           " times its stored size";
}

}  // namespace

ZipArchive::ZipArchive(const Source& source) : path_(source.path), watch_(source.watch) {
    if (const auto entries = statedEntries(source.bytes); entries > limits::kMaxZipEntries)
        throw OpenError(OpenFailure::TooLarge, path_, "zip directory of " + std::to_string(entries) + " entries");
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with its owner: libzip reads straight from source.bytes, which must
    // stay in place as long as the archive is open.
    zip_source_t* src = zip_source_buffer_create(source.bytes.data(), source.bytes.size(), 0, &error);
    if (!src) {
        zip_error_fini(&error);
        throw OpenError(OpenFailure::Corrupt, path_, "zip source");
    }
    zip_ = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!zip_) {
        // The code is taken out before the error is released. A failed open leaves `src` with the
        // caller, who frees it; after a successful one it belongs to the archive.
        const int code = zip_error_code_zip(&error);
        zip_source_free(src);
        zip_error_fini(&error);
        throw OpenError(code == ZIP_ER_NOZIP ? OpenFailure::Unsupported : OpenFailure::Corrupt, path_,
                        "zip directory");
    }
    zip_error_fini(&error);
    // The count libzip really found is held to the same bound as the stated one. A negative count
    // is clamped to 0 so that the cast does not make it huge.
    const zip_int64_t n = zip_get_num_entries(zip_, 0);
    if (static_cast<std::uint64_t>(std::max<zip_int64_t>(n, 0)) > limits::kMaxZipEntries) {
        // The destructor does not run when a constructor throws, so the archive is let go here.
        zip_discard(zip_);
        zip_ = nullptr;
        throw OpenError(OpenFailure::TooLarge, path_, "zip directory of " + std::to_string(n) + " entries");
    }
    names_.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(n, 0)));
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // An entry without a readable name still gets a slot: a position in names_ is also
        // libzip's entry index, and find() hands it out as such.
        std::string s = name ? name : "";
        std::replace(s.begin(), s.end(), '\\', '/');
        names_.push_back(std::move(s));
    }
}

ZipArchive::~ZipArchive() {
    if (zip_) zip_discard(zip_);
}

std::optional<std::uint64_t> ZipArchive::find(const std::string& name) const {
    // An exact match anywhere in the list wins over a folded one earlier in it, hence two passes.
    // Within a pass the first entry wins.
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return i;
    const std::string want = normalized(name);
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (normalized(names_[i]) == want) return i;
    return std::nullopt;
}

// 0 stands for a missing part and an unstated size as well as for an empty part, so it does not
// tell whether the part exists.
std::uint64_t ZipArchive::statedSize(const std::string& name) const {
    const auto index = find(name);
    zip_stat_t st;
    zip_stat_init(&st);
    if (!index || zip_stat_index(zip_, *index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return 0;
    return st.size;
}

std::string ZipArchive::read(const std::string& name) {
    const auto index = find(name);
    if (!index) throw OpenError(OpenFailure::Corrupt, path_, "missing part " + name);
    return read(*index);
}

void ZipArchive::tellWatch(std::uint64_t got, std::uint64_t stored, std::optional<std::uint64_t> inflated) const {
    if (!watch_) return;
    // The check comes first and on every call, also when there is no progress to count. It may
    // throw, so callers holding a bare zip handle must close it on the way out.
    watch_->check();
    // Progress is counted in stored bytes: 1000 bytes of a part that inflates from 200 to 2000 add
    // 1000 * 200 / 2000 = 100. Without a stated size nothing is added.
    if (inflated && *inflated > 0) watch_->addBytes(got * stored / *inflated);
}

void* ZipArchive::openEntry(std::uint64_t index, const std::string& name, std::optional<std::uint64_t>& stated,
                            std::uint64_t& stored) {
    return openEntry(index, name, stated, stored, nullptr, false);
}

// The caller owns the handle returned and must zip_fclose it. Whether `crc` was filled tells what
// the handle delivers: filled, the compressed bytes, which the caller inflates and checks; empty,
// bytes libzip has already inflated.
void* ZipArchive::openEntry(std::uint64_t index, const std::string& name, std::optional<std::uint64_t>& stated,
                            std::uint64_t& stored, std::optional<std::uint32_t>* crc, bool rawNeedsSize) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, index, 0, &st) != 0) throw OpenError(OpenFailure::Corrupt, path_, name);
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw OpenError(OpenFailure::Encrypted, path_, name);
    const bool sizeKnown = (st.valid & ZIP_STAT_SIZE) != 0;
    const std::uint64_t claimed = sizeKnown ? st.size : 0;
    stored = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    // Refused on the stated sizes alone, before anything is opened or allocated.
    if (sizeKnown && pastRatio(claimed, stored))
        throw OpenError(OpenFailure::TooLarge, path_, ratioText(name, claimed, stored));
    // Reading whole needs both sizes to allocate its two buffers, which is what rawNeedsSize asks
    // for; streaming does without them.
    const bool raw = crc && (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE &&
                     (st.valid & ZIP_STAT_CRC) && (sizeKnown || !rawNeedsSize) &&
                     (!rawNeedsSize || (st.valid & ZIP_STAT_COMP_SIZE));
    zip_file_t* f = zip_fopen_index(zip_, index, raw ? ZIP_FL_COMPRESSED : 0);
    if (!f) throw OpenError(OpenFailure::Corrupt, path_, name);
    if (raw) *crc = st.crc;
    stated = sizeKnown ? std::optional<std::uint64_t>(claimed) : std::nullopt;
    return f;
}

std::string ZipArchive::read(std::uint64_t index) {
    const std::string& name = index < names_.size() ? names_[index] : std::string();
    std::optional<std::uint64_t> stated;
    std::uint64_t stored = 0;
    std::optional<std::uint32_t> crc;
    zip_file_t* f = static_cast<zip_file_t*>(openEntry(index, name, stated, stored, &crc, true));
    const bool sizeKnown = stated.has_value();
    const std::uint64_t claimed = stated.value_or(0);
    // Tested before a buffer of the claimed size is allocated.
    if (claimed > limits::kMaxPartBytes) {
        zip_fclose(f);
        throw OpenError(OpenFailure::TooLarge, path_, name);
    }
    // inflateWhole leaves the handle open, so it is closed here whether that returns or throws.
    if (crc) {
        std::string out;
        try {
            out = inflateWhole(f, name, stated, stored, *crc);
        } catch (...) {
            zip_fclose(f);
            throw;
        }
        zip_fclose(f);
        return out;
    }
    std::string out;
    // With a stated size the buffer is exact from the start; without one it is empty and grows in
    // the loop.
    out.resize(static_cast<std::size_t>(claimed));
    std::uint64_t got = 0;
    // The central directory states the exact size; an entry that inflates past it is forged,
    // and reading on would let it take all the memory the bounds allow. Without a stated
    // size the buffer grows up to the bounds.
    for (;;) {
        if (sizeKnown && got == claimed) {
            // All the stated bytes are in: one more read must find the end of the entry.
            char probe;
            const zip_int64_t r = zip_fread(f, &probe, 1);
            zip_fclose(f);
            if (r < 0) throw OpenError(OpenFailure::Corrupt, path_, name);
            if (r > 0) throw OpenError(OpenFailure::Corrupt, path_, name + ": inflates past its stated size");
            return out;
        }
        if (got == out.size()) {
            // Doubles with a floor of 64 KiB: 65536, 131072, 262144 and so on. The last step stops
            // one byte past the bound, which is enough room for an oversized part to show itself.
            const std::uint64_t grow = std::max<std::uint64_t>(out.size(), 65536);
            if (out.size() + grow > limits::kMaxPartBytes + 1) {
                if (out.size() > limits::kMaxPartBytes) {
                    zip_fclose(f);
                    throw OpenError(OpenFailure::TooLarge, path_, name);
                }
                out.resize(limits::kMaxPartBytes + 1);
            } else {
                out.resize(out.size() + grow);
            }
        }
        const zip_int64_t r = zip_fread(f, out.data() + got, out.size() - got);
        if (r < 0) {
            zip_fclose(f);
            throw OpenError(OpenFailure::Corrupt, path_, name);
        }
        if (r == 0) break;
        got += static_cast<std::uint64_t>(r);
        try {
            tellWatch(static_cast<std::uint64_t>(r), stored, stated);
        } catch (...) {
            zip_fclose(f);
            throw;
        }
        // Repeated after each read on the real count, since the sizes in the directory are only
        // claims.
        if (got > limits::kMaxPartBytes || pastRatio(got, stored)) {
            zip_fclose(f);
            throw OpenError(OpenFailure::TooLarge, path_, got > limits::kMaxPartBytes ? name : ratioText(name, got, stored));
        }
    }
    zip_fclose(f);
    // Cuts off the part of the buffer that growing added and no data filled.
    out.resize(static_cast<std::size_t>(got));
    return out;
}

// Expects a handle that delivers compressed bytes, and leaves closing it to the caller. The output
// buffer has exactly the stated size, so a stream that is longer runs out of space and one that is
// shorter fails the comparison of `actual`.
std::string ZipArchive::inflateWhole(void* file, const std::string& name, std::optional<std::uint64_t> stated,
                                     std::uint64_t stored, std::uint32_t crc) {
    auto* f = static_cast<zip_file_t*>(file);
    // The stored bytes, as many as the directory says there are.
    std::string in(static_cast<std::size_t>(stored), '\0');
    std::size_t have = 0;
    // One zip_fread may give less than asked for, hence the loop. If the entry ends early, the
    // input is cut to what came and the inflater judges it.
    while (have < in.size()) {
        const zip_int64_t r = zip_fread(f, in.data() + have, in.size() - have);
        if (r < 0) throw OpenError(OpenFailure::Corrupt, path_, name);
        if (r == 0) break;
        have += static_cast<std::size_t>(r);
    }
    in.resize(have);
    const std::uint64_t claimed = stated.value_or(0);
    std::string out(static_cast<std::size_t>(claimed), '\0');
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(libdeflate_alloc_decompressor(),
                                                                                  libdeflate_free_decompressor);
    if (!d) throw std::bad_alloc();
    std::size_t actual = 0;
    const libdeflate_result result =
        libdeflate_deflate_decompress(d.get(), in.data(), in.size(), out.data(), out.size(), &actual);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
        throw OpenError(OpenFailure::Corrupt, path_, name + ": inflates past its stated size");
    if (result != LIBDEFLATE_SUCCESS || actual != claimed) throw OpenError(OpenFailure::Corrupt, path_, name);
    // libzip does not check the CRC of an entry read compressed, so it is done here.
    if (libdeflate_crc32(0, out.data(), out.size()) != crc) throw OpenError(OpenFailure::Corrupt, path_, name + ": CRC");
    // The watch hears of the part once, after it is complete; the count then comes to the full
    // stored size.
    tellWatch(claimed, stored, stated);
    return out;
}

std::unique_ptr<ZipArchive::EntryReader> ZipArchive::open(const std::string& name) {
    const auto index = find(name);
    if (!index) throw OpenError(OpenFailure::Corrupt, path_, "missing part " + name);
    std::optional<std::uint64_t> stated;
    std::uint64_t stored = 0;
    std::optional<std::uint32_t> crc;
    void* f = openEntry(*index, name, stated, stored, &crc, false);
    // From here the reader owns the handle and closes it, also if allocating Raw throws. It refers
    // back to this archive, which must outlive it.
    std::unique_ptr<EntryReader> reader(new EntryReader(*this, f, name, stated, stored));
    if (crc) reader->raw_ = std::make_unique<EntryReader::Raw>(*crc);
    return reader;
}

// What streaming a compressed entry keeps between calls: the inflater's state, a 64 KiB input
// buffer and the running CRC. inputEnded means the stored bytes are used up, `ended` that the
// deflate stream reached its own end; a good entry gets to the second.
struct ZipArchive::EntryReader::Raw {
    explicit Raw(std::uint32_t stated) : statedCrc(stated) { isal_inflate_init(&state); }
    inflate_state state;
    std::vector<unsigned char> in = std::vector<unsigned char>(1u << 16);
    std::uint32_t statedCrc;
    std::uint32_t crc = 0;
    bool inputEnded = false;
    bool ended = false;
};

ZipArchive::EntryReader::EntryReader(ZipArchive& zip, void* file, std::string name,
                                     std::optional<std::uint64_t> stated, std::uint64_t stored)
    : zip_(zip), file_(file), name_(std::move(name)), stated_(stated), stored_(stored) {}

ZipArchive::EntryReader::~EntryReader() { zip_fclose(static_cast<zip_file_t*>(file_)); }

// Returns 0 only for n == 0 or at the end of the stream, because callers take 0 as the end of the
// part. The loop therefore goes on until at least one byte has come out.
std::size_t ZipArchive::EntryReader::inflate(char* out, std::size_t n) {
    Raw& raw = *raw_;
    if (raw.ended || n == 0) return 0;
    inflate_state& s = raw.state;
    s.next_out = reinterpret_cast<std::uint8_t*>(out);
    // ISA-L counts in 32 bits, so a larger request is cut to 1 GiB and the caller gets a short
    // read.
    s.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(n, 1u << 30));
    const std::uint32_t room = s.avail_out;
    while (s.avail_out == room) {
        // Refilled only once the old input is used up, since the new bytes overwrite the buffer
        // from its start.
        if (s.avail_in == 0 && !raw.inputEnded) {
            const zip_int64_t r = zip_fread(static_cast<zip_file_t*>(file_), raw.in.data(), raw.in.size());
            if (r < 0) throw OpenError(OpenFailure::Corrupt, zip_.path_, name_);
            raw.inputEnded = r == 0;
            s.next_in = raw.in.data();
            s.avail_in = static_cast<std::uint32_t>(r);
        }
        // When the input has ended, the inflater still gets one call without new bytes, as it may
        // hold some back from earlier ones. Only if that call yields nothing either is the entry
        // cut short.
        const std::uint32_t before = s.avail_in;
        if (isal_inflate(&s) < 0) throw OpenError(OpenFailure::Corrupt, zip_.path_, name_);
        if (s.block_state == ISAL_BLOCK_FINISH) {
            raw.ended = true;
            break;
        }
        // the stored bytes ran out before the stream's end
        if (raw.inputEnded && s.avail_in == 0 && s.avail_out == room && before == 0)
            throw OpenError(OpenFailure::Corrupt, zip_.path_, name_);
    }
    const std::size_t produced = room - s.avail_out;
    raw.crc = crc32_gzip_refl(raw.crc, reinterpret_cast<const unsigned char*>(out), produced);
    // The CRC can be judged only at the end, when earlier pieces are already with the caller. A
    // caller that stops before the end gets no such check.
    if (raw.ended && raw.crc != raw.statedCrc) throw OpenError(OpenFailure::Corrupt, zip_.path_, name_ + ": CRC");
    return produced;
}

std::size_t ZipArchive::EntryReader::read(char* out, std::size_t n) {
    const zip_int64_t r =
        raw_ ? static_cast<zip_int64_t>(inflate(out, n)) : zip_fread(static_cast<zip_file_t*>(file_), out, n);
    if (r < 0) throw OpenError(OpenFailure::Corrupt, zip_.path_, name_);
    // Counted as it comes: a lying size in the header lets no more through than read().
    got_ += static_cast<std::uint64_t>(r);
    zip_.tellWatch(static_cast<std::uint64_t>(r), stored_, stated_);
    // With 100 bytes stated, pieces of 64 and 40 make 104, and the second one throws instead of
    // being handed over.
    if (stated_ && got_ > *stated_)
        throw OpenError(OpenFailure::Corrupt, zip_.path_, name_ + ": inflates past its stated size");
    // No size bound: what a streamed part costs is bounded by what its reader keeps.
    if (pastRatio(got_, stored_)) throw OpenError(OpenFailure::TooLarge, zip_.path_, ratioText(name_, got_, stored_));
    return static_cast<std::size_t>(r);
}

}  // namespace soronea::excel
