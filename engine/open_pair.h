#pragma once
#include <stdexcept>
#include <string>

#include "engine/run_passwords.h"
#include "engine/run_progress.h"
#include "engine/side.h"
#include "excel/application.h"
#include "excel/open_error.h"

namespace soronea::engine {

// A workbook of one side that could not be opened.
class SideOpenError : public std::runtime_error {
public:
    SideOpenError(Side side, excel::OpenFailure failure, const std::string& detail)
        : std::runtime_error(detail), side_(side), failure_(failure) {}
    Side side() const noexcept { return side_; }
    excel::OpenFailure failure() const noexcept { return failure_; }

private:
    Side side_;
    excel::OpenFailure failure_;
};

// The window asked to stop while the workbooks were read: nothing was opened.
class OpenStopped : public std::exception {
public:
    const char* what() const noexcept override { return "stopped while opening"; }
};

struct OpenedPair {
    excel::Workbook& workbook1;
    excel::Workbook& workbook2;
};

// Opens workbook 1 from path1 and workbook 2 from path2, both at once, and adds them to
// `app` in that order. An empty path names no file. Throws SideOpenError for side one
// when it cannot be opened, else for side two. With `progress`, its bar follows the bytes
// read and its events go through while reading; OpenStopped when it asks to stop. A
// protected workbook's password is asked of `passwords` (on the calling thread when there
// is a progress), for side two as `askAs2` when that is given.
OpenedPair openPair(excel::Application& app, const std::string& path1, const std::string& path2,
                    RunProgress* progress = nullptr, RunPasswords* passwords = nullptr,
                    const std::string& askAs2 = {});

}  // namespace soronea::engine
