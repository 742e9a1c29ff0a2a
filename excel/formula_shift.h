#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace soronea::excel {

// The A1 formula `a1` (an "=" kept if there) with its references to rows of sheet
// `sheetName` shifted as the office suite shifts them when rows move: `count` > 0 rows
// inserted at row `at`, or -`count` rows deleted from row `at` on. A reference to a
// deleted cell becomes #REF!, a range losing some of its rows shrinks, a range an
// insertion falls inside grows. References without a sheet are to `sheetName`; those
// naming another sheet or book, column ranges and names are kept as written.
std::string shiftFormulaRows(std::string_view a1, std::string_view sheetName, std::uint32_t at, std::int64_t count);

// A row number moved alike: 0 when the row is deleted, or pushed past the grid.
std::uint32_t shiftedRow(std::uint32_t row, std::uint32_t at, std::int64_t count);

}  // namespace soronea::excel
