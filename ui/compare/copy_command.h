#pragma once
#include <QUndoCommand>

#include <functional>
#include <vector>

#include "engine/side.h"
#include "excel/workbook_data.h"
#include "excel/workbook_edits.h"

namespace soronea::ui {

// One copy of differences to a side, undone and done again as a whole. Each time it is
// done again the steps are applied anew and the steps that undo them kept, so that an undo
// returns the model exactly to what it held before. Whoever shows the workbook is told of
// every step applied, in the order applied, and of which way it went.
class CopyCommand : public QUndoCommand {
public:
    enum class Way { Done, Undone };
    using Applied = std::function<void(const CopyCommand& by, const std::vector<excel::EditStep>& steps, Way way)>;

    // Applies the steps, all or none: when one fails, those before it are undone and the
    // failure (std::out_of_range) is thrown.
    static std::vector<excel::EditStep> apply(excel::WorkbookData& book, const std::vector<excel::EditStep>& steps);

    // Of steps already applied, with what apply() gave back: the first redo, which the undo
    // stack calls as it takes the command, only tells.
    CopyCommand(const QString& text, engine::Side side, excel::WorkbookData& book, std::vector<excel::EditStep> steps,
                std::vector<excel::EditStep> inverses, Applied applied);

    engine::Side side() const { return side_; }
    void redo() override;
    void undo() override;

private:
    engine::Side side_;
    excel::WorkbookData& book_;
    std::vector<excel::EditStep> steps_;
    std::vector<excel::EditStep> inverses_;  // in the order they undo: the last step's first
    Applied applied_;
    bool appliedOnce_ = false;
};

}  // namespace soronea::ui
