#pragma once
#include <chrono>
#include <string>

#include "engine/run_progress.h"
#include "tools/common/command_line_passwords.h"

namespace soronea::tools {

// A run's progress as a bar on standard error, redrawn at most ten times a second; nothing
// when standard error is not a terminal, so that scripts and logs stay clean.
class TerminalProgress : public engine::RunProgress {
public:
    TerminalProgress();
    ~TerminalProgress() override;
    void setStatusText(const std::string& text) override;
    void setProgress(engine::ProgressShare share) override;
    void processPendingEvents() override {}
    bool stopRequested() const override { return false; }
    // A protected input's password comes from the command line's passwords.
    CommandLinePasswords& passwords() { return passwords_; }
    // Clears the bar's line.
    void finish();

private:
    void draw(bool force);
    CommandLinePasswords passwords_;
    bool enabled_;
    bool drawn_ = false;
    std::string status_;
    int width_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace soronea::tools
