/*
 * Resolves the typed path and reads the workbook's sheet names, turning an OpenError into the
 * side's failure text; other exceptions reach the caller.
 */
#include "engine/sheet_list.h"

#include "engine/path_helpers.h"
#include "engine/side_passwords.h"
#include "engine/status_texts.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"

namespace soronea::engine {

SheetList loadSheetList(Side side, const std::string& typedPath, RunPasswords* passwords) {
    try {
        // A named local because the options take its address, so it must outlive the read.
        SidePasswords asked(passwords, side);
        return {excel::readSheetNames(ResolvePath(typedPath), excel::OpenOptions{&asked}), {}};
    } catch (const excel::OpenError& e) {
        return {{}, openFailedText(side, e.failure())};
    }
}

}  // namespace soronea::engine
