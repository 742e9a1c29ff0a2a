#pragma once
#include <memory>
#include <string>
#include <vector>

#include "excel/crypto/password_source.h"
#include "excel/workbook_data.h"
#include "excel/container/ole_container.h"

namespace soronea::excel::xls {

// Reads a BIFF5/BIFF7 or BIFF8 workbook stream: the globals substream (code page,
// date system, fonts, formats, XFs, palette, sheets, shared strings), then each
// sheet's substream. Throws OpenError.
// An encrypted stream asks the options' password source.
std::unique_ptr<WorkbookData> readBiffWorkbook(WorkbookStream stream, const std::string& path,
                                               const OpenOptions& options = {});
// Only the globals substream, for the sheet names.
std::vector<std::string> readBiffSheetNames(WorkbookStream stream, const std::string& path,
                                            const OpenOptions& options = {});

}  // namespace soronea::excel::xls
