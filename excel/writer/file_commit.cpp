#include "excel/writer/file_commit.h"

#include <dirent.h>
#include <fcntl.h>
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

[[noreturn]] void fail(const std::string& path, int err) {
    throw SaveError(SaveFailure::WriteFailed, path, std::strerror(err));
}

// The file a path finally names, following symbolic links (a dangling one too: its
// target is where the file goes).
std::filesystem::path throughLinks(std::filesystem::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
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

class TempFile {
public:
    TempFile(const std::filesystem::path& target, const std::string& shown) : shown_(shown) {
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
    void commit(const std::filesystem::path& target) {
        // an existing file keeps its permissions; a new one gets the usual ones
        struct stat st {};
        mode_t mode;
        if (::stat(target.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::fchmod(fd_, mode);
        if (::fsync(fd_) != 0) fail(shown_, errno);
        if (::rename(path_.c_str(), target.c_str()) != 0) fail(shown_, errno);
        renamed_ = true;
        const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

private:
    std::string shown_;
    int fd_ = -1;
    std::string path_;
    bool renamed_ = false;
};

}  // namespace

void commitFile(const std::string& path, const std::string& bytes) {
    std::filesystem::path target = throughLinks(path);
    if (!target.has_parent_path()) target = std::filesystem::path(".") / target;
    removeLeftovers(target.parent_path());
    TempFile tmp(target, path);
    tmp.write(bytes);
    tmp.commit(target);
}

}  // namespace soronea::excel::writer
