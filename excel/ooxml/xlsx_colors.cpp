/*
 * Turns the colour references of style parts into final colours. A ColorResolver starts from
 * built-in palette and theme tables, setPalette and setTheme overwrite their entries, and resolve
 * looks a reference up and passes it through applyTint if it has a tint. Replacements must be set
 * before resolve is called, since it reads the tables at that moment.
 */
#include "excel/ooxml/xlsx_colors.h"

#include <algorithm>
#include <cmath>

#include "excel/hex_digit.h"

namespace soronea::excel::xlsx {
namespace {

// Entries 8 to 15 repeat 0 to 7; both must stay, or the later indices would shift.
constexpr std::uint32_t kDefaultPalette[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

// The Office theme, for packages that carry none.
constexpr std::uint32_t kDefaultTheme[12] = {0x000000, 0xFFFFFF, 0x1F497D, 0xEEECE1, 0x4F81BD, 0xC0504D,
                                             0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};

// Red is in the high byte of the input but in the low byte of an Rgb, as applyTint reads it.
// 0x1F497D gives red 0x1F, green 0x49 and blue 0x7D.
Rgb fromRrggbb(std::uint32_t v) { return rgb(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)); }

}  // namespace

// Fills both tables completely, as the setters only overwrite entries and never add any.
ColorResolver::ColorResolver() {
    for (auto v : kDefaultPalette) palette_.push_back(fromRrggbb(v));
    for (std::size_t i = 0; i < 12; ++i) theme_[i] = fromRrggbb(kDefaultTheme[i]);
}

void ColorResolver::setTheme(const std::vector<Rgb>& scheme) {
    for (std::size_t i = 0; i < scheme.size() && i < theme_.size(); ++i) theme_[i] = scheme[i];
}

void ColorResolver::setPalette(const std::vector<Rgb>& palette) {
    for (std::size_t i = 0; i < palette.size() && i < palette_.size(); ++i) palette_[i] = palette[i];
}

std::optional<Rgb> ColorResolver::resolve(const ColorRef& c, Rgb automatic) const {
    Rgb base;
    switch (c.kind) {
    case ColorRef::Kind::None: return std::nullopt;
    // Returned without the tint, whereas an index beyond the palette takes the automatic colour as
    // its base and is tinted.
    case ColorRef::Kind::Auto: return automatic;
    case ColorRef::Kind::Argb: base = fromRrggbb(c.value & 0xFFFFFF); break;
    case ColorRef::Kind::Indexed:
        if (c.value < palette_.size()) base = palette_[c.value];
        else if (c.value == 64) base = rgb(0, 0, 0);
        else base = automatic;  // 65 and beyond: the system background and friends
        break;
    case ColorRef::Kind::Theme: {
        // Theme indices put the light colours first: 0 lt1, 1 dk1, 2 lt2, 3 dk2.
        static constexpr std::size_t order[12] = {1, 0, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11};
        if (c.value >= 12) return automatic;
        // Index 3 reads slot 2, dk2, which is 0x1F497D in the default theme.
        base = theme_[order[c.value]];
        break;
    }
    default: return std::nullopt;
    }
    return c.tint != 0 ? applyTint(base, c.tint) : base;
}

std::optional<Rgb> rgbFromArgbText(const std::string& text) {
    if (text.size() != 8 && text.size() != 6) return std::nullopt;
    std::uint32_t v = 0;
    for (char ch : text) {
        const int d = hexDigit(ch);
        if (d < 0) return std::nullopt;
        // Eight digits fill the 32 bits exactly, so nothing overflows; the leading alpha pair is
        // masked off below.
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return fromRrggbb(v & 0xFFFFFF);
}

// Works in HSL, so that hue and saturation stay and only the lightness moves. Black with a tint of
// 0.5 goes from lightness 0 to 0.5, and each channel rounds to 128.
Rgb applyTint(Rgb color, double tint) {
    const double r = (color & 0xFF) / 255.0, g = ((color >> 8) & 0xFF) / 255.0, b = ((color >> 16) & 0xFF) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double h = 0, s = 0, l = (mx + mn) / 2;
    if (mx != mn) {
        const double d = mx - mn;
        // Neither divisor can be zero, because mx and mn differ: the first needs both at 1, the
        // second both at 0.
        s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g) h = (b - r) / d + 2;
        else h = (r - g) / d + 4;
        h /= 6;
    }
    // A negative tint scales towards black, a positive one covers that share of the way to white:
    // 0.8 at -0.25 gives 0.6, and 0.5 at 0.4 gives 0.7.
    l = tint < 0 ? l * (1 + tint) : l * (1 - tint) + tint;
    l = std::clamp(l, 0.0, 1.0);
    auto hue = [](double p, double q, double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    double rr = l, gg = l, bb = l;
    if (s != 0) {
        // q and p are the highest and lowest channel values, equally far from l; hue picks a point
        // between them for each channel.
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        rr = hue(p, q, h + 1.0 / 3);
        gg = hue(p, q, h);
        bb = hue(p, q, h - 1.0 / 3);
    }
    auto to8 = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return rgb(to8(rr), to8(gg), to8(bb));
}

}  // namespace soronea::excel::xlsx
