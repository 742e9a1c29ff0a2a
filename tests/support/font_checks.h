#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "excel/workbook_data.h"

namespace soronea::test {

// The font and fill a reader should give one cell (1-based row and column); a font
// attribute the runs of a rich text disagree on is nullopt.
struct WantFont {
    std::uint32_t row, col;
    std::optional<std::string> name;
    std::optional<double> size;
    std::optional<bool> bold;
    std::optional<excel::Rgb> fill;
};

// Checks every cell of `wants` in `sheet`, each failure naming its cell.
void expectFonts(const excel::WorkbookData& wb, const excel::Sheet& sheet, const std::vector<WantFont>& wants);

}  // namespace soronea::test
