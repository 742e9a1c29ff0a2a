#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace soronea::excel {

// A colour as the automation interface carries it: red + 256 * green + 65536 * blue.
using Rgb = std::int32_t;
constexpr Rgb rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }
constexpr Rgb kWhite = rgb(255, 255, 255);
constexpr Rgb kBlack = rgb(0, 0, 0);

// The office suite's underlines; the accounting ones run the cell's width.
enum class Underline : std::uint8_t { None, Single, Double, SingleAccounting, DoubleAccounting };

struct Font {
    std::string name = "Calibri";
    double size = 11;
    bool bold = false;
    bool italic = false;
    std::optional<Rgb> color;  // resolved from theme, tint and palette; none: automatic (black)
    bool strike = false;
    Underline underline = Underline::None;
    auto operator<=>(const Font&) const = default;
};

// The patterns of a cell fill in the order the office suite numbers them (BIFF and
// xlsx alike): 0 none, 1 solid, then the grey shades and hatchings. Gradient stands
// for a gradient fill, its first stop as the foreground and its last as the background.
enum class FillPattern : std::uint8_t {
    None, Solid, MediumGray, DarkGray, LightGray, DarkHorizontal, DarkVertical, DarkDown, DarkUp, DarkGrid,
    DarkTrellis, LightHorizontal, LightVertical, LightDown, LightUp, LightGrid, LightTrellis, Gray125, Gray0625,
    Gradient
};

// A fill as the file states it, colours resolved to what is drawn: a solid fill is its
// foreground; a pattern draws its foreground over its background.
struct Fill {
    FillPattern pattern = FillPattern::None;
    std::optional<Rgb> foreground;  // none: automatic (black for a pattern)
    std::optional<Rgb> background;  // none: automatic (white)
    auto operator<=>(const Fill&) const = default;
};

// Border line styles in the office suite's own order (BIFF's numbers, xlsx's names).
enum class BorderStyle : std::uint8_t {
    None, Thin, Medium, Dashed, Dotted, Thick, Double, Hair, MediumDashed, DashDot, MediumDashDot, DashDotDot,
    MediumDashDotDot, SlantDashDot
};

struct BorderLine {
    BorderStyle style = BorderStyle::None;
    Rgb color = kBlack;  // resolved; automatic is black. Meaningless when style is None.
    auto operator<=>(const BorderLine&) const = default;
};

// The borders a cell format states for its own edges. What is drawn between two cells
// where both state an edge is for the viewer to settle, as the office suite does.
struct Borders {
    BorderLine left, right, top, bottom;
    BorderLine diagonalUp;    // bottom left to top right
    BorderLine diagonalDown;  // top left to bottom right
    auto operator<=>(const Borders&) const = default;
};

enum class HorizontalAlignment : std::uint8_t {
    General, Left, Center, Right, Fill, Justify, CenterContinuous, Distributed
};
enum class VerticalAlignment : std::uint8_t { Top, Center, Bottom, Justify, Distributed };

// Text rotation as xlsx and BIFF8 store it: 0 to 90 degrees counterclockwise, 91 to 180
// for 1 to 90 degrees clockwise, kStackedText for letters stacked top to bottom.
constexpr std::uint8_t kStackedText = 255;

struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::General;
    VerticalAlignment vertical = VerticalAlignment::Bottom;
    bool wrap = false;
    bool shrink = false;
    std::uint8_t indent = 0;    // in steps of the office suite's indent (about three spaces)
    std::uint8_t rotation = 0;  // see kStackedText
    auto operator<=>(const Alignment&) const = default;
};

// One cell format (an xlsx <xf>, a BIFF XF, an ods cell style).
struct CellFormat {
    std::uint32_t font = 0;            // index into StyleTable::fonts
    // The one colour the background shows (a solid fill's foreground, a pattern's
    // background); none when the cell is unfilled. What painting replaces.
    std::optional<Rgb> fill;
    std::uint32_t numFmt = 0;          // number format id; codes in StyleTable::numFmtCodes
    bool isDate = false;               // numFmt is a date or time format
    Fill patternFill{};                // the fill in full, pattern and both colours
    Borders borders{};
    Alignment alignment{};
    auto operator<=>(const CellFormat&) const = default;
};

// The one colour a fill shows, for CellFormat::fill: a solid fill's foreground, a
// pattern's background (the office suite's choice when it reports a pattern's colour).
std::optional<Rgb> shownColor(const Fill& fill);

struct StyleTable {
    std::vector<Font> fonts{Font{}};                // fonts[0] is the workbook default
    std::vector<CellFormat> formats{CellFormat{}};  // formats[0] is the default cell format
    // Custom number format codes by id (built-in ids below 164 need no entry).
    std::vector<std::pair<std::uint32_t, std::string>> numFmtCodes;

    const CellFormat& format(std::uint32_t index) const {
        return index < formats.size() ? formats[index] : formats[0];
    }
    const Font& fontOf(std::uint32_t formatIndex) const {
        const auto f = format(formatIndex).font;
        return f < fonts.size() ? fonts[f] : fonts[0];
    }
    // The code of a number format id: a custom code, else the built-in one, else "General".
    std::string numFmtCode(std::uint32_t id) const;
    // Is number format `id` a date or time format? A code the file defines for the id
    // decides, whatever the id (files reuse 50-58 for number codes); else the built-in
    // ids 14-22, 27-36, 45-47 and 50-58 are dates.
    bool isDateFormat(std::uint32_t id) const;
};

// Is this format code a date or time code: a date, time, era or weekday code or AM/PM
// outside quotes, brackets and escapes, in its first section, read as the cell's text
// is shown?
bool isDateCode(const std::string& code);

}  // namespace soronea::excel
