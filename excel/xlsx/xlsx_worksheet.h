#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "excel/sheet.h"
#include "excel/string_pool.h"
#include "excel/style.h"

namespace soronea::excel::xlsx {

// What reading one sheet part needs from the rest of the workbook.
struct SheetContext {
    const std::string& path;
    const std::vector<std::uint32_t>& sharedStrings;  // indices into `pool`
    StringPool& pool;
    const StyleTable& styles;
    bool date1904 = false;
    std::uint64_t* workbookCells = nullptr;  // running total, bounded across sheets
};

// Reads the cells, row formats and column formats of a worksheet, macro sheet or
// dialog sheet part into `sheet` and finishes it. Formulas are read through their
// cached values; the used range comes from the cells found, never from <dimension>.
// Throws OpenError: Corrupt for bad XML or a reference outside the grid, TooLarge
// past the cell bounds.
void readWorksheet(const std::string& xml, const std::string& part, SheetContext& context, Sheet& sheet);

}  // namespace soronea::excel::xlsx
