#pragma once
#include <memory>
#include <string>
#include <vector>

#include "excel/crypto/password_source.h"
#include "excel/read_watch.h"
#include "excel/source.h"
#include "excel/workbook_data.h"

namespace soronea::excel {

// Opens any workbook Soronea reads (the table of excel/formats.h), told
// apart by content first and by extension only for text. A password-protected file asks
// the options' password source. Throws OpenError and nothing else: running out of memory
// is TooLarge, any other fault inside a reader Corrupt. With the options' watch it tells
// the watch how far it got, and throws ReadStopped once told to stop (an .xlsx or .ods
// while inflating and as its cells come; a .csv or .xls when done).
std::unique_ptr<WorkbookData> readWorkbook(const std::string& path, const OpenOptions& options = {});
std::unique_ptr<WorkbookData> readWorkbook(const Source& source, const OpenOptions& options = {});

// Only the sheet names, in order, reading no cell data.
std::vector<std::string> readSheetNames(const std::string& path, const OpenOptions& options = {});
std::vector<std::string> readSheetNames(const Source& source, const OpenOptions& options = {});

}  // namespace soronea::excel
