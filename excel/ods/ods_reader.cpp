#include "excel/open_error.h"
#include "excel/readers.h"

namespace soronea::excel {

std::unique_ptr<WorkbookData> readOds(const Source& source) {
    throw OpenError(OpenFailure::Unsupported, source.path, "ods reader not built yet");
}
std::vector<std::string> readOdsSheetNames(const Source& source) {
    throw OpenError(OpenFailure::Unsupported, source.path, "ods reader not built yet");
}
std::unique_ptr<WorkbookData> readFods(const Source& source) {
    throw OpenError(OpenFailure::Unsupported, source.path, "ods reader not built yet");
}
std::vector<std::string> readFodsSheetNames(const Source& source) {
    throw OpenError(OpenFailure::Unsupported, source.path, "ods reader not built yet");
}

}  // namespace soronea::excel
