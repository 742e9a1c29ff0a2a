#include "excel/open_error.h"
#include "excel/readers.h"

namespace soronea::excel {

std::unique_ptr<WorkbookData> readXlsx(const Source& source) {
    throw OpenError(OpenFailure::Unsupported, source.path, "xlsx reader not built yet");
}
std::vector<std::string> readXlsxSheetNames(const Source& source) {
    throw OpenError(OpenFailure::Unsupported, source.path, "xlsx reader not built yet");
}

}  // namespace soronea::excel
