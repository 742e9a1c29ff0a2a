#pragma once
#include <memory>
#include <string>

#include "engine/difference_report.h"
#include "excel/workbook_data.h"

namespace soronea::engine {

// The report of a run as a workbook: a summary sheet "概要" (the files, the sheets compared,
// the criteria, whether rows and columns were aligned, when, and the counts), then one
// sheet per pair listing its differences under a bold header row, with an autofilter,
// the header frozen and columns as wide as their texts. `when` is the date shown.
std::unique_ptr<excel::WorkbookData> reportWorkbook(const ReportInput& input, const std::string& when);

}  // namespace soronea::engine
