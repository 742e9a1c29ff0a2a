#pragma once
#include <memory>
#include <string>
#include <vector>

#include "excel/workbook_data.h"
#include "excel/container/opc_package.h"

namespace soronea::excel::xlsb {

// A package whose workbook part is binary (workbook.bin) holds an .xlsb.
bool isBinaryWorkbookPart(const std::string& part);

// The workbook of a binary package opened from `source`, its sheet parts read as they
// inflate. Throws OpenError, and ReadStopped when the source's watch is told to stop.
std::unique_ptr<WorkbookData> readXlsb(const Source& source, xlsx::Package& package, const std::string& workbookPart);
// Its sheet names, from the workbook part alone.
std::vector<std::string> readXlsbSheetNames(xlsx::Package& package, const std::string& workbookPart);

}  // namespace soronea::excel::xlsb
