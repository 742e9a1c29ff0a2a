#include "excel/writer/file_commit.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include "excel/writer/painted_copy.h"

namespace soronea::excel::writer {
namespace {

constexpr std::string_view kTempPrefix = ".~soronea-";

SaveFailure failureOf(int err) {
    switch (err) {
    case ENOSPC:
    case EDQUOT: return SaveFailure::DiskFull;
    case EFBIG: return SaveFailure::FileTooLarge;
    case EACCES:
    case EPERM:
    case EROFS: return SaveFailure::AccessDenied;
    case ENOENT:
    case ENOTDIR: return SaveFailure::NoFolder;
    default: return SaveFailure::WriteFailed;
    }
}

[[noreturn]] void fail(const std::string& path, int err) { throw SaveError(failureOf(err), path, std::strerror(err)); }

// A file-size limit (ulimit -f) kills the process by SIGXFSZ at the write that passes it,
// leaving the half-written temporary file and no word of why; ignored, the write fails
// with EFBIG and the save ends as any failed save does. A handler of the program's own is
// left alone.
void ignoreFileSizeSignal() {
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

// Where the bytes for `path` go. Followed, each link of a chain is checked as the kernel's
// protected_symlinks checks links it follows: one in a sticky, world-writable folder is
// followed only when it is ours or the folder owner's.
std::filesystem::path targetOf(const std::string& path, LinkAtTarget links) {
    std::filesystem::path target = path;
    if (!target.has_parent_path()) target = std::filesystem::path(".") / target;
    if (links == LinkAtTarget::Replace) return target;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {}, folder {};
        if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return target;
        if (::stat(target.parent_path().c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
            (folder.st_mode & S_IWOTH) && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid)
            throw SaveError(SaveFailure::ForeignLink, path, target.string());
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec) return target;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A save in progress holds an exclusive lock on its temporary file until the rename;
// one whose lock can be taken was left by a save that died.
void removeLeftovers(const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir))
        if (std::string_view(e->d_name).starts_with(kTempPrefix)) names.emplace_back(e->d_name);
    ::closedir(dir);
    for (const auto& name : names) {
        const std::string path = (folder / name).string();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat open {}, named {};
        if (::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) && open.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(open, named))
            ::unlink(path.c_str());
        ::close(fd);
    }
}

}  // namespace

class TempFile {
public:
    TempFile(const std::filesystem::path& target, const std::string& shown) : shown_(shown), target_(target) {
        // A name longer than a folder entry holds is cut: the random suffix keeps it apart.
        std::string base = target.filename().string().substr(0, NAME_MAX - kTempPrefix.size() - 7);
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::string tmpl = (target.parent_path() / (std::string(kTempPrefix) + base + "-XXXXXX")).string();
            const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
            if (fd < 0) fail(shown_, errno);
            // Locked at once; a cleaner that took the file between its creation and the
            // lock has unlinked it, and another name is tried.
            struct stat open {}, named {};
            if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &open) == 0 && ::lstat(tmpl.c_str(), &named) == 0 &&
                sameFile(open, named)) {
                fd_ = fd;
                path_ = tmpl;
                return;
            }
            ::close(fd);
        }
        fail(shown_, EEXIST);
    }
    ~TempFile() {
        if (!renamed_) ::unlink(path_.c_str());
        ::close(fd_);
    }
    const std::filesystem::path& target() const noexcept { return target_; }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void write(const std::string& bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail(shown_, errno);
            }
            done += static_cast<std::size_t>(n);
        }
    }
    // Written whole and on the disk: only the rename is left.
    void flush() {
        // An existing file keeps its permissions; a new one, or a link replaced, gets the usual ones.
        struct stat st {};
        mode_t mode;
        if (::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::fchmod(fd_, mode);
        if (::fsync(fd_) != 0) fail(shown_, errno);
    }
    void rename() {
        if (::rename(path_.c_str(), target_.c_str()) != 0) fail(shown_, errno);
        renamed_ = true;
    }
    void flushFolder() const {
        const int dir = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

private:
    std::string shown_;
    std::filesystem::path target_;
    int fd_ = -1;
    std::string path_;
    bool renamed_ = false;
};

CommitGroup::CommitGroup(LinkAtTarget links) : links_(links) {}
CommitGroup::~CommitGroup() = default;

void CommitGroup::add(const std::string& path, const std::string& bytes) {
    ignoreFileSizeSignal();
    const std::filesystem::path target = targetOf(path, links_);
    removeLeftovers(target.parent_path());
    auto file = std::make_unique<TempFile>(target, path);
    file->write(bytes);
    file->flush();
    files_.push_back(std::move(file));
}

void CommitGroup::commit() {
    for (std::size_t k = 0; k < files_.size(); ++k) {
        try {
            files_[k]->rename();
        } catch (const SaveError&) {
            // the ones already in place go again: all of the group or none
            for (std::size_t done = 0; done < k; ++done) ::unlink(files_[done]->target().c_str());
            throw;
        }
    }
    for (const auto& file : files_) file->flushFolder();
}

void commitFile(const std::string& path, const std::string& bytes, LinkAtTarget links) {
    CommitGroup group(links);
    group.add(path, bytes);
    group.commit();
}

}  // namespace soronea::excel::writer
