#pragma once
#include <string>

#include "excel/workbook_data.h"

namespace soronea::excel::writer {

// The bytes of the package `workbook` was read from, decrypted where it was protected, as
// long as they are still those it was read from: a package saved over meanwhile would get
// changes meant for other cells. Throws SaveError (SourceChanged, SourceUnreadable).
std::string readOriginalPackage(const WorkbookData& workbook);

}  // namespace soronea::excel::writer
