#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "excel/formula_tokens.h"
#include "excel/sheet.h"
#include "excel/sheet_builder.h"
#include "excel/string_pool.h"
#include "excel/style.h"
#include "excel/xlsb/biff12_records.h"
#include "excel/ooxml/xlsx_workbook_part.h"

// The parts of a binary workbook (.xlsb): BIFF12 records in the same package shape as
// an .xlsx, with the theme and the relationships still XML.
namespace soronea::excel::xlsb {

using Bytes = std::span<const unsigned char>;

// The sheet list and the date system are the same as an .xlsx's, read from records.
using xlsx::SheetEntry;
using xlsx::WorkbookPart;

// The sheet list and the date system, from the workbook part alone.
WorkbookPart readWorkbookPart(Bytes part, const std::string& path, const std::string& partName);

// Fonts, fills, number formats and cell formats of the styles part into `styles`.
void readStyles(Bytes part, const std::string& path, const std::string& partName,
                const std::vector<Rgb>& themeColors, StyleTable& styles);

// The shared strings as indices into `pool`: rich-text runs keep their fonts (from
// `styles`), phonetic runs are dropped.
std::vector<std::uint32_t> readSharedStrings(Bytes part, const std::string& path, const std::string& partName,
                                             const StyleTable& styles, StringPool& pool);

// A comments part: one legacy note per comment, with its author from the part's list.
void readComments(Bytes part, const std::string& path, const std::string& partName, Sheet& sheet);

struct SheetContext {
    const std::string& path;
    const StyleTable& styles;
    const std::vector<std::uint32_t>& sharedStrings;
    StringPool& pool;
    bool date1904 = false;
    WorkbookCells* workbookCells = nullptr;
    // What formulas name outside their sheet (sheets of 3-D references, defined names).
    const TokenNames* names = nullptr;
};

// Cells, row formats and column formats of a worksheet part, read from `part` as it comes,
// into `sheet`, finished.
void readWorksheet(RecordReader::Feed part, const std::string& partName, SheetContext& context, Sheet& sheet);

}  // namespace soronea::excel::xlsb
