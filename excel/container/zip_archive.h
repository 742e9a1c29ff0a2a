#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "excel/source.h"

struct zip;

namespace soronea::excel {
class ReadWatch;
}

namespace soronea::excel {

// A zip package read from memory. An entry read whole is bounded in size, and every entry
// in how many times its stored size it inflates to, so that a zip bomb costs little.
class ZipArchive {
public:
    // Throws OpenError: Unsupported when the bytes are no zip, Corrupt when truncated.
    explicit ZipArchive(const Source& source);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Entry names as stored; backslashes are turned into slashes.
    const std::vector<std::string>& names() const { return names_; }
    // Finds an entry by name: exactly, then ignoring a leading "/" and letter case.
    std::optional<std::uint64_t> find(const std::string& name) const;
    bool contains(const std::string& name) const { return find(name).has_value(); }
    // The inflated size the directory states for an entry; 0 when missing or unstated.
    // A hint only: the bytes read decide.
    std::uint64_t statedSize(const std::string& name) const;
    // Inflates one entry. Throws OpenError: TooLarge past the bounds, Corrupt on a bad stream.
    std::string read(std::uint64_t index);
    std::string read(const std::string& name);  // Corrupt when missing

    // One entry inflated piece by piece, for a part that need not be held whole: held to
    // the ratio and to its stated size, not to the size of a part read whole. Lives no
    // longer than its archive.
    class EntryReader {
    public:
        ~EntryReader();
        EntryReader(const EntryReader&) = delete;
        EntryReader& operator=(const EntryReader&) = delete;
        // Up to n bytes; 0 at the end. Throws OpenError: TooLarge, Corrupt.
        std::size_t read(char* out, std::size_t n);

    private:
        friend class ZipArchive;
        EntryReader(ZipArchive& zip, void* file, std::string name, std::optional<std::uint64_t> stated,
                    std::uint64_t stored);
        // A deflated entry's raw stream inflated by ISA-L, its CRC checked at the end.
        std::size_t inflate(char* out, std::size_t n);
        ZipArchive& zip_;
        void* file_;
        std::string name_;
        std::optional<std::uint64_t> stated_;
        std::uint64_t stored_;
        std::uint64_t got_ = 0;
        struct Raw;
        std::unique_ptr<Raw> raw_;  // set: file_ gives the deflated bytes as stored
    };
    std::unique_ptr<EntryReader> open(const std::string& name);  // Corrupt when missing
    const std::string& path() const { return path_; }

private:
    // Opens entry `index` once its stated size passes the bounds; the size it states,
    // if any, goes to `stated`. Throws OpenError: Corrupt, Encrypted, TooLarge.
    // `stored` gets its compressed size (0 where unknown).
    void* openEntry(std::uint64_t index, const std::string& name, std::optional<std::uint64_t>& stated,
                    std::uint64_t& stored);
    // The same, a deflated entry with a stated CRC (and, `rawNeedsSize`, stated sizes)
    // opened raw, its CRC to `crc`, for a quicker inflater than libzip's.
    void* openEntry(std::uint64_t index, const std::string& name, std::optional<std::uint64_t>& stated,
                    std::uint64_t& stored, std::optional<std::uint32_t>* crc, bool rawNeedsSize);
    // An entry opened raw, inflated whole by libdeflate into the size it states.
    std::string inflateWhole(void* file, const std::string& name, std::optional<std::uint64_t> stated,
                             std::uint64_t stored, std::uint32_t crc);

    // Tells the watch of `got` more inflated bytes of an entry that inflates `inflated`
    // from `stored`, as the share of the file they came from; throws ReadStopped when asked to.
    void tellWatch(std::uint64_t got, std::uint64_t stored, std::optional<std::uint64_t> inflated) const;

    std::string path_;
    ReadWatch* watch_ = nullptr;
    ::zip* zip_ = nullptr;
    std::vector<std::string> names_;
};

}  // namespace soronea::excel
