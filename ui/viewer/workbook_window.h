#pragma once
#include <QMainWindow>

#include <memory>
#include <vector>

#include "ui/viewer/difference_index.h"
#include "ui/viewer/viewer_dialogs.h"

class QAction;
class QLabel;
class QTabWidget;
class QTableView;

namespace soronea::excel {
class Workbook;
}

namespace soronea::ui {

class SheetModel;

// The window of one painted workbook: a tab per sheet, the differences one key away,
// and the painted copy to keep or to open elsewhere.
class WorkbookWindow : public QMainWindow {
    Q_OBJECT
public:
    WorkbookWindow(excel::Workbook& workbook, const ViewerDialogs& dialogs, QWidget* parent = nullptr);
    ~WorkbookWindow() override;

    excel::Workbook* workbook() const { return workbook_; }
    const DifferenceIndex& differences() const { return differences_; }
    int sheetCount() const;
    int currentSheet() const;
    QTableView* view(int sheet) const;
    // The current cell of the sheet shown; empty before any was chosen.
    std::optional<CellPosition> currentCell() const;
    void showCell(const CellPosition& position);
    // Brings the sheet at a 0-based position into view.
    void showSheet(int sheet);
    // The status says what the run found too: the differences its list shows and the
    // cells it painted in this workbook, both read from the run's result.
    void showRunCount(std::uint64_t differences, std::uint64_t paintedCells);
    // The workbook's cells and marks changed in place (a copy from the comparison window):
    // the sheets are drawn again, reaching as far as their cells now do.
    void cellsChanged();

    // Forgets the workbook before it is destroyed: the grids go empty.
    void detach();

    QAction* saveAsAction() const { return saveAs_; }
    QAction* openExternallyAction() const { return openExternally_; }
    QAction* closeAction() const { return close_; }
    QAction* nextDifferenceAction() const { return next_; }
    QAction* previousDifferenceAction() const { return previous_; }
    // "比較結果を表示": enabled while a comparison window of this workbook is kept.
    QAction* showComparisonAction() const { return showComparison_; }

    // The selected cells' texts, tab-separated by rows, as Ctrl+C copies them.
    QString selectionText() const;

    // The proposed name of a painted copy: beside the original, "_相違" added.
    QString proposedSavePath() const;

public slots:
    void nextDifference();
    void previousDifference();
    bool saveAs();
    bool openExternally();
    void copySelection();

signals:
    // The user closed the window; its workbook is to be closed too.
    void closedByUser(WorkbookWindow* window);
    // "比較結果を表示" was chosen: the comparison window of this workbook is wanted in front.
    void comparisonWanted(WorkbookWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    // The workbook of the run whose file a copy saved at path would replace; null for none.
    const excel::Workbook* comparedFileAt(const QString& path) const;
    QTableView* makeView(int sheet);
    void updateCellLabel();
    bool writeCopy(const QString& path, bool keepProtection = true);

    excel::Workbook* workbook_;
    ViewerDialogs dialogs_;
    DifferenceIndex differences_;
    QTabWidget* tabs_ = nullptr;
    std::vector<SheetModel*> models_;
    QLabel* cellLabel_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QAction* saveAs_ = nullptr;
    QAction* openExternally_ = nullptr;
    QAction* close_ = nullptr;
    QAction* next_ = nullptr;
    QAction* previous_ = nullptr;
    QAction* showComparison_ = nullptr;
    bool navigated_ = false;
    bool detached_ = false;
};

}  // namespace soronea::ui
