#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "excel/style.h"

namespace soronea::excel {

// The stable tokens of the format attributes, as xlsx spells them ("thin", "double",
// "centerContinuous"): what machine output writes and scripts compare.
std::string_view tokenOf(Underline u);
std::string_view tokenOf(FillPattern p);
std::string_view tokenOf(BorderStyle s);
std::string_view tokenOf(HorizontalAlignment h);
std::string_view tokenOf(VerticalAlignment v);
// "#RRGGBB".
std::string hexColor(Rgb color);

}  // namespace soronea::excel

namespace soronea::excel {

// The attributes of format `index` that differ from an unformatted cell's, by the ids the
// comparison gives them (font_color, italic, underline, strike, fill, border, alignment,
// number_format), each as a line of the tokens above: "solid #FF0000",
// "top=thin #000000 bottom=double #FF0000", "center top wrap indent=2 rotation=90".
std::vector<std::pair<std::string_view, std::string>> formatTokens(const StyleTable& styles, std::uint32_t index);

}  // namespace soronea::excel
