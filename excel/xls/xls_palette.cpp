/*
 * Resolves the colour indexes, pattern numbers and line styles of BIFF records into the model's
 * colours, fills and borders. A Palette starts from the default table, and load overwrites its
 * entries from the front. Load it before calling biffFill or biffLine, since they hand back
 * resolved colours that a later load does not change.
 */
#include "excel/xls/xls_palette.h"

#include "excel/xls/biff_records.h"

namespace soronea::excel::xls {
namespace {

constexpr Rgb hex(std::uint32_t rrggbb) { return rgb(int(rrggbb >> 16), int((rrggbb >> 8) & 0xFF), int(rrggbb & 0xFF)); }

// The office suite's palette as it stands before a PALETTE record changes it.
constexpr std::uint32_t kDefault[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  // 8-15
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  // 16-23
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  // 24-31
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  // 32-39
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,  // 40-47
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  // 48-55
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,  // 56-63
};

constexpr std::uint32_t kFixed[8] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};

}  // namespace

Palette::Palette() {
    for (std::size_t i = 0; i < custom_.size(); ++i) custom_[i] = hex(kDefault[i]);
}

void Palette::load(std::span<const unsigned char> r) {
    if (r.size() < 2) return;
    const std::size_t count = u16(r.data());
    // The loop ends at the stated count, the 56 slots or the bytes present, whichever comes first;
    // slots not reached keep their colours. Only three bytes of an entry are needed, so a 9-byte
    // record with a count of 2 loads both.
    for (std::size_t i = 0; i < count && i < custom_.size() && 2 + 4 * i + 3 <= r.size(); ++i) {
        const unsigned char* p = r.data() + 2 + 4 * i;
        custom_[i] = rgb(p[0], p[1], p[2]);
    }
}

std::optional<Rgb> Palette::color(std::uint32_t index) const {
    if (index < 8) return hex(kFixed[index]);
    // The palette's first slot is index 8, so index 10 reads custom_[2], red by default.
    if (index < 64) return custom_[index - 8];
    if (index == 64) return rgb(0, 0, 0);        // window text
    if (index == 65) return rgb(255, 255, 255);  // window background
    return std::nullopt;
}

Fill biffFill(std::uint32_t pattern, std::uint32_t fore, std::uint32_t back, const Palette& palette) {
    Fill f;
    // Zero or a number past the last known pattern leaves a default Fill without looking up
    // colours, and keeps the cast below within the enum.
    if (pattern == 0 || pattern > static_cast<std::uint32_t>(FillPattern::Gray0625)) return f;
    f.pattern = static_cast<FillPattern>(pattern);
    // 64 and past: the window's text colour for the pattern, its background behind it
    f.foreground = palette.color(fore).value_or(kBlack);
    f.background = palette.color(back).value_or(kWhite);
    return f;
}

BorderLine biffLine(std::uint32_t style, std::uint32_t color, const Palette& palette) {
    BorderLine line;
    if (style == 0 || style > static_cast<std::uint32_t>(BorderStyle::SlantDashDot)) return line;
    line.style = static_cast<BorderStyle>(style);
    // An index of 66 or more resolves to no colour, and the line is then black.
    line.color = palette.color(color).value_or(kBlack);
    return line;
}

}  // namespace soronea::excel::xls
