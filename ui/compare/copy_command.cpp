/*
 * Runs a batch of workbook edits forward or back as one unit, then hands the steps it ran to the
 * applied_ callback.
 */
#include "ui/compare/copy_command.h"

namespace soronea::ui {

std::vector<excel::EditStep> CopyCommand::apply(excel::WorkbookData& book, const std::vector<excel::EditStep>& steps) {
    std::vector<excel::EditStep> inverses;
    inverses.reserve(steps.size());
    try {
        for (const excel::EditStep& step : steps) inverses.push_back(excel::applyEdit(book, step));
    } catch (...) {
        for (auto it = inverses.rbegin(); it != inverses.rend(); ++it) excel::applyEdit(book, *it);
        throw;
    }
    // Steps 1, 2, 3 yield inverses a, b, c, returned as c, b, a, so undo() can run them front to
    // back.
    return {inverses.rbegin(), inverses.rend()};
}

CopyCommand::CopyCommand(const QString& text, engine::Side side, excel::WorkbookData& book,
                         std::vector<excel::EditStep> steps, std::vector<excel::EditStep> inverses, Applied applied)
    : QUndoCommand(text), side_(side), book_(book), steps_(std::move(steps)), inverses_(std::move(inverses)),
      applied_(std::move(applied)) {}

void CopyCommand::redo() {
    // When apply() throws, inverses_ keeps its old steps and applied_ is not told.
    if (appliedOnce_) inverses_ = apply(book_, steps_);
    appliedOnce_ = true;
    applied_(*this, steps_, Way::Done);
}

void CopyCommand::undo() {
    for (const excel::EditStep& step : inverses_) excel::applyEdit(book_, step);
    applied_(*this, inverses_, Way::Undone);
}

}  // namespace soronea::ui
