#include "excel/writer/edited_save.h"

#include <filesystem>
#include <stdexcept>

#include "excel/writer/file_commit.h"
#include "excel/writer/model_package.h"
#include "excel/writer/painted_copy.h"
#include "excel/writer/zip_output.h"

namespace soronea::excel {

std::string editedSavePath(const WorkbookData& book, const std::string& chosen) {
    if (!copiedThroughModel(book)) return chosen;
    std::string path = modelCopyPath(chosen);
    std::error_code ec;
    if (std::filesystem::equivalent(path, book.path, ec)) path = modelCopyPath(path + "_");
    return path;
}

std::string editedWorkbookBytes(const WorkbookData& book, const WorkbookEdits&, const std::string& path) {
    if (path.empty()) throw SaveError(SaveFailure::WriteFailed, path, "no file name");
    if (!copiedThroughModel(book)) throw std::logic_error("not yet: saving a package patched");
    writer::ZipOutput out;
    out.password = book.password.get();
    out.added = writer::modelPackage(book);
    return out.bytes(path);
}

std::string saveEditedWorkbook(const WorkbookData& book, const WorkbookEdits& edits, const std::string& chosen) {
    const std::string path = editedSavePath(book, chosen);
    writer::commitFile(path, editedWorkbookBytes(book, edits, path));
    return path;
}

}  // namespace soronea::excel
