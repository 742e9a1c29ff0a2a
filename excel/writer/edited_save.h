#pragma once
#include <string>

#include "excel/workbook_data.h"
#include "excel/workbook_edits.h"

namespace soronea::excel {

// Saves a workbook changed by `edits` (already applied to `book`, the model as read from
// book.path). A workbook read from an .xlsx, .xlsm or .xltx package is saved as that
// package patched: the edited sheets' cells and rows, the shared strings and the styles
// change; every other entry is copied byte for byte, compressed data and all. Any other
// workbook becomes a new .xlsx built from the model, beside the input and never over it.
// A workbook opened with a password is saved encrypted with it. The paint is never saved.
// Atomic (a hidden file beside the target, flushed, renamed); refused with
// SaveFailure::SourceChanged when book.path no longer holds the bytes it was read from.
// Returns the path written. Throws SaveError.
// The edits are always replayed over the file as it was read: once a save has replaced
// book.path itself, the workbook is read again and its edits start anew, else the next
// save would meet a changed file (and the model's format numbers would no longer be the
// file's).
std::string saveEditedWorkbook(const WorkbookData& book, const WorkbookEdits& edits, const std::string& path);

// The path saveEditedWorkbook writes for `chosen`: `chosen` for a package; for any other
// workbook `chosen` with the extension .xlsx, and never the input file itself.
std::string editedSavePath(const WorkbookData& book, const std::string& chosen);

// The bytes saveEditedWorkbook would write (encrypted where the workbook was); `path`
// names the destination in errors only.
std::string editedWorkbookBytes(const WorkbookData& book, const WorkbookEdits& edits, const std::string& path);

}  // namespace soronea::excel
