#pragma once
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>

#include "engine/run_passwords.h"
#include "engine/side.h"
#include "excel/crypto/password_source.h"

namespace soronea::engine {

// The readers' password source for one side: asks the run's passwords, if any. `askAs`
// names the file to the user in place of the path read, for the temporary copy of a file
// that both sides name.
class SidePasswords : public excel::PasswordSource {
public:
    SidePasswords(RunPasswords* passwords, Side side, std::string askAs = {})
        : passwords_(passwords), side_(side), askAs_(std::move(askAs)) {}
    std::optional<excel::crypto::Secret> passwordFor(const std::string& path, bool wrongBefore) override {
        if (!passwords_) return std::nullopt;
        return passwords_->passwordFor(askAs_.empty() ? path : askAs_, side_, wrongBefore);
    }

private:
    RunPasswords* passwords_;
    Side side_;
    std::string askAs_;
};

// Hands a password question asked on a worker thread to the thread that made this source,
// which answers it while it waits for the worker: a window shows its dialogs from its own
// thread only.
class CallerThreadPasswords : public excel::PasswordSource {
public:
    explicit CallerThreadPasswords(excel::PasswordSource& inner) : inner_(inner) {}

    std::optional<excel::crypto::Secret> passwordFor(const std::string& path, bool wrongBefore) override;

    // On the thread that made this source: answers the question the worker waits on, if any.
    void answerPending();
    // From now on every question gets no password: the worker is to end.
    void close();

private:

    excel::PasswordSource& inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    struct Question {
        std::string path;
        bool wrongBefore = false;
    };
    std::optional<Question> question_;
    std::optional<excel::crypto::Secret> answer_;
    std::exception_ptr failure_;
    bool answered_ = false;
    bool closed_ = false;
};

}  // namespace soronea::engine
