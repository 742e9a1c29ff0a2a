#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "excel/style.h"
#include "excel/ooxml/xlsx_colors.h"

namespace soronea::excel::xlsx {

// The colour scheme of a theme part, in clrScheme order (dk1, lt1, dk2, lt2, accents,
// hyperlink colours); empty when the part names none.
std::vector<Rgb> readThemeColors(const std::string& xml, const std::string& path, const std::string& part);

// The style records of a workbook as its styles part lists them, before their colours
// are resolved: what the XML and the binary styles parts both give.
struct RawFont {
    std::optional<std::string> name;
    std::optional<double> size;
    bool bold = false, italic = false, strike = false;
    Underline underline = Underline::None;
    ColorRef color;
};

struct RawFill {
    FillPattern pattern = FillPattern::None;  // Gradient: fg is the first stop, bg the last
    ColorRef fg, bg;
};

struct RawBorderLine {
    BorderStyle style = BorderStyle::None;
    ColorRef color;
};

struct RawBorder {
    RawBorderLine left, right, top, bottom, diagonal;
    bool diagonalUp = false, diagonalDown = false;  // which way the one diagonal runs
};

struct RawXf {
    std::uint32_t numFmt = 0, font = 0, fill = 0, border = 0;
    Alignment alignment;
};

struct RawStyles {
    std::vector<RawFont> fonts;
    std::vector<RawFill> fills;
    std::vector<RawBorder> borders;
    std::vector<RawXf> xfs;  // the cell formats
    std::vector<Rgb> palette;
    std::vector<std::pair<std::uint32_t, std::string>> numFmts;
};

// Fills `styles` from the records: fonts (fonts[0] is the workbook default, whose name
// and size the others fall back to), fills, borders, number formats and the cell formats
// with their alignment and date flag. An index past its list reads as nothing set.
void buildStyles(RawStyles raw, const std::vector<Rgb>& themeColors, StyleTable& styles);

// Fills `styles` from a styles part, as buildStyles() does.
// The names a styles part gives its enumerations; the defaults for a name not known.
FillPattern fillPatternNamed(std::string_view name);
BorderStyle borderStyleNamed(std::string_view name);
HorizontalAlignment horizontalNamed(std::string_view name);
VerticalAlignment verticalNamed(std::string_view name);
Underline underlineNamed(std::string_view name);
// A textRotation as the office suite keeps it (0-180 or 255); 0 for anything else.
std::uint8_t rotationOf(std::int64_t value);

void readStyles(const std::string& xml, const std::string& path, const std::string& part,
                const std::vector<Rgb>& themeColors, StyleTable& styles);

}  // namespace soronea::excel::xlsx
