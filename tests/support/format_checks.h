#pragma once
#include <string>
#include <vector>

#include "excel/workbook_data.h"

namespace soronea::test {

// Everything the formats and structure of one cell say, in the tokens of
// excel::formatTokens plus its note, merged area and hidden line, joined "; " in the
// order font_color, italic, underline, strike, fill, border, alignment, number_format,
// comment, merge, hidden: "fill=solid #00FF00; comment=[Alice] a note". Empty for a cell
// as unformatted as can be.
std::string formatLine(const excel::WorkbookData& wb, const excel::Sheet& sheet, const std::string& a1);

// One cell's expected line; `formats` names the files it holds for ("xlsx ods xls"), the
// others being written by a converter that drops or changes the attribute.
struct WantFormat {
    std::string cell;
    std::string line;
};

// Checks every cell of `wants`, each failure naming the file and cell.
void expectFormats(const excel::WorkbookData& wb, const excel::Sheet& sheet, const std::vector<WantFormat>& wants,
                   const std::string& label);

}  // namespace soronea::test
