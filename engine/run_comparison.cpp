#include "engine/run_comparison.h"

#include <new>
#include <optional>
#include <string>

#include "engine/freed_memory.h"
#include "engine/copy_to_temp.h"
#include "engine/open_pair.h"
#include "engine/path_helpers.h"
#include "engine/status_texts.h"

namespace soronea::engine {
namespace {

// A run that cannot go on; the text is what the status line says.
struct RunFailure {
    std::string status;
    std::string detail;
    std::optional<Side> staleList = std::nullopt;
};

// Throws RunFailure for the first listed sheet gone from its workbook since it was listed,
// or, where the names were listed from the file, holding another sheet at its position.
void checkListedSheets(Side side, excel::Workbook& workbook, const ComparisonRequest& request) {
    for (const SheetPair& pair : request.pairs) {
        const ListedSheet& sheet = side == Side::One ? pair.sheet1 : pair.sheet2;
        if (sheet.number > workbook.Sheets().Count())
            throw RunFailure{sheetGoneText(side, sheet.name),
                             workbook.FullName() + ": no sheet " + std::to_string(sheet.number), side};
        if (!request.checkListedNames) continue;
        const std::string& now = workbook.Sheets().Item(sheet.number).Name();
        if (now != sheet.name)
            throw RunFailure{sheetListChangedText(side),
                             workbook.FullName() + ": sheet " + std::to_string(sheet.number) + " is \"" + now +
                                 "\", listed as \"" + sheet.name + "\"",
                             side};
    }
}

// The run's steps; returns with `app` still holding the instance, which the caller lets go.
RunEnd runSteps(const ComparisonRequest& request, const ComparisonSettings& settings, RunProgress& progress,
                const RunListeners& listeners, RunPasswords* passwords, std::shared_ptr<excel::Application>& app,
                bool& sameFile, std::vector<PairResult>& results) {
    app = excel::Application::Create(listeners.shownTo);

    const std::string& path1 = request.path1;
    std::string path2 = request.path2;
    if (path1.empty() && path2.empty()) throw RunFailure{kNameFilesText, {}};

    // Held until the run ends: workbook 2 is read from it and closed before then.
    std::optional<TemporaryCopy> copy;
    // By the file's identity, not its spelling: one file read twice would be two workbooks.
    sameFile = request.copySamePath && NameOneFile(path1, path2);
    if (sameFile) {
        try {
            copy.emplace(CopyToTemp(ResolvePath(path1)));
        } catch (const CopyError& e) {
            throw RunFailure{cannotCopyText(e.reason()), e.what()};
        } catch (const excel::OpenError& e) {
            // the copy's source is workbook 1
            throw RunFailure{openFailedText(Side::One, e.failure()), e.what()};
        }
        path2 = copy->path();
    }

    if (request.pairs.empty()) throw RunFailure{kSelectSheetsText, {}};

    progress.setStatusText("");
    progress.setProgress({});
    progress.setStatusText(kOpeningText);

    // An empty box names no file; the readers are not asked to make sense of it.
    const auto opened = [&] {
        try {
            // the copy is asked for as the file the user named
            return openPair(*app, path1.empty() ? path1 : ResolvePath(path1),
                            path2.empty() ? path2 : ResolvePath(path2), &progress, passwords,
                            sameFile ? ResolvePath(path1) : std::string());
        } catch (const SideOpenError& e) {
            throw RunFailure{openFailedText(e.side(), e.failure()), e.what()};
        }
    }();
    excel::Workbook& workbook1 = opened.workbook1;
    excel::Workbook& workbook2 = opened.workbook2;

    // A file changed since its list was loaded is found out before anything is painted.
    // Both lists of one file were listed from the file itself, not from the copy, whose
    // name a CSV's sheet takes.
    checkListedSheets(Side::One, workbook1, request);
    checkListedSheets(Side::Two, sameFile ? workbook1 : workbook2, request);

    const SameFile copyOfFirst = sameFile ? SameFile::Yes : SameFile::No;
    results.assign(request.pairs.size(), {});
    for (std::size_t k = 0; k < request.pairs.size(); ++k) {
        const SheetPair& pair = request.pairs[k];
        progress.setStatusText(comparingPairText(pair.sheet1.name, pair.sheet2.name));
        if (listeners.painted) listeners.painted->comparing(k);
        if (comparePair(workbook1, workbook2, pair.sheet1.number, pair.sheet2.number, settings, progress, results[k],
                        listeners.painted, copyOfFirst) == CompareOutcome::Stopped) {
            // The window is going away: nothing is shown.
            progress.setStatusText(kIdleText);
            return RunEnd::Stopped;
        }
    }

    app->SetVisible(true);
    workbook1.Activate();
    workbook2.Activate();
    if (sameFile) workbook2.Close(false);
    progress.setStatusText(kIdleText);
    return RunEnd::Shown;
}

}  // namespace

RunResult RunComparison(const ComparisonRequest& request, const ComparisonSettings& settings,
                        RunProgress& progress, const RunListeners& listeners, RunPasswords* passwords) {
    RunResult result;
    std::shared_ptr<excel::Application> app;
    try {
        result.end = runSteps(request, settings, progress, listeners, passwords, app, result.sameFile, result.pairs);
    } catch (const OpenStopped&) {
        // The window is going away: nothing is shown.
        result.end = RunEnd::Stopped;
        progress.setProgress({});
        progress.setStatusText(kIdleText);
    } catch (const RunFailure& f) {
        result.failure = f.status;
        result.detail = f.detail;
        result.staleList = f.staleList;
    } catch (const std::bad_alloc&) {
        // Both workbooks and the marks painted so far go with the instance.
        result.failure = kOutOfMemoryText;
        app.reset();
        progress.setProgress({});
    }
    if (result.end == RunEnd::Shown)
        result.shown = std::move(app);
    else
        result.pairs.clear();
    // A hidden instance takes its workbooks with it.
    app.reset();
    releaseFreedMemory();
    if (!result.failure.empty()) {
        result.end = RunEnd::Failed;
        progress.setStatusText(result.failure);
    }
    return result;
}

}  // namespace soronea::engine
