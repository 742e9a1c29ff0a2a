#include "excel/open_error.h"
#include "excel/readers.h"

namespace soronea::excel {

std::unique_ptr<WorkbookData> readXls(const Source& source) {
    throw OpenError(OpenFailure::Unsupported, source.path, "xls reader not built yet");
}
std::vector<std::string> readXlsSheetNames(const Source& source) {
    throw OpenError(OpenFailure::Unsupported, source.path, "xls reader not built yet");
}

}  // namespace soronea::excel
