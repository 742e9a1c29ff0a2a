#pragma once
#include <cstddef>
#include <span>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "excel/mapping_guard.h"
#include "excel/source_stamp.h"

namespace soronea::excel {

class ReadWatch;

// The bytes of an input file and the path they came from (for the sheet name of a
// CSV and for error messages). Readers parse from memory only. A reader given a watch
// tells it how far it got and gives up when it is told to stop.
struct Source {
    std::string path;
    std::span<const unsigned char> bytes;
    ReadWatch* watch = nullptr;
    // The bytes are a read-only mapping of the file: pages already read may be let go.
    bool mapped = false;
};

// Lets go of the pages of a mapped source that were read, which the system reads again
// from its cache should they be needed: a big file being read then costs the memory of
// what it becomes, not that and its own size too. Nothing for bytes held in memory.
void letGoOfPagesRead(const Source& source);

// A regular file mapped read-only into memory. Anything else (a FIFO, a device, a
// folder) is refused before it is opened for reading, so that nothing blocks. The file
// may shrink while it is read: the missing bytes read as zeros and intact() turns false.
// Throws OpenError (NotFound, AccessDenied, NotAFile, TooLarge).
class MappedFile {
public:
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    Source source() const { return Source{path_, {bytes(), size_}, nullptr, true}; }

    // False once the file shrank under the mapping: what was read is not the file.
    bool intact() const;
    // Throws OpenError(Corrupt) unless intact().
    void checkIntact() const;
    // The file as it was opened: size and time from the open file, a hash of the bytes.
    SourceStamp stamp() const;

private:
    const unsigned char* bytes() const {
        return data_ ? static_cast<const unsigned char*>(data_) : copy_.data();
    }

    std::string path_;
    void* data_ = nullptr;
    std::size_t size_ = 0;
    std::int64_t modifiedNs_ = 0;
    std::unique_ptr<MappingGuard> guard_;
    // Where no guard slot is free the file is read instead of mapped.
    std::vector<unsigned char> copy_;
};

}  // namespace soronea::excel
