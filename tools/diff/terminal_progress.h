#pragma once
#include <chrono>
#include <string>

#include "engine/run_progress.h"

namespace soronea::tools {

// A run's progress as a bar on standard error, redrawn at most ten times a second; nothing
// when standard error is not a terminal, so that scripts and logs stay clean.
class TerminalProgress : public engine::RunProgress {
public:
    TerminalProgress();
    ~TerminalProgress() override;
    void setStatusText(const std::string& text) override;
    void setProgressWidth(int twips) override;
    void processPendingEvents() override {}
    bool stopRequested() const override { return false; }
    // Clears the bar's line.
    void finish();

private:
    void draw(bool force);
    bool enabled_;
    bool drawn_ = false;
    std::string status_;
    int width_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace soronea::tools
