/*
 * Carries calls from the run's thread to the window's thread. Status text and progress are queued
 * and return at once; password requests and observer calls go through onWindowThread, which blocks
 * until the work is done. Those blocking calls need the window's thread to be processing events,
 * so it must not itself sit waiting for the run.
 */
#include "ui/run_relay.h"

#include <QMetaObject>
#include <QThread>

#include <exception>
#include <utility>

namespace soronea::ui {
namespace {

// Runs `work` on the thread of `context` and waits for it; an exception it throws is
// thrown here again.
template <class Work>
void onWindowThread(QObject& context, Work&& work) {
    // Asked on that thread itself, a wait for it would never end.
    if (QThread::currentThread() == context.thread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            // An exception must not escape into Qt's event loop, so it is kept and rethrown on the
            // calling thread. Capturing locals by reference works because the caller is blocked
            // meanwhile.
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

RunRelay::RunRelay(QObject& window, engine::RunProgress& progress, engine::RunPasswords& passwords,
                   excel::ApplicationObserver* shownTo, const std::atomic<bool>& stop)
    : window_(window), progress_(progress), passwords_(passwords), shownTo_(shownTo), stop_(stop) {}

void RunRelay::setStatusText(const std::string& text) {
    // The text is copied into the call, which may run after this function has returned. The target
    // is bound directly, so the queued call does not touch the relay.
    QMetaObject::invokeMethod(&window_, [&to = progress_, text] { to.setStatusText(text); }, Qt::QueuedConnection);
}

void RunRelay::setProgress(engine::ProgressShare share) {
    QMetaObject::invokeMethod(&window_, [&to = progress_, share] { to.setProgress(share); }, Qt::QueuedConnection);
}

std::optional<excel::crypto::Secret> RunRelay::passwordFor(const std::string& path, engine::Side side,
                                                           bool wrongBefore) {
    std::optional<excel::crypto::Secret> given;
    onWindowThread(window_, [&] { given = passwords_.passwordFor(path, side, wrongBefore); });
    return given;
}

void RunRelay::applicationShown(const std::shared_ptr<excel::Application>& app) {
    if (shownTo_) onWindowThread(window_, [&] { shownTo_->applicationShown(app); });
}

void RunRelay::workbookActivated(excel::Workbook& workbook) {
    if (shownTo_) onWindowThread(window_, [&] { shownTo_->workbookActivated(workbook); });
}

void RunRelay::workbookClosing(excel::Workbook& workbook) {
    // The run waits here, so it cannot go on with the closing while the observer still uses the
    // workbook.
    if (shownTo_) onWindowThread(window_, [&] { shownTo_->workbookClosing(workbook); });
}

}  // namespace soronea::ui
