#include "engine/run_comparison.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/compare_sheets.h"
#include "engine/copy_to_temp.h"
#include "engine/min_max.h"
#include "engine/open_pair.h"
#include "engine/path_helpers.h"
#include "engine/status_texts.h"
#include "excel/application.h"
#include "excel/open_error.h"

namespace soronea::engine {
namespace {

// A run that cannot go on; the text is what the status line says.
struct RunFailure {
    std::string status;
};

// The window's commands stay disabled while the run is in progress, however it ends.
class RunningGuard {
public:
    explicit RunningGuard(MainWindowPort& window) : window_(window) { window_.setRunning(true); }
    ~RunningGuard() { window_.setRunning(false); }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;

private:
    MainWindowPort& window_;
};

bool anySelected(const MainWindowPort& window, Side side) {
    const int rows = window.listRowCount(side);
    for (int r = 0; r < rows; ++r)
        if (window.listRowSelected(side, r)) return true;
    return false;
}

// The sheets the selected rows show, top to bottom: row r shows sheet r + 1.
std::vector<int> selectedSheets(const MainWindowPort& window, Side side) {
    std::vector<int> sheets;
    const int rows = window.listRowCount(side);
    for (int r = 0; r < rows; ++r)
        if (window.listRowSelected(side, r)) sheets.push_back(r + 1);
    return sheets;
}

void checkSheetsPresent(const MainWindowPort& window, Side side, excel::Workbook& workbook,
                        const std::vector<int>& sheets, std::size_t pairs) {
    for (std::size_t k = 0; k < pairs; ++k)
        if (sheets[k] > workbook.Sheets().Count())
            throw RunFailure{sheetGoneText(side, window.listRowText(side, sheets[k] - 1))};
}

// The run's steps; returns with `app` still holding the instance, which the caller lets go.
void runSteps(MainWindowPort& window, ComparisonSettings& settings, std::shared_ptr<excel::Application>& app) {
    app = excel::Application::Create(window.instanceObserver());

    const std::string path1 = window.pathText(Side::One);
    std::string path2 = window.pathText(Side::Two);
    if (path1.empty() && path2.empty()) throw RunFailure{kNameFilesText};

    // Held until the run ends: workbook 2 is read from it and closed before then.
    std::optional<TemporaryCopy> copy;
    if (!path1.empty() && path1 == path2) {
        try {
            copy.emplace(CopyToTemp(ResolvePath(path1)));
        } catch (const CopyError& e) {
            throw RunFailure{cannotCopyText(e.reason())};
        } catch (const excel::OpenError& e) {
            // the copy's source is workbook 1
            throw RunFailure{openFailedText(Side::One, e.failure())};
        }
        path2 = copy->path();
        settings.gSameFile = true;
    } else {
        settings.gSameFile = false;
    }

    if (!anySelected(window, Side::One) || !anySelected(window, Side::Two)) throw RunFailure{kSelectSheetsText};

    window.setStatusText("");
    window.setProgressWidth(0);

    // An empty box names no file; the readers are not asked to make sense of it.
    const auto opened = [&] {
        try {
            return openPair(*app, path1.empty() ? path1 : ResolvePath(path1),
                            path2.empty() ? path2 : ResolvePath(path2));
        } catch (const SideOpenError& e) {
            throw RunFailure{openFailedText(e.side(), e.failure())};
        }
    }();
    excel::Workbook& workbook1 = opened.workbook1;
    excel::Workbook& workbook2 = opened.workbook2;

    const std::vector<int> sheets1 = selectedSheets(window, Side::One);
    const std::vector<int> sheets2 = selectedSheets(window, Side::Two);
    const auto pairs = static_cast<std::size_t>(
        MinOf(static_cast<std::int64_t>(sheets1.size()), static_cast<std::int64_t>(sheets2.size())));
    // A file changed since its list was loaded is found out before anything is painted.
    checkSheetsPresent(window, Side::One, workbook1, sheets1, pairs);
    checkSheetsPresent(window, Side::Two, workbook2, sheets2, pairs);

    for (std::size_t k = 0; k < pairs; ++k) {
        const int s1 = sheets1[k], s2 = sheets2[k];
        window.setStatusText(
            comparingPairText(window.listRowText(Side::One, s1 - 1), window.listRowText(Side::Two, s2 - 1)));
        if (CompareSheets(workbook1, workbook2, s1, s2, settings, window) == CompareOutcome::Stopped) {
            // The window is going away: nothing is shown.
            window.setStatusText(kIdleText);
            return;
        }
    }

    app->SetVisible(true);
    workbook1.Activate();
    workbook2.Activate();
    if (settings.gSameFile) workbook2.Close(false);
    window.setStatusText(kIdleText);
}

}  // namespace

void RunComparison(MainWindowPort& window, ComparisonSettings& settings) {
    RunningGuard running(window);
    std::shared_ptr<excel::Application> app;
    std::string failure;
    bool midComparison = false;
    try {
        runSteps(window, settings, app);
    } catch (const RunFailure& f) {
        failure = f.status;
    } catch (const std::bad_alloc&) {
        failure = kOutOfMemoryText;
        midComparison = true;
    } catch (const std::exception& e) {
        failure = compareErrorText(e.what());
        midComparison = true;
    }
    // Once shown, the instance belongs to whoever observes it; a hidden one takes its
    // workbooks with it.
    app.reset();
    if (midComparison) window.setProgressWidth(0);
    if (!failure.empty()) window.setStatusText(failure);
}

}  // namespace soronea::engine
