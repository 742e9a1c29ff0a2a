/*
 * Mutates zip packages by their contents: unpack() inflates the entries, one of them is changed,
 * and pack() writes them all back stored, with checksums and directory made anew by libzip.
 * Mutation falls back to plain byte mutation when the input does not unpack or the result does not
 * fit; crossing over gives 0 instead. All choices come from a generator seeded by the caller, so a
 * run can be repeated.
 */
#include "fuzz/zip_mutator.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Supplied by libFuzzer: mutates the buffer in place and returns the new size, at most maxSize.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace soronea::fuzz {
namespace {

struct Entry {
    std::string name;
    std::string data;
};

// Bounds for unpacking inputs that are themselves fuzzer output: a mutated package
// may claim anything.
constexpr zip_uint64_t kMaxEntryBytes = 4u << 20;
constexpr zip_uint64_t kMaxEntries = 512;

// All or nothing: one entry that is too big or unreadable gives up the whole package. A result
// always has at least one entry, which pickEntry() relies on.
std::optional<std::vector<Entry>> unpack(const std::uint8_t* data, std::size_t size) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(data, size, 0, &error);
    if (!src) return std::nullopt;
    // The consistency check makes libzip refuse packages whose headers disagree; those are left to
    // plain byte mutation.
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(src);
        return std::nullopt;
    }
    std::optional<std::vector<Entry>> out(std::in_place);
    const zip_int64_t n = zip_get_num_entries(z, 0);
    if (n <= 0 || zip_uint64_t(n) > kMaxEntries) out.reset();
    for (zip_int64_t i = 0; out && i < n; ++i) {
        zip_stat_t st;
        // Raw names go back into the package byte for byte, without any conversion of encoding.
        const char* name = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        // The size is tested before the string below is allocated from it.
        if (!name || zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > kMaxEntryBytes) {
            out.reset();
            break;
        }
        Entry e{name, std::string(st.size, '\0')};
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f || (st.size > 0 && zip_fread(f, e.data.data(), st.size) != zip_int64_t(st.size))) out.reset();
        if (f) zip_fclose(f);
        if (out) out->push_back(std::move(e));
    }
    zip_discard(z);
    return out;
}

// Writes the entries as a zip with every entry stored; empty when it does not fit.
std::optional<std::string> pack(const std::vector<Entry>& entries, std::size_t maxSize) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!buffer) return std::nullopt;
    // A reference of our own, so that the buffer outlives zip_close and can be read back.
    zip_source_keep(buffer);
    zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
    if (!z) {
        zip_source_free(buffer);
        return std::nullopt;
    }
    for (const Entry& e : entries) {
        // The data is not copied, so the entries must stay unchanged until zip_close has written
        // them.
        zip_source_t* s = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        if (!s) continue;
        // An entry whose name is already taken replaces the earlier one instead of failing, which
        // a mutated name can bring about.
        const zip_int64_t index = zip_file_add(z, e.name.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(s);
            continue;
        }
        zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
        zip_file_set_mtime(z, zip_uint64_t(index), 0, 0);  // the same input gives the same bytes
    }
    std::optional<std::string> out;
    if (zip_close(z) != 0) {
        zip_discard(z);
    } else if (zip_source_open(buffer) == 0) {
        // The length is found by seeking to the end, and checked against maxSize before anything
        // is allocated.
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t length = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        if (length >= 0 && std::size_t(length) <= maxSize) {
            std::string bytes(std::size_t(length), '\0');
            if (zip_source_read(buffer, bytes.data(), zip_uint64_t(length)) == length) out = std::move(bytes);
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return out;
}

// The parts the readers parse are worth most of the mutations.
bool interesting(const std::string& name) {
    return name.ends_with(".xml") || name.ends_with(".rels") || name == "mimetype";
}

// Takes a preferred part seven times in eight, and otherwise any entry, preferred ones included.
// The list must not be empty, or the modulo divides by zero.
std::size_t pickEntry(const std::vector<Entry>& entries, std::minstd_rand& rng) {
    std::vector<std::size_t> preferred;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (interesting(entries[i].name)) preferred.push_back(i);
    if (!preferred.empty() && rng() % 8 != 0) return preferred[rng() % preferred.size()];
    return rng() % entries.size();
}

void mutateString(std::string& s, std::size_t maxSize) {
    const std::size_t size = s.size();
    // Makes room for the mutator to grow into; the second resize cuts the string to what it used.
    // A 10-byte name with a maxSize of 18 can end up as long as 18 bytes.
    s.resize(std::max<std::size_t>(maxSize, size));
    s.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(s.data()), size, s.size()));
}

// Gives 0 when there is nothing to write or no room, and leaves out untouched then.
std::size_t emit(const std::optional<std::string>& bytes, std::uint8_t* out, std::size_t maxSize) {
    if (!bytes || bytes->size() > maxSize) return 0;
    std::memcpy(out, bytes->data(), bytes->size());
    return bytes->size();
}

}  // namespace

std::size_t mutateZip(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed) {
    std::minstd_rand rng(seed);
    // One time in eight the raw bytes are mutated, so that the zip structure itself is fuzzed too.
    if (rng() % 8 != 0) {
        if (auto entries = unpack(data, size)) {
            const std::size_t i = pickEntry(*entries, rng);
            Entry& e = (*entries)[i];
            switch (rng() % 16) {
            case 0:  // a part under a name the reader looks up differently
                mutateString(e.name, e.name.size() + 8);
                break;
            case 1:
                // The last entry is never erased; a package of one is just packed again.
                if (entries->size() > 1) entries->erase(entries->begin() + std::ptrdiff_t(i));
                break;
            default: {
                // An entry may grow by the room left, at most 4096 bytes: size 7000 of 10000
                // allows 3000. Storing what was deflated can still make the package too big, which
                // pack() finds out.
                const std::size_t budget = maxSize > size ? maxSize - size : 0;
                mutateString(e.data, e.data.size() + std::min<std::size_t>(budget, 4096));
            }
            }
            if (const std::size_t n = emit(pack(*entries, maxSize), data, maxSize)) return n;
        }
    }
    // Until emit() succeeds data is not written to, so this still mutates the original input.
    return LLVMFuzzerMutate(data, size, maxSize);
}

std::size_t crossOverZip(const std::uint8_t* data1, std::size_t size1, const std::uint8_t* data2,
                         std::size_t size2, std::uint8_t* out, std::size_t maxOutSize, unsigned seed) {
    std::minstd_rand rng(seed);
    auto first = unpack(data1, size1);
    auto second = unpack(data2, size2);
    if (!first || !second) return 0;
    Entry& target = (*first)[pickEntry(*first, rng)];
    // Prefers the part of the same name, so that a sheet is crossed with a sheet; failing that,
    // any entry's data goes in under the target's name.
    const auto same = std::find_if(second->begin(), second->end(), [&](const Entry& e) { return e.name == target.name; });
    target.data = same != second->end() ? same->data : (*second)[rng() % second->size()].data;
    return emit(pack(*first, maxOutSize), out, maxOutSize);
}

}  // namespace soronea::fuzz
