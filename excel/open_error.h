#pragma once
#include <stdexcept>
#include <string>

namespace soronea::excel {

// Why a workbook could not be opened; each maps to one of the user-facing reasons.
// Encrypted: protected and no password was given; WrongPassword: none of those given opens it.
// NotAFile: a FIFO, a device, a socket or a folder.
enum class OpenFailure { NotFound, AccessDenied, Encrypted, WrongPassword, Unsupported, Corrupt, TooLarge, NotAFile };

// The reason as the status line shows it, e.g. "ファイルが破損しています".
std::string reasonText(OpenFailure failure);

// Thrown by every reader. `where` says where in the file it arose
// ("xl/worksheets/sheet1.xml: cell XFE1", "BIFF record 0x00FD at offset 1234").
class OpenError : public std::runtime_error {
public:
    OpenError(OpenFailure failure, std::string path, std::string where);
    OpenFailure failure() const noexcept { return failure_; }
    const std::string& path() const noexcept { return path_; }
    const std::string& where() const noexcept { return where_; }

private:
    OpenFailure failure_;
    std::string path_;
    std::string where_;
};

}  // namespace soronea::excel
