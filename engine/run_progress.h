#pragma once
#include <string>

namespace soronea::engine {

// What a comparison run tells and asks whoever started it while it goes: the main window
// implements it; tools and benchmarks use NoProgress. Texts are UTF-8.
class RunProgress {
public:
    virtual ~RunProgress() = default;

    virtual void setStatusText(const std::string& text) = 0;
    // The progress bar's width in twips, 0 to kProgressFullWidth.
    virtual void setProgressWidth(int twips) = 0;
    // Lets the window system process its pending events once.
    virtual void processPendingEvents() = 0;
    // True once the run is to stop at its next progress point (the window was closed).
    virtual bool stopRequested() const = 0;
};

constexpr int kProgressFullWidth = 1665;

// A run nobody watches: no status line, no bar, no events to let through, never stopped.
class NoProgress : public RunProgress {
public:
    void setStatusText(const std::string&) override {}
    void setProgressWidth(int) override {}
    void processPendingEvents() override {}
    bool stopRequested() const override { return false; }
};

}  // namespace soronea::engine
