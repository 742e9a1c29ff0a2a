#include "tools/common/password_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace soronea::tools {
namespace {

[[noreturn]] void refuse(const std::string& reason, const std::string& path) {
    throw std::runtime_error(reason + "（" + path + "）");
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

}  // namespace

std::vector<excel::crypto::Secret> readPasswordLines(const std::string& path) {
    // Non-blocking, so that a FIFO with no writer opens at once instead of waiting for one.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) refuse("ファイルが見つかりません", path);
        if (errno == EACCES || errno == EPERM) refuse("アクセスが拒否されました", path);
        refuse("読み込めません", path);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) refuse("読み込めません", path);
    const bool terminal = ::isatty(fd.get()) == 1;
    const bool fifo = S_ISFIFO(st.st_mode);
    if (!S_ISREG(st.st_mode) && !fifo && !terminal) refuse("通常のファイルではありません", path);
    // the terminal is typed at: waited for as long as it takes
    if (terminal) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPasswordFifoSeconds);
    std::vector<excel::crypto::Secret> lines;
    std::vector<char, excel::crypto::WipingAllocator<char>> line, chunk(4096);
    line.reserve(kPasswordLineBytes + 1);
    std::size_t total = 0;
    auto endLine = [&] {
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) {
            if (lines.size() == kPasswordLines)
                refuse("行が多すぎます（" + std::to_string(kPasswordLines) + "行まで）", path);
            lines.emplace_back(std::string_view(line.data(), line.size()));
        }
        line.clear();
    };
    for (;;) {
        if (fifo) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fd.get(), POLLIN, 0};
            const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0)
                refuse(std::to_string(kPasswordFifoSeconds) + "秒待っても書き込まれません", path);
            if (ready < 0) refuse("読み込めません", path);
        }
        const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            refuse("読み込めません", path);
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
        if (total > kPasswordFileBytes)
            refuse("ファイルが大きすぎます（" + std::to_string(kPasswordFileBytes) + "バイトまで）", path);
        for (ssize_t k = 0; k < n; ++k) {
            if (chunk[k] == '\n') {
                endLine();
            } else {
                if (line.size() == kPasswordLineBytes)
                    refuse("行が長すぎます（" + std::to_string(kPasswordLineBytes) + "バイトまで）", path);
                line.push_back(chunk[k]);
            }
        }
    }
    endLine();
    return lines;
}

std::string passwordFileFailureText(const std::exception& e) {
    return std::string("パスワードファイルを読み込めません。") + e.what() + "。";
}

}  // namespace soronea::tools
