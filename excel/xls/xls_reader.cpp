#include "excel/open_error.h"
#include "excel/readers.h"
#include "excel/xls/biff_book.h"
#include "excel/xls/ole_container.h"

namespace soronea::excel {

std::unique_ptr<WorkbookData> readXls(const Source& source) {
    return xls::readBiffWorkbook(xls::readWorkbookStream(source), source.path);
}

std::vector<std::string> readXlsSheetNames(const Source& source) {
    return xls::readBiffSheetNames(xls::readWorkbookStream(source), source.path);
}

}  // namespace soronea::excel
