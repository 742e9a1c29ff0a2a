#include "excel/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "excel/open_error.h"

namespace soronea::excel {
namespace {

OpenFailure failureOf(int err) {
    return (err == EACCES || err == EPERM) ? OpenFailure::AccessDenied : OpenFailure::NotFound;
}

}  // namespace

InputFile::InputFile(const std::string& path) {
    if (path.empty()) throw OpenError(OpenFailure::NotFound, path, "");
    // Opening a FIFO for reading waits for a writer, and opening a device may do
    // something: neither is opened at all.
    if (::stat(path.c_str(), &status_) != 0) throw OpenError(failureOf(errno), path, "");
    if (!S_ISREG(status_.st_mode)) throw OpenError(OpenFailure::NotAFile, path, "not a regular file");
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) throw OpenError(failureOf(errno), path, "");
    if (::fstat(fd_, &status_) != 0 || !S_ISREG(status_.st_mode)) {
        const int err = errno;
        const bool regular = S_ISREG(status_.st_mode);
        ::close(fd_);
        fd_ = -1;
        throw OpenError(regular ? failureOf(err) : OpenFailure::NotAFile, path, "not a regular file");
    }
    // Reads of a regular file never wait; they need not see the flag.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace soronea::excel
