#pragma once
#include <QMainWindow>

#include <functional>
#include <memory>

#include "ui/compare/comparison_results.h"

class QComboBox;
class QLabel;
class QTableView;

namespace soronea::ui {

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

    ComparisonResults results_;
    std::function<void(excel::Workbook&)> raiseViewer_;
    SaveFileName saveFileName_;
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
