#pragma once
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

#include "excel/application.h"
#include "ui/compare/comparison_results.h"
#include "ui/viewer/viewer_dialogs.h"

namespace soronea::ui {

class ComparisonWindow;
class WorkbookWindow;

// The window in which a visible instance shows its workbooks: a window per workbook,
// opened when the instance is shown, raised when its workbook is activated and gone
// when it is closed. It keeps the instances it was shown alive until their last
// window closes, so the results outlive the run and the main window.
class ViewerManager : public QObject, public excel::ApplicationObserver {
    Q_OBJECT
public:
    explicit ViewerManager(QObject* parent = nullptr);
    ~ViewerManager() override;

    void setDialogs(const ViewerDialogs& dialogs) { dialogs_ = dialogs; }

    void applicationShown(const std::shared_ptr<excel::Application>& app) override;
    void workbookActivated(excel::Workbook& workbook) override;
    void workbookClosing(excel::Workbook& workbook) override;

    // Open windows, the one raised last at the end.
    std::vector<WorkbookWindow*> windows() const;
    WorkbookWindow* windowOf(const excel::Workbook& workbook) const;
    std::size_t instanceCount() const { return apps_.size(); }

    // Opens the comparison window of a run that ended shown, in front of its workbooks'
    // windows; it goes when one of its workbooks is closed. Closed by the user, it is
    // hidden, and its workbooks' windows bring it back ("比較結果を表示").
    ComparisonWindow* showComparison(ComparisonResults results);
    // The latest comparison window of a workbook, shown or hidden; null for none.
    ComparisonWindow* comparisonOf(const excel::Workbook& workbook) const;
    std::vector<ComparisonWindow*> comparisonWindows() const;

signals:
    void windowOpened(soronea::ui::WorkbookWindow* window);
    void comparisonOpened(soronea::ui::ComparisonWindow* window);

private:
    struct Entry {
        WorkbookWindow* window;
        excel::Workbook* workbook;
        excel::Application* app;
    };
    WorkbookWindow* open(excel::Workbook& workbook);
    // Sizes and moves a new window into the screen, a step from the one before.
    void place(QWidget* window);
    void showPending();
    void userClosed(WorkbookWindow* window);
    // The counts of a run's differences in its workbooks' windows.
    void showRunCounts(const ComparisonWindow& window);
    void forget(WorkbookWindow* window);
    void releaseUnusedInstances();
    void bringComparisonBack(WorkbookWindow* window);
    // Enables each window's "比較結果を表示" where its workbook has a comparison window.
    void updateComparisonActions();

    ViewerDialogs dialogs_;
    std::vector<std::shared_ptr<excel::Application>> apps_;
    std::vector<Entry> entries_;  // in raising order
    std::vector<QPointer<ComparisonWindow>> comparisons_;
    int opened_ = 0;
};

}  // namespace soronea::ui
