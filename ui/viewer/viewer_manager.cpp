#include "ui/viewer/viewer_manager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "ui/cascade_placement.h"
#include "ui/compare/comparison_window.h"
#include "ui/viewer/workbook_window.h"
#include "ui/window_frame.h"

namespace soronea::ui {

ViewerManager::ViewerManager(QObject* parent) : QObject(parent), dialogs_(ViewerDialogs::desktop()) {}

ViewerManager::~ViewerManager() {
    // Each one going tidies the list: it is emptied first.
    for (const auto& c : std::exchange(comparisons_, {})) delete c.data();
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
    connect(window, &WorkbookWindow::comparisonWanted, this, &ViewerManager::bringComparisonBack);
    connect(window, &QObject::destroyed, this, [this, window] { forget(window); });
    place(window);
    entries_.push_back(Entry{window, &workbook, &workbook.Parent()});
    window->showComparisonAction()->setEnabled(comparisonOf(workbook) != nullptr);
    // Shown once the run has done its steps: a workbook closed in the same breath (the
    // same-file copy) never reaches the screen.
    QTimer::singleShot(0, this, &ViewerManager::showPending);
    emit windowOpened(window);
    return window;
}

void ViewerManager::place(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const CascadePlacement at = cascadePlacement(screen->availableGeometry(), frameAllowance(), window->size(),
                                                 window->minimumSizeHint(), opened_++);
    window->resize(at.size);
    window->move(at.position);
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

void ViewerManager::showRunCounts(const ComparisonWindow& window) {
    const ComparisonResults& shown = window.results();
    const engine::DifferenceCount count = engine::countOf(shown.pairResults);
    if (shown.book1 == shown.book2) {
        if (WorkbookWindow* w = windowOf(*shown.book1)) w->showRunCount(count.differences, count.cells1 + count.cells2);
    } else {
        if (WorkbookWindow* w = windowOf(*shown.book1)) w->showRunCount(count.differences, count.cells1);
        if (WorkbookWindow* w = windowOf(*shown.book2)) w->showRunCount(count.differences, count.cells2);
    }
}

ComparisonWindow* ViewerManager::showComparison(ComparisonResults results) {
    // Activating the workbook raises its window, as the instance's own activation does.
    auto* window = new ComparisonWindow(std::move(results), [](excel::Workbook& book) { book.Activate(); });
    // Kept when the user closes it, until one of its workbooks goes.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Told while the widget is still being taken apart: it is forgotten by its address.
    connect(window, &ComparisonWindow::goingAway, this, [this, window] {
        comparisons_.erase(std::remove_if(comparisons_.begin(), comparisons_.end(),
                                          [window](const QPointer<ComparisonWindow>& c) {
                                              return c.isNull() || c.data() == window;
                                          }),
                           comparisons_.end());
        updateComparisonActions();
    });
    // Each workbook's window shows the sheet compared first.
    if (!window->results().pairs.empty()) {
        const engine::SheetPair& first = window->results().pairs.front();
        if (WorkbookWindow* w = windowOf(*window->results().book2)) w->showSheet(first.sheet2.number - 1);
        if (WorkbookWindow* w = windowOf(*window->results().book1)) w->showSheet(first.sheet1.number - 1);
    }
    showRunCounts(*window);
    // A copy changes a workbook its viewer shows and the counts both viewers show.
    connect(window, &ComparisonWindow::copied, this, [this, window](engine::Side side) {
        const ComparisonResults& r = window->results();
        if (WorkbookWindow* w = windowOf(side == engine::Side::One ? *r.book1 : *r.book2)) w->cellsChanged();
        // the other side's marks were painted again too
        if (WorkbookWindow* w = windowOf(side == engine::Side::One ? *r.book2 : *r.book1)) w->cellsChanged();
        showRunCounts(*window);
    });
    comparisons_.erase(std::remove(comparisons_.begin(), comparisons_.end(), nullptr), comparisons_.end());
    comparisons_.emplace_back(window);
    // its own place among the run's windows, not on top of the last one
    place(window);
    updateComparisonActions();
    // After the workbooks' windows, which are shown from the event loop too, so that it is in front.
    QTimer::singleShot(0, window, [window] {
        window->show();
        window->raise();
        window->activateWindow();
    });
    emit comparisonOpened(window);
    return window;
}

ComparisonWindow* ViewerManager::comparisonOf(const excel::Workbook& workbook) const {
    for (auto it = comparisons_.rbegin(); it != comparisons_.rend(); ++it)
        if (*it && (*it)->shows(workbook)) return it->data();
    return nullptr;
}

void ViewerManager::bringComparisonBack(WorkbookWindow* window) {
    if (!window->workbook()) return;
    ComparisonWindow* c = comparisonOf(*window->workbook());
    if (!c) return;
    c->show();
    c->raise();
    c->activateWindow();
}

void ViewerManager::updateComparisonActions() {
    for (const Entry& e : entries_)
        e.window->showComparisonAction()->setEnabled(e.window->workbook() && comparisonOf(*e.workbook));
}

std::vector<ComparisonWindow*> ViewerManager::comparisonWindows() const {
    std::vector<ComparisonWindow*> out;
    for (const auto& c : comparisons_)
        if (c) out.push_back(c.data());
    return out;
}

void ViewerManager::workbookClosing(excel::Workbook& workbook) {
    // A comparison window reads the workbook's sheets: it goes before them.
    for (ComparisonWindow* c : comparisonWindows())
        if (c->shows(workbook)) delete c;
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
