#pragma once
#include <string>
#include <vector>

#include "engine/run_passwords.h"
#include "engine/side.h"

namespace soronea::engine {

// What a side's sheet list shows after loading: the workbook's sheet names in order, or,
// when it could not be opened, the status line's text saying why (and no names).
struct SheetList {
    std::vector<std::string> names;
    std::string failure;
};

// The sheet names of the workbook `typedPath` names, completed as the path helpers do. A
// protected workbook's password is asked of `passwords`.
SheetList loadSheetList(Side side, const std::string& typedPath, RunPasswords* passwords = nullptr);

}  // namespace soronea::engine
