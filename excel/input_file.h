#pragma once
#include <string>

#include <sys/stat.h>

namespace soronea::excel {

// A regular file open for reading. Anything else (a FIFO, a device, a socket, a folder)
// is refused before it is opened, so that nothing blocks or acts on being opened, and
// again after, for a name swapped meanwhile. Throws OpenError (NotFound, AccessDenied,
// NotAFile).
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    int descriptor() const { return fd_; }
    // What fstat said of the open file.
    const struct stat& status() const { return status_; }

private:
    int fd_ = -1;
    struct stat status_ {};
};

}  // namespace soronea::excel
