#include "tools/common/command_line_passwords.h"

#include "tools/common/password_file.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace soronea::tools {
namespace {

constexpr std::size_t kTerminalTries = 3;

std::optional<excel::crypto::Secret> environment(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return excel::crypto::Secret(v);
}

}  // namespace

CommandLinePasswords::CommandLinePasswords()
    : fromEnvironment_{environment("SORONEA_PASSWORD1"), environment("SORONEA_PASSWORD2")},
      interactive_(isatty(STDIN_FILENO) == 1) {}

void CommandLinePasswords::readPasswordFile(const std::string& path) {
    for (auto& password : readPasswordLines(path)) fromFile_.push_back(std::move(password));
}

std::vector<excel::crypto::Secret> CommandLinePasswords::candidates(engine::Side side) const {
    std::vector<excel::crypto::Secret> out = fromFile_;
    if (const auto& env = fromEnvironment_[engine::number(side) - 1]) out.push_back(*env);
    return out;
}

std::optional<excel::crypto::Secret> CommandLinePasswords::passwordFor(const std::string& path, engine::Side side,
                                                                       bool wrongBefore) {
    const std::string key = std::to_string(engine::number(side)) + path;
    std::size_t& next = next_[key];
    if (!wrongBefore) {
        next = 0;  // a new attempt to open the file: the password that opened it last comes first
        if (const auto known = lastGiven_.find(key); known != lastGiven_.end()) return known->second;
    }
    std::optional<excel::crypto::Secret> answer;
    if (const auto given = candidates(side); !given.empty()) {
        if (next < given.size()) answer = given[next++];
    } else if (interactive_ && next < kTerminalTries) {
        ++next;
        const std::string name = std::filesystem::path(path).filename().string();
        answer = askTerminal((wrongBefore ? "パスワードが正しくありません。" : "") + std::string("「") + name +
                             "」のパスワード：");
    }
    if (answer) lastGiven_.insert_or_assign(key, *answer);
    else lastGiven_.erase(key);
    return answer;
}

std::optional<excel::crypto::Secret> askTerminal(const std::string& prompt) {
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // With ECHO off, ECHONL still shows the Enter key's line break, so later output starts on
        // a new line.
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::vector<char, excel::crypto::WipingAllocator<char>> line;
    line.reserve(256);
    bool any = false;
    for (char c; ::read(STDIN_FILENO, &c, 1) == 1;) {
        any = true;
        if (c == '\n') break;
        line.push_back(c);
    }
    if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // End of input before any byte gives no password, while a bare Enter gives an empty one.
    if (!any) return std::nullopt;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    return excel::crypto::Secret(std::string_view(line.data(), line.size()));
}

}  // namespace soronea::tools
