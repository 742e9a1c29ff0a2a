#pragma once
#include <cstdint>

#include "excel/workbook_data.h"

namespace soronea::engine {

// Adds a bold cell format to a workbook the engine writes (a report, a folder list) and
// gives its index: the format of their header rows.
inline std::uint32_t addBoldFormat(excel::WorkbookData& book) {
    excel::Font boldFont;
    boldFont.bold = true;
    book.styles.fonts.push_back(boldFont);
    excel::CellFormat boldFormat;
    boldFormat.font = static_cast<std::uint32_t>(book.styles.fonts.size() - 1);
    book.styles.formats.push_back(boldFormat);
    return static_cast<std::uint32_t>(book.styles.formats.size() - 1);
}

}  // namespace soronea::engine
