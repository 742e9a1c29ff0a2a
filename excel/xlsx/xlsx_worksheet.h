#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "excel/sheet.h"
#include "excel/sheet_builder.h"
#include "excel/string_pool.h"
#include "excel/style.h"
#include "excel/xml/xml_reader.h"

namespace soronea::excel::xlsx {

// The payload of a text cell as readWorksheet leaves it: the index of a shared string
// item, or, with this bit set, an index into the context's `texts`. The shared strings
// are read beside the sheets, so their place in the workbook's pool is settled only
// when both are done (see resolveTexts).
constexpr std::uint32_t kOwnText = 0x80000000u;

// What reading one sheet part needs from the rest of the workbook.
struct SheetContext {
    const std::string& path;
    StringPool& texts;  // inline strings and formula texts of the sheets
    const StyleTable& styles;
    bool date1904 = false;
    WorkbookCells* workbookCells = nullptr;  // running total, bounded across sheets
    // A part fed from this size on is parsed in pieces of about this size on two threads.
    std::size_t pieceBytes = 2u << 20;
};

// Reads the cells, row formats and column formats of a worksheet, macro sheet or
// dialog sheet part into `sheet` and finishes it. Formulas are read through their
// cached values; the used range comes from the cells found, never from <dimension>.
// Throws OpenError: Corrupt for bad XML or a reference outside the grid, TooLarge
// past the cell bounds.
void readWorksheet(std::string_view xml, const std::string& part, SheetContext& context, Sheet& sheet);
// The same for a part fed as it inflates (UTF-8 as it stands), whose inflated size is
// `statedSize` where the package tells it (0 otherwise). `reopen` feeds the part again
// from its start, for the rare part that must be read again in one pass. TooLarge also
// when the part holds nothing in its first kMaxBytesBeforeContent bytes.
void readWorksheet(xml::XmlReader::Feed feed, const std::function<xml::XmlReader::Feed()>& reopen,
                   std::uint64_t statedSize, const std::string& part, SheetContext& context, Sheet& sheet);

// Gives the text cells of `sheet` their final index in the workbook's pool: a shared
// string item i is sharedBase + sharedStrings[i]; an own text k is ownBase + k. Corrupt
// for an item past the table.
void resolveTexts(Sheet& sheet, const std::vector<std::uint32_t>& sharedStrings, std::uint32_t sharedBase,
                  std::uint32_t ownBase, const std::string& path, const std::string& part);

}  // namespace soronea::excel::xlsx
