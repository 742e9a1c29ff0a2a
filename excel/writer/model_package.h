#pragma once
#include <string>
#include <utility>
#include <vector>

#include "excel/workbook_data.h"

namespace soronea::excel::writer {

// The parts of a new .xlsx package holding what the model knows of a workbook: values,
// number formats, fonts, fills (painted ones included), column widths and row heights.
std::vector<std::pair<std::string, std::string>> modelPackage(const WorkbookData& workbook);

}  // namespace soronea::excel::writer
