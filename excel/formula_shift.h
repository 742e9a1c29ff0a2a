#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace soronea::excel {

// Which lines of a sheet an edit inserts or deletes.
enum class LineAxis { Rows, Columns };

// The A1 formula `a1` (an "=" kept if there) with its references to rows of sheet
// `sheetName` shifted as the office suite shifts them when rows move: `count` > 0 rows
// inserted at row `at`, or -`count` rows deleted from row `at` on. A reference to a
// deleted cell becomes #REF!, a range losing some of its rows shrinks, a range an
// insertion falls inside grows. References without a sheet are to `sheetName`; those
// naming another sheet or book, column ranges and names are kept as written.
std::string shiftFormulaRows(std::string_view a1, std::string_view sheetName, std::uint32_t at, std::int64_t count);

// The same for columns: references to this sheet's columns shifted when `count` columns
// are inserted at column `at` (or deleted from it on). Column ranges ("B:D") move and
// shrink; row ranges ("3:5") span every column and are kept.
std::string shiftFormulaColumns(std::string_view a1, std::string_view sheetName, std::uint32_t at, std::int64_t count);
std::string shiftFormulaLines(std::string_view a1, std::string_view sheetName, LineAxis axis, std::uint32_t at,
                              std::int64_t count);

// A row number moved alike: 0 when the row is deleted, or pushed past the grid.
std::uint32_t shiftedRow(std::uint32_t row, std::uint32_t at, std::int64_t count);
std::uint32_t shiftedColumn(std::uint32_t col, std::uint32_t at, std::int64_t count);
std::uint32_t shiftedLine(LineAxis axis, std::uint32_t line, std::uint32_t at, std::int64_t count);

// The lines first..last of a range (a merged area, a formula's range) after the shift: a
// range losing some of its lines shrinks, one an insertion falls inside grows, one pushed
// past the grid ends at its edge; none when all its lines are deleted.
std::optional<std::pair<std::uint32_t, std::uint32_t>> shiftedSpan(LineAxis axis, std::uint32_t first, std::uint32_t last,
                                                                   std::uint32_t at, std::int64_t count);

}  // namespace soronea::excel
