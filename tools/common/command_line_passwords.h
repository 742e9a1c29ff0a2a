#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/run_passwords.h"
#include "engine/side.h"
#include "excel/crypto/password_source.h"

namespace soronea::tools {

// The passwords a command-line tool tries on a protected input, never taken from its
// arguments (they show in `ps`): each line of a password file in turn, then
// SORONEA_PASSWORD1 for file 1 or SORONEA_PASSWORD2 for file 2. When neither gives any
// and standard input is a terminal, the terminal is asked, without echo.
class CommandLinePasswords : public engine::RunPasswords {
public:
    CommandLinePasswords();
    // One password a line, as readPasswordLines reads them. Throws std::runtime_error
    // with the reason when the file cannot be read or is no password file.
    void readPasswordFile(const std::string& path);

    // The next password to try on the file at `path`, given as file `side`.
    std::optional<excel::crypto::Secret> passwordFor(const std::string& path, engine::Side side,
                                                     bool wrongBefore) override;

    // A reader's password source for one side.
    class Side : public excel::PasswordSource {
    public:
        Side(CommandLinePasswords& all, engine::Side side) : all_(all), side_(side) {}
        std::optional<excel::crypto::Secret> passwordFor(const std::string& path, bool wrongBefore) override {
            return all_.passwordFor(path, side_, wrongBefore);
        }

    private:
        CommandLinePasswords& all_;
        engine::Side side_;
    };

private:
    std::vector<excel::crypto::Secret> candidates(engine::Side side) const;

    std::vector<excel::crypto::Secret> fromFile_;
    std::optional<excel::crypto::Secret> fromEnvironment_[2];
    std::map<std::string, std::size_t> next_;  // per side and path: the next candidate
    // per side and path: the password given last, tried first when the file is opened again
    // (the run after the list)
    std::map<std::string, excel::crypto::Secret> lastGiven_;
    bool interactive_;
};

// Reads one line from the terminal on standard input without echoing it, after writing
// `prompt` to standard error; empty at the end of input.
std::optional<excel::crypto::Secret> askTerminal(const std::string& prompt);

}  // namespace soronea::tools
