#include "excel/writer/painted_copy.h"

namespace soronea::excel {

std::string paintedCopyExtension(const WorkbookData& workbook) {
    const auto& p = workbook.path;
    const auto dot = p.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : p.substr(dot);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return workbook.format == FileFormat::Xlsx && (ext == ".xlsm" || ext == ".xltm") ? ".xlsm" : ".xlsx";
}

void savePaintedCopy(const WorkbookData&, const std::string& path) {
    throw SaveError(SaveFailure::WriteFailed, path, "not yet");
}

}  // namespace soronea::excel
