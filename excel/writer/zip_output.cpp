#include "excel/writer/zip_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "excel/writer/painted_copy.h"

namespace soronea::excel::writer {
namespace {

// Big parts are deflated quickly rather than tightly: saving stays fast. libzip 1.7 keeps
// the level only with ZIP_CM_DEFAULT on a replaced entry and only with ZIP_CM_DEFLATE on
// a new one (6 s instead of 1 s for a million-cell sheet otherwise).
int levelFor(std::size_t bytes) { return bytes > (1u << 20) ? 1 : 6; }

class TempFile {
public:
    explicit TempFile(const std::string& destination) {
        const std::filesystem::path dest(destination);
        const auto dir = dest.has_parent_path() ? dest.parent_path() : std::filesystem::path(".");
        std::string tmpl = (dir / (".~soronea-" + dest.filename().string() + "-XXXXXX")).string();
        const int fd = ::mkstemp(tmpl.data());
        if (fd < 0) throw SaveError(SaveFailure::WriteFailed, destination, std::strerror(errno));
        fd_ = fd;
        path_ = tmpl;
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) std::remove(path_.c_str());
    }
    void writeAll(const std::string& bytes, const std::string& destination) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw SaveError(SaveFailure::WriteFailed, destination, std::strerror(errno));
            }
            done += static_cast<std::size_t>(n);
        }
    }
    void closeFd() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    void commit(const std::string& destination) {
        // an existing file keeps its permissions; a new one gets the usual ones
        struct stat st {};
        mode_t mode;
        if (::stat(destination.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::chmod(path_.c_str(), mode);
        if (std::rename(path_.c_str(), destination.c_str()) != 0)
            throw SaveError(SaveFailure::WriteFailed, destination, std::strerror(errno));
        kept_ = true;
    }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
    bool kept_ = false;
};

}  // namespace

void ZipOutput::write(const std::string& destination) const {
    TempFile tmp(destination);
    if (!base.empty()) tmp.writeAll(base, destination);
    tmp.closeFd();

    int err = 0;
    zip_t* z = zip_open(tmp.path().c_str(), base.empty() ? ZIP_TRUNCATE : 0, &err);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        const std::string why = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw SaveError(SaveFailure::WriteFailed, destination, why);
    }
    auto fail = [&](const std::string& what) {
        const std::string why = what + ": " + zip_strerror(z);
        zip_discard(z);
        throw SaveError(SaveFailure::WriteFailed, destination, why);
    };
    for (const auto& [index, bytes] : replaced) {
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (!src) fail("zip source");
        if (zip_file_replace(z, index, src, 0) != 0) {
            zip_source_free(src);
            fail("replace entry");
        }
        zip_set_file_compression(z, index, ZIP_CM_DEFAULT, static_cast<zip_uint32_t>(levelFor(bytes.size())));
    }
    for (const auto& [name, bytes] : added) {
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (!src) fail("zip source");
        const zip_int64_t index = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(src);
            fail("add entry " + name);
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(levelFor(bytes.size())));
    }
    if (zip_close(z) != 0) fail("close");
    tmp.commit(destination);
}

}  // namespace soronea::excel::writer
