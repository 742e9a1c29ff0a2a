/*
 * Runs a callable in a forked copy of the test process and turns the way that copy ended into a
 * ChildEnd. The parent polls until the child ends or the watchdog runs out, so a crash in the body
 * takes down only the child.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace soronea::test {

std::string ChildEnd::describe() const {
    if (hung) return "hung and was killed";
    if (exited) return "exited with " + std::to_string(code);
    return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

ChildEnd runInChild(const std::function<int()>& body, std::chrono::milliseconds watchdog) {
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    // The child leaves through _exit, since returning would run the rest of the suite a second
    // time. An exception becomes code 4.
    if (pid == 0) {
        int code = 3;
        try {
            code = body();
        } catch (...) {
            code = 4;
        }
        ::_exit(code);
    }
    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + watchdog;
    int status = 0;
    // Zero means still running; otherwise status is filled in.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            end.hung = true;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : 0;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

}  // namespace soronea::test
