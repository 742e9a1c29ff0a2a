#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "excel/style.h"

namespace soronea::excel::xls {

// Colour indexes of a BIFF workbook: 0-7 fixed, 8-63 the palette (the default one or
// a PALETTE record's), 64 and 65 the window text and background colours.
class Palette {
public:
    Palette();
    // A PALETTE record's body: a count, then that many RGBx entries from index 8.
    void load(std::span<const unsigned char> record);
    std::optional<Rgb> color(std::uint32_t index) const;

private:
    std::array<Rgb, 56> custom_;
};

// A BIFF fill: pattern number (as the model numbers them) and colour indexes, resolved.
Fill biffFill(std::uint32_t pattern, std::uint32_t fore, std::uint32_t back, const Palette& palette);
// A BIFF border line: style number (as the model numbers them) and colour index.
BorderLine biffLine(std::uint32_t style, std::uint32_t color, const Palette& palette);

}  // namespace soronea::excel::xls
