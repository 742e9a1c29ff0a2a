#pragma once
#include <optional>
#include <string>

#include "engine/side.h"
#include "excel/crypto/secret.h"

namespace soronea::engine {

// Who gives the password of a protected workbook that a run or a list load opens: the main
// window's dialog, a command line's password file, environment or terminal.
class RunPasswords {
public:
    virtual ~RunPasswords() = default;
    // The password of the workbook at `path`, side `side`; `wrongBefore`: the one given last
    // did not open it. Empty: none (the workbook stays closed). May throw excel::OpenError
    // to give up with that reason. Asked on the thread that started the run or the list
    // load whenever that run or load has a RunProgress to let the events through.
    virtual std::optional<excel::crypto::Secret> passwordFor(const std::string& path, Side side,
                                                             bool wrongBefore) = 0;
};

}  // namespace soronea::engine
