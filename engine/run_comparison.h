#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/compare_sheets.h"
#include "engine/comparison_request.h"
#include "engine/comparison_settings.h"
#include "engine/pair_result.h"
#include "engine/run_passwords.h"
#include "engine/run_progress.h"
#include "engine/side.h"
#include "excel/application.h"

namespace soronea::engine {

// Who is told what a run does besides its progress; each may be null.
struct RunListeners {
    // Told when the run's instance is shown and as its workbooks are activated and closed
    // (the viewer).
    excel::ApplicationObserver* shownTo = nullptr;
    // Told of every run of cells painted, as it is painted, and of each difference found.
    PaintListener* painted = nullptr;
};

enum class RunEnd {
    Shown,    // every pair compared; the painted workbooks are shown
    Stopped,  // asked to stop at a progress point; nothing is shown
    Failed,   // the status line says why; nothing is shown
};

struct RunResult {
    RunEnd end = RunEnd::Failed;
    // The instance holding the painted workbooks, already shown to RunListeners::shownTo;
    // null unless the run ended Shown. Workbook 1 and, unless sameFile, workbook 2.
    std::shared_ptr<excel::Application> shown;
    // Workbook 2 was opened from a temporary copy of workbook 1. False when the run ended
    // before the same-file test.
    bool sameFile = false;
    // What each pair of the request was found to hold, in the request's order; complete
    // when the run ended Shown.
    std::vector<PairResult> pairs;
    // Of a failed run: the status line's text, and the path and place in the file it
    // arose at, for tools that print more than the status line.
    std::string failure;
    std::string detail;
    // Of a run refused because a side's listed sheets no longer match its workbook (one is
    // gone, or holds another name): that side, whose list is to be read again.
    std::optional<Side> staleList;
};

// The comparison run: opens both workbooks (the second from a temporary copy when both
// sides name one file), compares the pairs in order, paints the differences and shows
// the painted workbooks. Every step and every failure is told on progress's status line.
// The settings are read at each progress point, never written.
// A protected workbook's password is asked of `passwords`; without, it stays closed.
RunResult RunComparison(const ComparisonRequest& request, const ComparisonSettings& settings,
                        RunProgress& progress, const RunListeners& listeners = {},
                        RunPasswords* passwords = nullptr);

}  // namespace soronea::engine
