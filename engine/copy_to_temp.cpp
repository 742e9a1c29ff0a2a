/*
 * Makes a private copy of a workbook file and ties its lifetime to an object. CopyToTemp opens the
 * source, makes a new folder, hands both paths to a TemporaryCopy and only then creates and fills
 * the file, so an exception at a later step still removes what was made. System errors become
 * short reasons in a CopyError, while a failed read becomes an excel::OpenError that names the
 * source.
 */
#include "engine/copy_to_temp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "excel/input_file.h"
#include "excel/open_error.h"

namespace soronea::engine {
namespace {

constexpr const char* kNotFound = "ファイルが見つかりません";
constexpr const char* kFolderNotFound = "一時フォルダが見つかりません";
constexpr const char* kDenied = "アクセスが拒否されました";
constexpr const char* kNoSpace = "ディスクの空き容量が足りません";
constexpr const char* kFolderInTheWay = "同じ名前のフォルダがあります";
constexpr const char* kCannotCopy = "ファイルをコピーできません";

// The caller passes the wording for a missing path, since ENOENT can mean a lost folder or a lost
// file depending on the call that failed.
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

enum class CopyStep { Done, ReadFailed, WriteFailed };

CopyStep copyAll(int from, int to) {
    std::vector<char> buffer(1 << 20);
    while (true) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n == 0) return CopyStep::Done;
        if (n < 0) {
            if (errno == EINTR) continue;
            return CopyStep::ReadFailed;
        }
        // write may take fewer bytes than asked, so the rest is offered again from where it
        // stopped.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return CopyStep::WriteFailed;
            }
            done += w;
        }
    }
}

// "Temp_" + name, cut to what a folder entry may hold (255 bytes): the extension stays,
// since it tells a text file's kind, and the stem loses its end at a character boundary.
std::string copyName(const std::string& name) {
    constexpr std::size_t kMaxName = 255;
    const std::string prefix = "Temp_";
    if (prefix.size() + name.size() <= kMaxName) return prefix + name;
    const auto dot = name.find_last_of('.');
    std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    if (extension.size() > 32) extension.clear();
    std::string stem = name.substr(0, name.size() - extension.size());
    // A 300-byte name ending in ".xlsx" keeps 255 - 5 - 5 = 245 bytes of its stem. stem[keep] is
    // the first byte dropped: while it continues a UTF-8 character, the cut moves back to that
    // character's start.
    std::size_t keep = kMaxName - prefix.size() - extension.size();
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
    return prefix + stem.substr(0, keep) + extension;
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

TemporaryCopy::~TemporaryCopy() {
    // The file goes first, because rmdir removes only an empty folder. Empty paths mark an object
    // that was moved from and owns nothing.
    if (!path_.empty()) ::unlink(path_.c_str());
    if (!folder_.empty()) ::rmdir(folder_.c_str());
}

TemporaryCopy::TemporaryCopy(TemporaryCopy&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), path_(std::exchange(other.path_, {})) {}

TemporaryCopy CopyToTemp(const std::string& source) {
    const auto slash = source.find_last_of('/');
    const std::string name = copyName(slash == std::string::npos ? source : source.substr(slash + 1));
    const excel::InputFile in(source);

    const std::string parent = temporaryFolder();
    std::string folder = (parent == "/" ? "" : parent) + "/soronea-XXXXXX";
    // mkdtemp writes the chosen name over the X's in folder itself, so target can be built only
    // after it.
    if (!::mkdtemp(folder.data())) throw CopyError(reasonOf(errno, kFolderNotFound), parent);
    const std::string target = folder + "/" + name;
    // From here the folder goes away with the copy, whatever fails.
    TemporaryCopy copy(folder, target);
    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.get() < 0) throw CopyError(reasonOf(errno, kFolderNotFound), target);
    switch (copyAll(in.descriptor(), out.get())) {
    case CopyStep::Done: break;
    case CopyStep::ReadFailed: throw excel::OpenError(excel::OpenFailure::Corrupt, source, "read");
    case CopyStep::WriteFailed: throw CopyError(reasonOf(errno, kNotFound), target);
    }
    // Some file systems report a failed write only at close, so its result counts too. release()
    // comes first so that the destructor does not close the descriptor again.
    if (::close(out.release()) != 0) throw CopyError(reasonOf(errno, kNotFound), target);
    return copy;
}

}  // namespace soronea::engine
