#pragma once
#include <string>
#include <string_view>

#include "excel/value.h"
#include "excel/workbook_data.h"

namespace soronea::excel {

// The text a cell shows in a spreadsheet grid, its number format applied: General,
// fixed decimals, thousands separators, percent, scientific, dates and times, text
// sections and literals. Colours and conditions in a code are ignored; a code this
// cannot render falls back to General. Serials are in the 1900 date system.
std::string displayText(const Value& value, std::string_view formatCode);

// The same for a cell of a workbook, with the number format of its cell format.
std::string displayText(const WorkbookData& workbook, const Sheet& sheet, std::uint32_t row, std::uint32_t col);

// General as a grid shows it in a standard-width column: at most 11 characters,
// scientific form for large and tiny magnitudes ("1.23457E+11", "1E-05"). A narrower
// column shows fewer digits ("12345.68" in 8).
std::string generalText(double number, int width = 11);

}  // namespace soronea::excel
