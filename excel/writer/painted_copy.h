#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "excel/workbook_data.h"

namespace soronea::excel {

enum class SaveFailure {
    SourceUnreadable,
    SourceChanged,
    WriteFailed,
    AccessDenied,  // no permission, or a read-only file system
    NoFolder,      // the folder to save in is not there
    DiskFull,      // no space left, or the quota is used up
    FileTooLarge,  // past the file-size limit (ulimit -f) or the file system's largest file
    ForeignLink,   // the name is another user's link in a shared folder (see writer::LinkAtTarget)
};

// Why a painted copy could not be written, e.g. "書き込めません".
std::string saveReasonText(SaveFailure failure);

class SaveError : public std::runtime_error {
public:
    SaveError(SaveFailure failure, std::string path, std::string detail);
    SaveFailure failure() const noexcept { return failure_; }
    const std::string& path() const noexcept { return path_; }
    const std::string& detail() const noexcept { return detail_; }

private:
    SaveFailure failure_;
    std::string path_;
    std::string detail_;
};

// Writes the workbook with its painted cells to `path`. A workbook read from an .xlsx
// or .xlsm package is saved as a copy of that package: the styles part gains a fill and
// cell formats, the painted cells' style indexes change, and every other part is kept
// byte for byte. Any other workbook becomes a new .xlsx built from the model (values,
// number formats, fonts, fills, column widths and row heights). The file appears whole
// or not at all; `path` may name the original itself. Throws SaveError.
// A workbook opened with a password is saved encrypted with the same password (agile,
// AES-256 / SHA-512) unless keepProtection is false.
void savePaintedCopy(const WorkbookData& workbook, const std::string& path, bool keepProtection = true);

// Painted copies that appear together or not at all (both sides of a run): a copy that
// cannot be written, the disk full at the second, leaves none. A symbolic link at a
// copy's name is replaced, never followed: these names are made up by the program, not
// chosen by the user, so a link there is nobody's wish. Throws SaveError.
struct PaintedCopyTarget {
    const WorkbookData* workbook;
    std::string path;
};
void savePaintedCopies(const std::vector<PaintedCopyTarget>& copies);

// A new .xlsx built from the model alone, whatever the workbook was read from: what can
// still be kept when the original package is gone or changed.
void saveModelCopy(const WorkbookData& workbook, const std::string& path, bool keepProtection = true);

// ".xlsm" for a workbook that carries macros, else ".xlsx": the extension its copy needs.
std::string paintedCopyExtension(const WorkbookData& workbook);

// Whether the painted copy is a new package built from the model (the workbook was not
// read from an .xlsx or .xlsm package).
bool copiedThroughModel(const WorkbookData& workbook);

// Where a copy built from the model goes when `chosen` is picked for it: it is an .xlsx
// package whatever the name says, so a workbook's extension (.xls, .csv, .ods, .xlsm, …)
// becomes .xlsx and any other name gets .xlsx added. An .xls saved "under its own name"
// thus never has its file replaced by a package.
std::string modelCopyPath(const std::string& chosen);

// The path the painted copy is written to for `chosen`: modelCopyPath for a copy built
// from the model, `chosen` itself for a package copy.
std::string paintedCopyPath(const WorkbookData& workbook, const std::string& chosen);

}  // namespace soronea::excel
