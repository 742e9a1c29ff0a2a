#pragma once
#include <memory>
#include <string>
#include <vector>

#include "excel/crypto/password_source.h"
#include "excel/source.h"
#include "excel/workbook_data.h"

// The format readers behind readWorkbook, chosen by the table of formats (excel/formats.h).
// Each throws OpenError.
namespace soronea::excel {

std::unique_ptr<WorkbookData> readXlsx(const Source& source);
std::vector<std::string> readXlsxSheetNames(const Source& source);

// An OOXML package whose workbook part is binary (workbook.bin) holds an .xlsb.
bool holdsBinaryWorkbook(const Source& source);
std::unique_ptr<WorkbookData> readXlsb(const Source& source);
std::vector<std::string> readXlsbSheetNames(const Source& source);

// An OLE2 compound file with a BIFF workbook. A FILEPASS-protected workbook asks the options' password source.
std::unique_ptr<WorkbookData> readXls(const Source& source, const OpenOptions& options = {});
std::vector<std::string> readXlsSheetNames(const Source& source, const OpenOptions& options = {});

std::unique_ptr<WorkbookData> readCsv(const Source& source);
std::vector<std::string> readCsvSheetNames(const Source& source);

std::unique_ptr<WorkbookData> readOds(const Source& source);
std::vector<std::string> readOdsSheetNames(const Source& source);
std::unique_ptr<WorkbookData> readFods(const Source& source);
// XML Spreadsheet 2003, told by its content: the spreadsheet namespace near the start.
bool looksLikeXmlSpreadsheet(std::span<const unsigned char> bytes);
std::unique_ptr<WorkbookData> readXmlSpreadsheet(const Source& source);
std::vector<std::string> readXmlSpreadsheetSheetNames(const Source& source);
std::vector<std::string> readFodsSheetNames(const Source& source);

}  // namespace soronea::excel
