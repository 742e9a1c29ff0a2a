#pragma once
#include <optional>
#include <string>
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
    bool bold = false, italic = false;
    ColorRef color;
};

struct RawFill {
    std::string pattern;  // a patternType; empty: no pattern fill
    ColorRef fg, bg;
};

struct RawXf {
    std::uint32_t numFmt = 0, font = 0, fill = 0;
};

struct RawStyles {
    std::vector<RawFont> fonts;
    std::vector<RawFill> fills;
    std::vector<RawXf> xfs;  // the cell formats
    std::vector<Rgb> palette;
    std::vector<std::pair<std::uint32_t, std::string>> numFmts;
};

// Fills `styles` from the records: fonts (fonts[0] is the workbook default, whose name
// and size the others fall back to), solid fills, number formats and the cell formats
// with their date flag.
void buildStyles(RawStyles raw, const std::vector<Rgb>& themeColors, StyleTable& styles);

// Fills `styles` from a styles part: fonts (fonts[0] is the workbook default), solid
// fills, number formats and the cell formats with their date flag.
void readStyles(const std::string& xml, const std::string& path, const std::string& part,
                const std::vector<Rgb>& themeColors, StyleTable& styles);

}  // namespace soronea::excel::xlsx
