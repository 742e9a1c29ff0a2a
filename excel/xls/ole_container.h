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
// With globalsOnly, the stream is read only as far as the end of the workbook
// globals (the first EOF record), which is all that names the sheets.
WorkbookStream readWorkbookStream(const Source& source, bool globalsOnly = false);

}  // namespace soronea::excel::xls
