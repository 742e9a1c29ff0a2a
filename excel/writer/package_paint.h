#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "excel/sheet.h"
#include "excel/style.h"

namespace soronea::excel::writer {

// A painted cell format: the file's cell format `base` with a solid `color` fill.
using PaintedFormat = std::pair<std::uint32_t, Rgb>;
// Gives the index of a painted cell format in the styles part being written.
using PaintedFormatIndex = std::function<std::uint32_t(const PaintedFormat&)>;

// A worksheet part with the painted cells' style indexes changed to painted formats:
// cells present get a new s attribute, painted cells the part lacks are added (in new
// rows where needed). Everything else is kept byte for byte. `used` collects the
// painted formats asked for.
std::string paintSheetPart(std::string_view xml, const std::vector<std::pair<std::uint64_t, Rgb>>& painted,
                           const PaintedFormatIndex& indexOf);

// A styles part with a solid fill per colour and a cell format per painted format
// appended; `indexes` receives the cell format index of each, in the order given.
std::string paintStylesPart(std::string_view xml, const std::vector<PaintedFormat>& formats,
                            std::vector<std::uint32_t>& indexes);

// The styles part of a package that has none, holding the default format and the painted ones.
std::string newStylesPart(const std::vector<PaintedFormat>& formats, std::vector<std::uint32_t>& indexes);

// "FF" + RRGGBB, as a fill's rgb attribute spells a colour.
std::string argbText(Rgb color);
// The 1-based row and column of a reference such as "B3" or "$B$3"; 0 where absent.
std::pair<std::uint32_t, std::uint32_t> parseReference(std::string_view ref);

}  // namespace soronea::excel::writer
