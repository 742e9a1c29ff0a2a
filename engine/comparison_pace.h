#pragma once
#include <cstdint>

#include "engine/cell_criteria.h"
#include "engine/compare_sheets.h"
#include "engine/progress_points.h"

namespace soronea::engine {

// The progress points of one comparison: the bar moves to the share of the work done, the
// window's events go through, and the criteria are read again. Nothing but those events
// changes the settings, so reading them after each point sees every change from the next
// cell on, as reading them at every cell would.
class ComparisonPace {
public:
    ComparisonPace(const ComparisonSettings& settings, SameFile sameFile, RunProgress& progress)
        : settings_(settings), sameFile_(sameFile), progress_(progress),
          criteria_(Criteria::of(settings, sameFile)), previous_(criteria_) {}

    enum class Point { Stop, Same, Changed };
    // After step `done` (from 1) of `total`: steps 1, 21, 41, ... are progress points.
    // Changed when the criteria changed there.
    Point after(std::uint64_t done, std::uint64_t total) {
        if (done % 20 != 1) return Point::Same;
        if (!points_.reach(aligned_ ? ProgressShare{total + done, 2 * total} : ProgressShare{done, total}))
            return Point::Stop;
        const Criteria now = Criteria::of(settings_, sameFile_);
        if (now == criteria_) return Point::Same;
        previous_ = criteria_;
        criteria_ = now;
        return Point::Changed;
    }
    // For long work between points: the events now and then; false when the run is to stop.
    bool pause() { return points_.pause(); }
    // An aligned comparison fills the bar's first half as it aligns and, once aligned, the
    // second half with its steps, so that the bar moves through both.
    void aligning(ProgressShare share) { points_.reach({share.done, 2 * share.total}); }
    void aligned() { aligned_ = true; }
    // The bar back to empty, however the comparison ended.
    CompareOutcome end(CompareOutcome outcome) {
        progress_.setProgress({});
        return outcome;
    }

    const Criteria& criteria() const { return criteria_; }
    // What the criteria were before the last change.
    const Criteria& previous() const { return previous_; }

private:
    const ComparisonSettings& settings_;
    const SameFile sameFile_;
    RunProgress& progress_;
    ProgressPoints points_{progress_};
    Criteria criteria_, previous_;
    bool aligned_ = false;
};

}  // namespace soronea::engine
