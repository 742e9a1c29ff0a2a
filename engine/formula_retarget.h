#pragma once
#include <string>
#include <string_view>

#include "excel/paint_marks.h"

namespace soronea::engine {

// The formula of a cell copied from `from` to `to` as a paste writes it: each relative
// reference moves by the offset between the two cells, an absolute one stays, and one
// that the move takes off the grid reads #REF!. Everything else (functions with the
// prefixes a file gives them, names, strings, sheet prefixes) stays as written, so the
// text can go into a file as it is. With or without its "=", given back with one.
std::string retargetedFormula(std::string_view a1, excel::CellAt from, excel::CellAt to);

}  // namespace soronea::engine
