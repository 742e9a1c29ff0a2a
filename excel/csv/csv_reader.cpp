#include "excel/open_error.h"
#include "excel/readers.h"

namespace soronea::excel {

std::unique_ptr<WorkbookData> readCsv(const Source& source) {
    throw OpenError(OpenFailure::Unsupported, source.path, "csv reader not built yet");
}
std::vector<std::string> readCsvSheetNames(const Source& source) {
    throw OpenError(OpenFailure::Unsupported, source.path, "csv reader not built yet");
}

}  // namespace soronea::excel
