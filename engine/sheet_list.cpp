/*
 * Reads one side's sheet names and turns a failure to open the workbook into status text.
 */
#include "engine/sheet_list.h"

#include "engine/path_helpers.h"
#include "engine/side_passwords.h"
#include "engine/status_texts.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"

namespace soronea::engine {

SheetList loadSheetList(Side side, const std::string& typedPath, RunProgress* progress) {
    try {
        SidePasswords passwords(progress, side);
        return {excel::readSheetNames(ResolvePath(typedPath), excel::OpenOptions{&passwords}), {}};
    } catch (const excel::OpenError& e) {
        // Only an OpenError becomes text here; any other exception goes on to the caller.
        return {{}, openFailedText(side, e.failure())};
    }
}

}  // namespace soronea::engine
