/*
 * Serves a file's bytes from a private read-only mapping, watched by a guard so that a file cut
 * short meanwhile does not end the process with SIGBUS. When the guard gets no slot, the bytes are
 * read into memory instead. A fault does not stop the reader, which finds zeros in the lost page,
 * so checkIntact has to run after the reading to turn the damage into an OpenError.
 */
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "excel/input_file.h"
#include "excel/open_error.h"
#include "excel/source.h"

namespace soronea::excel {
namespace {

// Reads what the file holds now, up to `size` bytes: a file that shrinks gives fewer.
std::vector<unsigned char> readUpTo(int fd, std::size_t size, const std::string& path) {
    std::vector<unsigned char> bytes(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size - got, static_cast<off_t>(got));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw OpenError(OpenFailure::Corrupt, path, "read");
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

MappedFile::MappedFile(const std::string& path) : path_(path) {
    const InputFile file(path);
    const struct stat& st = file.status();
    const int fd = file.descriptor();
    size_ = static_cast<std::size_t>(st.st_size);
    modifiedNs_ = std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    // mmap refuses a length of zero, so an empty file has neither mapping nor guard and counts as
    // intact.
    if (size_ == 0) return;
    data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data_ == MAP_FAILED) {
        const int err = errno;
        data_ = nullptr;
        throw OpenError(err == ENOMEM ? OpenFailure::TooLarge : OpenFailure::Corrupt, path, "mmap");
    }
    guard_ = std::make_unique<MappingGuard>(data_, size_);
    if (guard_->active()) return;
    guard_.reset();
    ::munmap(data_, size_);
    data_ = nullptr;
    copy_ = readUpTo(fd, size_, path);
    size_ = copy_.size();
}

MappedFile::~MappedFile() {
    // The guard goes first: once unmapped, the addresses may be reused, and its slot would claim
    // faults there.
    guard_.reset();
    if (data_) ::munmap(data_, size_);
}

bool MappedFile::intact() const { return !guard_ || !guard_->faulted(); }

void MappedFile::checkIntact() const {
    if (!intact()) throw OpenError(OpenFailure::Corrupt, path_, "the file shrank while it was read");
}

SourceStamp MappedFile::stamp() const {
    return SourceStamp{true, size_, modifiedNs_, contentHash({bytes(), size_})};
}

void letGoOfPagesRead(const Source& source) {
    if (!source.mapped || source.bytes.empty()) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(source.bytes.data());
    // Rounds inwards, as a partial page also holds bytes outside the source: with 4096-byte pages,
    // 5000 to 13000 becomes 8192 to 12288.
    const std::uintptr_t from = (begin + page - 1) / page * page;
    const std::uintptr_t to = (begin + source.bytes.size()) / page * page;
    // Private and never written: the pages come back from the file as they were.
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace soronea::excel
