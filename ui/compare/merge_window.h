#pragma once
#include <QMainWindow>
#include <QMessageBox>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/three_way_merge.h"
#include "excel/application.h"

class QLabel;
class QTableWidget;

namespace soronea::ui {

// What `soronea --merge BASE OURS THEIRS [-o OUT]` names.
struct MergeRequest {
    std::string base, ours, theirs;
    std::string out;  // empty: OURS itself
};

// The three-way view "3方向マージ": the places both sides changed apart, each with what the
// common base, OURS and THEIRS hold there; each is resolved by taking OURS (as it starts)
// or THEIRS. Saving writes OURS with THEIRS' other changes and the choices made, or the
// -o file.
class MergeWindow : public QMainWindow {
    Q_OBJECT
public:
    enum Column { SheetColumn, CellColumn, BaseColumn, OursColumn, TheirsColumn, ChosenColumn, ColumnCount };
    enum class Choice { Ours, Theirs };

    // `ours` is a workbook of `app`, as read; the merge's edits are applied to it here.
    MergeWindow(std::shared_ptr<excel::Application> app, excel::Workbook& ours, engine::MergeResult merged,
                std::string out, QWidget* parent = nullptr);

    // Reads the three workbooks and merges them; null with `error` saying why when one
    // cannot be opened or the merge fails.
    static std::unique_ptr<MergeWindow> open(const MergeRequest& request, QString& error);

    QTableWidget* conflictList() const { return list_; }
    QLabel* countLabel() const { return count_; }
    // Takes one side for the conflicts selected in the list; false when none can take it.
    bool choose(Choice choice);
    // "保存": false when it failed (the status line says why).
    bool save();
    bool everSaved() const { return everSaved_; }
    // Not saved since the merge or the last choice.
    bool changed() const { return changed_; }

    using AskToSave = std::function<QMessageBox::StandardButton(QWidget* parent, const QString& question)>;
    void setAskToSave(AskToSave ask) { askToSave_ = std::move(ask); }

signals:
    // As the window closes: whether the merge was saved at some point.
    void closing(bool everSaved);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fill();
    void updateCount();

    std::shared_ptr<excel::Application> app_;
    excel::Workbook& ours_;
    engine::MergeResult merged_;
    std::string out_;
    // Of each conflict: THEIRS taken, and the step that gives OURS back.
    std::vector<std::optional<excel::EditStep>> undoTheirs_;
    // The steps applied since OURS was read or last saved in place: what a save writes.
    excel::WorkbookEdits unsaved_;
    bool everSaved_ = false;
    bool changed_ = true;
    AskToSave askToSave_;
    QTableWidget* list_ = nullptr;
    QLabel* count_ = nullptr;
};

}  // namespace soronea::ui
