#pragma once
#include <optional>
#include <string>

#include "excel/crypto/secret.h"

namespace soronea::excel {

// Where a reader gets the password of a protected file from: the window's dialog, a
// command line's password file, environment or terminal. The reader asks again as long as
// the password given does not open the file.
class ReadWatch;

class PasswordSource {
public:
    virtual ~PasswordSource() = default;
    // The next password to try on the file at `path`; `wrongBefore`: the last one given did
    // not open it. Empty: no more passwords (the file stays closed). A source may also
    // throw OpenError to stop, e.g. when the user cancels.
    virtual std::optional<crypto::Secret> passwordFor(const std::string& path, bool wrongBefore) = 0;
    // The password given last opened the file at `path`.
    virtual void accepted(const std::string& /*path*/, const crypto::Secret& /*password*/) {}
};

// How a workbook is opened. Without a password source a protected file fails as
// Encrypted, unless it opens with the office suite's built-in password.
struct OpenOptions {
    PasswordSource* passwords = nullptr;
    // Told how far reading got; tells reading to stop (see readWorkbook).
    ReadWatch* watch = nullptr;
};

}  // namespace soronea::excel
