#pragma once
#include <memory>
#include <string>
#include <vector>

#include "excel/workbook_data.h"
#include "excel/xls/ole_container.h"

namespace soronea::excel::xls {

// Reads a BIFF5/BIFF7 or BIFF8 workbook stream: the globals substream (code page,
// date system, fonts, formats, XFs, palette, sheets, shared strings), then each
// sheet's substream. Throws OpenError.
// `password` opens an encrypted stream; the product only ever passes the built-in
// default, tests pass a file's known password to check the decryption itself.
std::unique_ptr<WorkbookData> readBiffWorkbook(WorkbookStream stream, const std::string& path,
                                               const std::u16string& password = u"VelvetSweatshop");
// Only the globals substream, for the sheet names.
std::vector<std::string> readBiffSheetNames(WorkbookStream stream, const std::string& path);

}  // namespace soronea::excel::xls
