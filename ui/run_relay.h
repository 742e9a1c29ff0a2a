#pragma once
#include <QObject>
#include <QPointer>

#include <atomic>

#include "engine/run_passwords.h"
#include "engine/run_progress.h"
#include "excel/application.h"

namespace soronea::ui {

// A comparison run works on a thread of its own, so that no window waits for it. What it
// tells (status line, bar) is posted to the window's thread in order; what it asks (a
// password) and what it shows (the viewer's windows) is done on the window's thread while
// the run waits; a stop is asked through a flag the run reads at its progress points.
class RunRelay : public engine::RunProgress, public engine::RunPasswords, public excel::ApplicationObserver {
public:
    // `window` is where everything is done, `progress` what is told there and `passwords`
    // what is asked there; `shownTo` may be null. All of them outlive the run.
    RunRelay(QObject& window, engine::RunProgress& progress, engine::RunPasswords& passwords,
             excel::ApplicationObserver* shownTo, const std::atomic<bool>& stop);

    void setStatusText(const std::string& text) override;
    void setProgress(engine::ProgressShare share) override;
    // The window's thread goes on by itself: nothing to let through.
    void processPendingEvents() override {}
    bool stopRequested() const override { return stop_.load(); }
    std::optional<excel::crypto::Secret> passwordFor(const std::string& path, engine::Side side,
                                                     bool wrongBefore) override;

    void applicationShown(const std::shared_ptr<excel::Application>& app) override;
    void workbookActivated(excel::Workbook& workbook) override;
    void workbookClosing(excel::Workbook& workbook) override;

private:
    QObject& window_;
    engine::RunProgress& progress_;
    engine::RunPasswords& passwords_;
    excel::ApplicationObserver* shownTo_;
    const std::atomic<bool>& stop_;
};

}  // namespace soronea::ui
