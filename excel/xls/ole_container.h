#pragma once
#include <string>
#include <vector>

#include "excel/source.h"

namespace soronea::excel::xls {

struct WorkbookStream {
    std::vector<unsigned char> bytes;
    std::string name;  // "Workbook", "Book", as the container spells it
};

// The BIFF stream of an OLE2 compound file, read through libgsf. Throws OpenError:
// Corrupt for a container libgsf cannot walk (truncated, looping sector chains),
// Encrypted for an encrypted OOXML package, Unsupported when there is no workbook
// stream, TooLarge past the part bound.
WorkbookStream readWorkbookStream(const Source& source);

}  // namespace soronea::excel::xls
