#include "ui/viewer/viewer_manager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "ui/viewer/workbook_window.h"

namespace soronea::ui {

ViewerManager::ViewerManager(QObject* parent) : QObject(parent), dialogs_(ViewerDialogs::desktop()) {}

ViewerManager::~ViewerManager() {
    // Windows still open go with the manager; their workbooks go with the instances.
    for (const Entry& e : std::vector<Entry>(entries_)) {
        e.window->detach();
        delete e.window;
    }
    entries_.clear();
}

void ViewerManager::applicationShown(const std::shared_ptr<excel::Application>& app) {
    if (!app) return;
    if (std::find(apps_.begin(), apps_.end(), app) == apps_.end()) apps_.push_back(app);
    auto& books = app->Workbooks();
    for (int i = 1; i <= books.Count(); ++i)
        if (!windowOf(books.Item(i))) open(books.Item(i));
    releaseUnusedInstances();
}

WorkbookWindow* ViewerManager::open(excel::Workbook& workbook) {
    auto* window = new WorkbookWindow(workbook, dialogs_);
    connect(window, &WorkbookWindow::closedByUser, this, &ViewerManager::userClosed);
    connect(window, &QObject::destroyed, this, [this, window] { forget(window); });
    // Each new window a step down and right of the one before, so none hides another.
    const int step = 32 * (opened_++ % 10);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.left() + 40 + step, area.top() + 40 + step);
    }
    entries_.push_back(Entry{window, &workbook, &workbook.Parent()});
    // Shown once the run has done its steps: a workbook closed in the same breath (the
    // same-file copy) never reaches the screen.
    QTimer::singleShot(0, this, &ViewerManager::showPending);
    emit windowOpened(window);
    return window;
}

void ViewerManager::workbookActivated(excel::Workbook& workbook) {
    WorkbookWindow* window = windowOf(workbook);
    if (!window) {
        // a workbook opened after its instance was shown
        if (!workbook.Parent().Visible()) return;
        window = open(workbook);
    }
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.window == window; });
    std::rotate(it, it + 1, entries_.end());
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
}

void ViewerManager::showPending() {
    bool shown = false;
    for (const Entry& e : entries_) {
        if (e.window->isVisible()) continue;
        e.window->show();
        shown = true;
    }
    if (!shown || entries_.empty()) return;
    // the workbook activated last comes to the front
    WorkbookWindow* front = entries_.back().window;
    front->raise();
    front->activateWindow();
}

void ViewerManager::workbookClosing(excel::Workbook& workbook) {
    WorkbookWindow* window = windowOf(workbook);
    if (!window) return;
    forget(window);
    window->detach();
    window->close();  // deletes it
    releaseUnusedInstances();
}

void ViewerManager::userClosed(WorkbookWindow* window) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.window == window; });
    if (it == entries_.end()) return;
    excel::Workbook* workbook = it->workbook;
    forget(window);
    window->detach();
    workbook->Close(false);  // tells workbookClosing, which no longer knows the window
    releaseUnusedInstances();
}

void ViewerManager::forget(WorkbookWindow* window) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.window == window; }),
                   entries_.end());
}

void ViewerManager::releaseUnusedInstances() {
    // An instance whose every workbook is closed has nothing left to show.
    apps_.erase(std::remove_if(apps_.begin(), apps_.end(),
                               [](const auto& app) { return app->Workbooks().Count() == 0; }),
                apps_.end());
}

std::vector<WorkbookWindow*> ViewerManager::windows() const {
    std::vector<WorkbookWindow*> out;
    for (const Entry& e : entries_) out.push_back(e.window);
    return out;
}

WorkbookWindow* ViewerManager::windowOf(const excel::Workbook& workbook) const {
    for (const Entry& e : entries_)
        if (e.workbook == &workbook) return e.window;
    return nullptr;
}

}  // namespace soronea::ui
