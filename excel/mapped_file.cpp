#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "excel/open_error.h"
#include "excel/source.h"

namespace soronea::excel {
namespace {
OpenFailure failureOf(int err) {
    return (err == EACCES || err == EPERM) ? OpenFailure::AccessDenied : OpenFailure::NotFound;
}
}  // namespace

MappedFile::MappedFile(const std::string& path) : path_(path) {
    if (path.empty()) throw OpenError(OpenFailure::NotFound, path, "");
    // Without O_NONBLOCK, opening a pipe waits for a program to write into it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw OpenError(failureOf(errno), path, "");
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw OpenError(failureOf(err), path, "");
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw OpenError(OpenFailure::NotFound, path, "not a regular file");
    }
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ > 0) {
        data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data_ == MAP_FAILED) {
            const int err = errno;
            data_ = nullptr;
            ::close(fd);
            throw OpenError(err == ENOMEM ? OpenFailure::TooLarge : failureOf(err), path, "mmap");
        }
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(data_, size_);
}

}  // namespace soronea::excel
