#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace soronea::excel {

struct Font {
    std::string name = "Calibri";
    double size = 11;
    bool bold = false;
    bool italic = false;
    std::optional<std::int32_t> color;  // RGB as red + 256 * green + 65536 * blue
    bool operator==(const Font&) const = default;
};

// A colour as the automation interface carries it: red + 256 * green + 65536 * blue.
using Rgb = std::int32_t;
constexpr Rgb rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }
constexpr Rgb kWhite = rgb(255, 255, 255);

// One cell format (an xlsx <xf>, a BIFF XF, an ods cell style).
struct CellFormat {
    std::uint32_t font = 0;            // index into StyleTable::fonts
    std::optional<Rgb> fill;           // solid background; none when the cell is unfilled
    std::uint32_t numFmt = 0;          // number format id; codes in StyleTable::numFmtCodes
    bool isDate = false;               // numFmt is a date or time format
};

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
