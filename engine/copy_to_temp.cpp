#include "engine/copy_to_temp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace soronea::engine {
namespace {

constexpr const char* kNotFound = "ファイルが見つかりません";
constexpr const char* kFolderNotFound = "一時フォルダが見つかりません";
constexpr const char* kDenied = "アクセスが拒否されました";
constexpr const char* kNoSpace = "ディスクの空き容量が足りません";
constexpr const char* kFolderInTheWay = "同じ名前のフォルダがあります";
constexpr const char* kCannotCopy = "ファイルをコピーできません";

const char* reasonOf(int error, const char* missing) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return missing;
    case EACCES:
    case EPERM:
    case EROFS: return kDenied;
    case ENOSPC:
    case EDQUOT: return kNoSpace;
    case EISDIR: return kFolderInTheWay;
    default: return kCannotCopy;
    }
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool copyAll(int from, int to) {
    std::vector<char> buffer(1 << 20);
    while (true) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
    }
}

}  // namespace

CopyError::CopyError(std::string reason, const std::string& path)
    : std::runtime_error(path + ": " + reason), reason_(std::move(reason)) {}

std::string temporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string out = (dir && *dir) ? dir : "/tmp";
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string CopyToTemp(const std::string& source) {
    const auto slash = source.find_last_of('/');
    const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    const std::string folder = temporaryFolder();
    const std::string target = (folder == "/" ? "" : folder) + "/Temp_" + name;

    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw CopyError(reasonOf(errno, kNotFound), source);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) throw CopyError(kNotFound, source);

    // Written beside the target and renamed over it: an old copy is replaced in one step,
    // and a link planted under the target's name is replaced, never written through.
    std::string partial = (folder == "/" ? "" : folder) + "/.Temp_partial.XXXXXX";
    Fd out(::mkostemp(partial.data(), O_CLOEXEC));
    if (out.get() < 0) throw CopyError(reasonOf(errno, kFolderNotFound), target);
    const bool copied = copyAll(in.get(), out.get());
    const int copyErrno = errno;
    if (!copied || ::close(out.release()) != 0) {
        const int e = copied ? errno : copyErrno;
        ::unlink(partial.c_str());
        throw CopyError(reasonOf(e, kNotFound), target);
    }
    if (::rename(partial.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(partial.c_str());
        throw CopyError(reasonOf(e, kFolderNotFound), target);
    }
    return target;
}

}  // namespace soronea::engine
