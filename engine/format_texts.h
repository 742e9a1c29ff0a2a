#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "excel/sheet.h"
#include "excel/style.h"

namespace soronea::engine {

// The compared texts of a cell's format and place: stable English tokens, as JSON and
// `--format csv` give them. A text of several parts reads "name:value; name:value", the
// parts always in one order, so that equal formats give equal texts.
std::string colorText(std::optional<excel::Rgb> color);  // "#FF0000", "auto"
std::string flagText(bool on);                             // "true" / "false"
std::string underlineText(excel::Underline u);             // "none", "single", "double_accounting"…
std::string fillText(const excel::Fill& fill);             // "none", "solid #FFFF00", "gray125 #000000 #FFFFFF"
std::string borderStyleText(excel::BorderStyle s);         // "thin", "medium_dashed"…
// "top:thin #000000; bottom:none; left:none; right:none", and the diagonals where drawn.
std::string bordersText(const excel::Borders& b);
// "horizontal:left; vertical:bottom; wrap:false; indent:0; rotation:0; shrink:false"
std::string alignmentText(const excel::Alignment& a);
// "" for none; else each comment as "author: text" (the text alone without an author), a
// thread's replies on lines of their own.
std::string noteText(const excel::Note* note);
// The merged area a cell belongs to ("B2:D3"), or "none".
std::string mergeText(const excel::Sheet& sheet, std::uint32_t row, std::uint32_t col);
// "none", "row", "column" or "row,column": what of the cell's lines is hidden.
std::string hiddenText(bool rowHidden, bool colHidden);

// A text of several parts split into (name, value) pairs; one nameless part for another text.
std::vector<std::pair<std::string_view, std::string_view>> textParts(std::string_view text);

}  // namespace soronea::engine
