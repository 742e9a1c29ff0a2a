#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "excel/workbook_data.h"

namespace soronea::excel::writer {

// The parts of a new .xlsx package holding what the model knows of a workbook: values,
// number formats, fonts, fills, column widths and row heights; not the paint, which is
// added to these parts as to any package's.
std::vector<std::pair<std::string, std::string>> modelPackage(const WorkbookData& workbook);
// The 0-based sheet whose part modelPackage names `part`; empty for other parts.
std::optional<std::size_t> modelSheetOfPart(std::string_view part);

}  // namespace soronea::excel::writer
