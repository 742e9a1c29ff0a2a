#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "excel/workbook_data.h"

namespace soronea::excel::xls {

// Does the stream begin with the BOF of Excel 2.x, 3.0 or 4.0?
bool isLegacyBiff(std::span<const unsigned char> stream);
// A BIFF2, BIFF3 or BIFF4 worksheet: one sheet, named after the file as the office
// suite names it. An Excel 4 workbook (several sheets in one stream) is Unsupported.
std::unique_ptr<WorkbookData> readLegacyBiff(std::span<const unsigned char> stream, const std::string& path);
std::vector<std::string> legacyBiffSheetNames(std::span<const unsigned char> stream, const std::string& path);

}  // namespace soronea::excel::xls
