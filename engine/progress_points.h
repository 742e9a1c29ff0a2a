#pragma once
#include <chrono>

#include "engine/run_progress.h"

namespace soronea::engine {

// A comparison's progress points. A bar that would not move is not set again, and the
// events are let through then only when some time has gone by: a rectangle of a million
// rows has 52,429 progress points.
class ProgressPoints {
public:
    explicit ProgressPoints(RunProgress& progress) : progress_(progress) {}

    // Tells that `done` of `total` is done; false when the run is to stop.
    bool reach(ProgressShare share) {
        const int step = share.in(kProgressSteps);
        const bool moved = step != lastStep_;
        if (moved) {
            progress_.setProgress(share);
            lastStep_ = step;
        }
        return letEventsThrough(moved);
    }
    // For work between progress points that takes long: the events now and then; false when
    // the run is to stop.
    bool pause() { return letEventsThrough(false); }

private:
    bool letEventsThrough(bool now) {
        const auto t = std::chrono::steady_clock::now();
        if (now || t - lastEvents_ >= std::chrono::milliseconds(20)) {
            progress_.processPendingEvents();
            lastEvents_ = t;
        }
        return !progress_.stopRequested();
    }

    RunProgress& progress_;
    int lastStep_ = -1;
    std::chrono::steady_clock::time_point lastEvents_{};
};

}  // namespace soronea::engine
