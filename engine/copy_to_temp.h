#pragma once
#include <stdexcept>
#include <string>

namespace soronea::engine {

// A temporary copy that could not be made; reason() is the status line's wording.
class CopyError : public std::runtime_error {
public:
    CopyError(std::string reason, const std::string& path);
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

// Where temporary copies go: TMPDIR when set and not empty, else /tmp.
std::string temporaryFolder();

// A copy of a workbook in a folder of its own, removed with the copy: no other run or
// user can replace, block or read it meanwhile.
class TemporaryCopy {
public:
    TemporaryCopy(std::string folder, std::string path) : folder_(std::move(folder)), path_(std::move(path)) {}
    ~TemporaryCopy();
    TemporaryCopy(TemporaryCopy&& other) noexcept;
    TemporaryCopy& operator=(TemporaryCopy&&) = delete;
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

// Copies `source` to "Temp_" + its file name in a new folder made with mkdtemp inside
// temporaryFolder() (a name too long for that keeps its extension and loses the end of
// its stem). The source is only read. Throws excel::OpenError when the source cannot be
// read (it is the workbook of side 1), CopyError when the copy cannot be made.
TemporaryCopy CopyToTemp(const std::string& source);

}  // namespace soronea::engine
