#pragma once
#include <cstdint>
#include <string>

namespace soronea::engine {

// The steps a run's progress is told in: the main window's bar is as many twips wide.
constexpr int kProgressSteps = 1665;

// How much of a run's work is done: `done` of `total` (rows, steps, bytes). Nothing done
// when total is 0: a bar emptied at the end.
struct ProgressShare {
    std::uint64_t done = 0, total = 0;

    // The share in `units` (a bar's width, a percentage), rounded down; a share told in
    // those units is given back as it was told.
    int in(int units) const {
        if (total == 0) return 0;
        if (total == std::uint64_t(units)) return static_cast<int>(done);
        return static_cast<int>(double(done) / double(total) * double(units));
    }
};

// What a comparison run tells and asks whoever started it while it goes: the main window
// implements it; tools and benchmarks use NoProgress. Texts are UTF-8.
class RunProgress {
public:
    virtual ~RunProgress() = default;

    virtual void setStatusText(const std::string& text) = 0;
    // The share of the work done; told again only once it has moved by a step of
    // 1 / kProgressSteps.
    virtual void setProgress(ProgressShare share) = 0;
    // The share as `steps` of kProgressSteps.
    void setProgressWidth(int steps) { setProgress({std::uint64_t(steps), std::uint64_t(kProgressSteps)}); }
    // Lets the window system process its pending events once.
    virtual void processPendingEvents() = 0;
    // True once the run is to stop at its next progress point (the window was closed).
    virtual bool stopRequested() const = 0;
};



// A run nobody watches: no status line, no bar, no events to let through, never stopped.
class NoProgress : public RunProgress {
public:
    void setStatusText(const std::string&) override {}
    void setProgress(ProgressShare) override {}
    void processPendingEvents() override {}
    bool stopRequested() const override { return false; }
};

}  // namespace soronea::engine
