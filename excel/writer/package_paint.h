#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "excel/paint_marks.h"
#include "excel/sheet.h"
#include "excel/style.h"
#include "excel/writer/xml_splice.h"

namespace soronea::excel::writer {

// A painted cell format: the file's cell format `base` with a solid `color` fill.
using PaintedFormat = std::pair<std::uint32_t, Rgb>;
// Gives the index of a painted cell format in the styles part being written.
using PaintedFormatIndex = std::function<std::uint32_t(const PaintedFormat&)>;

// The worksheet part of `sheet` painted with its marks as the office suite stores a
// fill: cells present get a painted format in their s attribute; a column painted in at
// least half the grid's rows gets a painted column style (its other rows cells of their
// own, painted otherwise or keeping its format unpainted), a run across the grid's every
// column a painted row style (with cells of their own where a column style would show
// through); other painted cells the part lacks are added, in new rows where needed.
// Everything else is kept byte for byte. `indexOf` is asked for every painted format used.
std::string paintSheetPart(std::string_view xml, const Sheet& sheet, const PaintedFormatIndex& indexOf);
// The painted part handed to `sink` piece by piece as `feed` (n bytes into out, 0 at the
// end) inflates it, never held whole. False when the part needs paintSheetPart over its
// whole text instead; what went to `sink` then counts for nothing.
using SheetFeed = std::function<std::size_t(char* out, std::size_t n)>;
using SheetSink = std::function<void(std::string_view)>;
bool paintSheetStream(const SheetFeed& feed, const Sheet& sheet, const PaintedFormatIndex& indexOf,
                      const SheetSink& sink);
// The same as the edits that make it out of `xml`, for a copy written piece by piece.
Splice paintSheetEdits(std::string_view xml, const Sheet& sheet, const PaintedFormatIndex& indexOf);

// A styles part with a solid fill per colour and a cell format per painted format
// appended; `indexes` receives the cell format index of each, in the order given.
std::string paintStylesPart(std::string_view xml, const std::vector<PaintedFormat>& formats,
                            std::vector<std::uint32_t>& indexes);

// The cell format index paintStylesPart (newStylesPart for none) gives the first painted
// format of `xml`, the next ones following it: the sheets can be painted before the
// styles part is.
std::uint32_t firstPaintedFormatIndex(const std::optional<std::string>& xml);

// The styles part of a package that has none, holding the default format and the painted ones.
std::string newStylesPart(const std::vector<PaintedFormat>& formats, std::vector<std::uint32_t>& indexes);

// An attribute's value as an unsigned 32-bit number; empty when it is not one.
std::optional<std::uint32_t> unsignedNumber(const std::optional<std::string>& s);
// An attribute's value as a boolean: "1" or "true".
bool truthy(const std::optional<std::string>& s);
// "x:c" for the prefix "x", "c" for none.
std::string qualifiedName(std::string_view prefix, std::string_view local);
// "FF" + RRGGBB, as a fill's rgb attribute spells a colour.
std::string argbText(Rgb color);
// The 1-based row and column of a reference such as "B3" or "$B$3"; 0 where absent.
std::pair<std::uint32_t, std::uint32_t> parseReference(std::string_view ref);

}  // namespace soronea::excel::writer
