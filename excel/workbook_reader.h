#pragma once
#include <memory>
#include <string>
#include <vector>

#include "excel/read_watch.h"
#include "excel/source.h"
#include "excel/workbook_data.h"

namespace soronea::excel {

// Opens any workbook Soronea reads (.xlsx/.xlsm/.xltx, .xls, .csv, .ods, .fods), told
// apart by content first and by extension only for text. Throws OpenError and nothing
// else: running out of memory is TooLarge, any other fault inside a reader Corrupt. With
// a watch it tells the watch how far it got, and throws ReadStopped once told to stop
// (an .xlsx or .ods while inflating and as its cells come; a .csv or .xls when done).
std::unique_ptr<WorkbookData> readWorkbook(const std::string& path, ReadWatch* watch = nullptr);
std::unique_ptr<WorkbookData> readWorkbook(const Source& source);

// Only the sheet names, in order, reading no cell data.
std::vector<std::string> readSheetNames(const std::string& path);
std::vector<std::string> readSheetNames(const Source& source);

}  // namespace soronea::excel
