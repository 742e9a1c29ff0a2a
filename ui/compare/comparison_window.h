#pragma once
#include <QMainWindow>
#include <QMessageBox>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "excel/workbook_edits.h"
#include "ui/compare/comparison_results.h"

class QAction;
class QComboBox;
class QLabel;
class QTableView;
class QUndoStack;

namespace soronea::ui {

class CopyCommand;
class DifferenceListModel;
class FacingSheetModel;

// The window "比較結果" of one run: the two sheets of the pair in view side by side,
// scrolled together, over the list of the run's differences.
class ComparisonWindow : public QMainWindow {
    Q_OBJECT
public:
    // raiseViewer brings the viewer window of a workbook to the front.
    ComparisonWindow(ComparisonResults results, std::function<void(excel::Workbook&)> raiseViewer,
                     QWidget* parent = nullptr);
    ~ComparisonWindow() override;

    bool shows(const excel::Workbook& workbook) const;
    const ComparisonResults& results() const { return results_; }
    std::size_t currentPair() const { return pair_; }
    void showPair(std::size_t pair);
    void nextDifference();
    void previousDifference();
    // "相違一覧を保存": asks for a file and writes the list there; false when cancelled or failed.
    bool saveList();

    // "ブック2へコピー" / "ブック1へコピー": the differences chosen (the list's selected rows,
    // or the cells selected in the grid that has the focus) are copied to side `to`, which
    // is then compared again with the sheets it is paired with. False when nothing was copied.
    bool copyTo(engine::Side to);
    // "ブック1を保存" / "ブック2を保存": the side's workbook saved with its copies; false when
    // it failed (the status line says why).
    bool save(engine::Side side);
    // The side holds copies not saved.
    bool changed(engine::Side side) const;
    QUndoStack* undoStack() const { return undo_; }

    // The question asked when a window with copies not saved closes: Save, Discard or Cancel.
    using AskToSave = std::function<QMessageBox::StandardButton(QWidget* parent, const QString& question)>;
    void setAskToSave(AskToSave ask) { askToSave_ = std::move(ask); }

    // The save dialog: the chosen path, empty when cancelled. Tests put their own in.
    using SaveFileName = std::function<QString(QWidget* parent, const QString& proposedPath, const QString& filter)>;
    void setSaveFileName(SaveFileName ask) { saveFileName_ = std::move(ask); }

    QTableView* grid(engine::Side side) const { return side == engine::Side::One ? grid1_ : grid2_; }
    QTableView* list() const { return list_; }
    QComboBox* pairSwitcher() const { return pairs_; }
    QComboBox* filterBox() const { return filter_; }
    QLabel* header(engine::Side side) const { return side == engine::Side::One ? header1_ : header2_; }
    QLabel* countLabel() const { return count_; }
    // What the run and the pair shown say of themselves: keys chosen, sheets left unpaired.
    QLabel* notesLabel() const { return notes_; }

signals:
    // From the destructor, while this is still a ComparisonWindow: QObject::destroyed comes
    // from the base's destructor, too late to look at the window through its own type.
    void goingAway(ComparisonWindow* window);
    // A copy (or its undo) changed side `side`'s workbook and the counts.
    void copied(engine::Side side);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QTableView* makeGrid();
    void buildMenus();
    void showRow(int row);
    // A click in a grid: the list's row of a difference there is chosen, and the status
    // line shows both sides' texts of the cell.
    void cellClicked(engine::Side side, const QModelIndex& at);
    // The list's row of the difference at a sheet's cell (1-based) of the pair shown; -1 for none.
    int listRowAt(engine::Side side, std::uint32_t row, std::uint32_t col) const;
    void updateCount();
    void updateTitles();
    // The differences chosen for a copy, as rows of the list.
    std::vector<int> chosenRows() const;
    // Told by a copy each time it is done or undone: the steps join what the side's next
    // save writes, and the pairs the sheet stands in are compared again.
    void copyApplied(const CopyCommand& by, const std::vector<excel::EditStep>& steps, bool done);
    void compareAgain(engine::Side side, std::size_t sheetIndex);
    excel::Workbook& book(engine::Side side) const { return side == engine::Side::One ? *results_.book1 : *results_.book2; }

    ComparisonResults results_;
    std::function<void(excel::Workbook&)> raiseViewer_;
    SaveFileName saveFileName_;
    AskToSave askToSave_;
    QUndoStack* undo_ = nullptr;
    // Of each side: the steps applied since it was read or last saved, which its next save
    // writes; the copies in effect now, and those in effect when it was last saved.
    struct SideEdits {
        excel::WorkbookEdits unsaved;
        std::vector<const CopyCommand*> inEffect, atSave;
    };
    std::array<SideEdits, 2> edits_;
    SideEdits& edits(engine::Side side) { return edits_[side == engine::Side::One ? 0 : 1]; }
    const SideEdits& edits(engine::Side side) const { return edits_[side == engine::Side::One ? 0 : 1]; }
    std::size_t pair_ = static_cast<std::size_t>(-1);
    bool choosingByClick_ = false;  // the grids stay where the user clicked
    QComboBox* pairs_ = nullptr;
    QComboBox* filter_ = nullptr;
    QLabel* header1_ = nullptr;
    QLabel* header2_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* notes_ = nullptr;
    QTableView* grid1_ = nullptr;
    QTableView* grid2_ = nullptr;
    QTableView* list_ = nullptr;
    FacingSheetModel* model1_ = nullptr;
    FacingSheetModel* model2_ = nullptr;
    DifferenceListModel* differences_ = nullptr;
};

}  // namespace soronea::ui
