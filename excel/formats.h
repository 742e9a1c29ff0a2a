#pragma once
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "excel/crypto/password_source.h"
#include "excel/source.h"
#include "excel/workbook_data.h"

namespace soronea::excel {

// One kind of file Soronea reads. A new format is one entry of the table and its reader.
struct WorkbookFormat {
    std::string_view name;
    std::span<const std::string_view> extensions;  // lower case, with the dot
    // Is the file one of these? Told by content, and by name only where the content
    // cannot say (text); may throw OpenError when the file says it is one but is broken.
    bool (*sniff)(const Source& source);
    std::vector<std::string> (*sheetNames)(const Source& source, const OpenOptions& options);
    std::unique_ptr<WorkbookData> (*read)(const Source& source, const OpenOptions& options);
};

// The formats in the order they are asked: the first whose sniff says yes reads the file.
std::span<const WorkbookFormat> workbookFormats();

// The format of the file, or null when none reads it.
const WorkbookFormat* formatOf(const Source& source);

// The file read by its format's reader. Throws OpenError, Unsupported when no format reads it.
std::unique_ptr<WorkbookData> readByFormat(const Source& source, const OpenOptions& options);
std::vector<std::string> sheetNamesByFormat(const Source& source, const OpenOptions& options);

}  // namespace soronea::excel
