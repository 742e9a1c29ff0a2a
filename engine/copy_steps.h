#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "engine/pair_result.h"
#include "engine/sheet_alignment.h"
#include "engine/side.h"
#include "excel/workbook_edits.h"

namespace soronea::engine {

// One sheet of a compared pair, and its index among its workbook's sheets.
struct PairSheet {
    const excel::WorkbookData* book = nullptr;
    const excel::Sheet* sheet = nullptr;
    std::size_t index = 0;
};

// What copying differences to one side takes: the steps that change that side's sheet,
// and how many differences no step can copy (a line only one side has, without an
// alignment to say where it goes).
struct CopyPlan {
    std::vector<excel::EditStep> steps;
    std::size_t notCopied = 0;
};

// The edit of side `to`'s sheet that makes it hold what the other side holds at the
// differences `found` of one pair: the cells' values, formulas (re-targeted as a paste
// re-targets them) and formats; a row or column only the other side has inserted where it
// faces the other side's lines; a row or column only `to` has removed. A moved run of rows takes its
// counterpart's cells where it stands. The rows move first, from the bottom up, then the
// columns, from the right, then the cells are put where they end, so that each step's
// places hold against the sheet as the steps before it left it and a copied formula reads
// the rows and columns as they end.
CopyPlan copySteps(std::span<const Found> found, Side to, const PairSheet& one, const PairSheet& two,
                   const std::optional<SheetAlignment>& alignment);

}  // namespace soronea::engine
