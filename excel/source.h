#pragma once
#include <cstddef>
#include <span>
#include <string>

namespace soronea::excel {

class ReadWatch;

// The bytes of an input file and the path they came from (for the sheet name of a
// CSV and for error messages). Readers parse from memory only. A reader given a watch
// tells it how far it got and gives up when it is told to stop.
struct Source {
    std::string path;
    std::span<const unsigned char> bytes;
    ReadWatch* watch = nullptr;
};

// A file mapped read-only into memory. Throws OpenError (NotFound, AccessDenied).
class MappedFile {
public:
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    Source source() const { return Source{path_, {static_cast<const unsigned char*>(data_), size_}}; }

private:
    std::string path_;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace soronea::excel
