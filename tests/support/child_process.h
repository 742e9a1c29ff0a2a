#pragma once
#include <chrono>
#include <functional>
#include <string>

namespace soronea::test {

// How a child process ended.
struct ChildEnd {
    bool hung = false;  // still running when the watchdog ran out, and killed
    bool exited = false;
    int code = 0;    // the exit code, when exited
    int signal = 0;  // the signal that ended it, when not exited

    std::string describe() const;
};

// Runs `body` in a forked child whose exit code is what body returns. A child that
// does not end within `watchdog` is killed and reported hung, so that a test of
// something that blocks fails instead of blocking the suite.
ChildEnd runInChild(const std::function<int()>& body, std::chrono::milliseconds watchdog);

}  // namespace soronea::test
