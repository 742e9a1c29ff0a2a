#include "engine/formula_retarget.h"

#include "excel/formula_text.h"

namespace soronea::engine {

std::string retargetedFormula(std::string_view a1, excel::CellAt from, excel::CellAt to) {
    // The relative form is what a paste keeps: the offsets of relative references and the
    // numbers of absolute ones, read back at the cell it lands on.
    const std::string relative = excel::relativeFormula(a1, from.row, from.col, excel::FunctionNames::AsWritten);
    return excel::a1Formula(relative, to.row, to.col, excel::FunctionNames::AsWritten);
}

}  // namespace soronea::engine
