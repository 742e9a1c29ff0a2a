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

// Copies `source` to "Temp_" + its file name in temporaryFolder(), replacing a copy left
// by an earlier run, and returns the copy's path. The source is only read.
// Throws CopyError.
std::string CopyToTemp(const std::string& source);

}  // namespace soronea::engine
