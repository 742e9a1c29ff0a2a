#pragma once
#include <string>
#include <vector>

#include "excel/style.h"

namespace soronea::excel::xlsx {

// The colour scheme of a theme part, in clrScheme order (dk1, lt1, dk2, lt2, accents,
// hyperlink colours); empty when the part names none.
std::vector<Rgb> readThemeColors(const std::string& xml, const std::string& path, const std::string& part);

// Fills `styles` from a styles part: fonts (fonts[0] is the workbook default), solid
// fills, number formats and the cell formats with their date flag.
void readStyles(const std::string& xml, const std::string& path, const std::string& part,
                const std::vector<Rgb>& themeColors, StyleTable& styles);

}  // namespace soronea::excel::xlsx
