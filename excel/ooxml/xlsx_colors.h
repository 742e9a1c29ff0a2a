#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "excel/style.h"

namespace soronea::excel::xlsx {

// A colour as a style part writes it, resolved once the palette and theme are known.
struct ColorRef {
    enum class Kind { None, Argb, Indexed, Theme, Auto } kind = Kind::None;
    std::uint32_t value = 0;  // ARGB, palette index or theme index
    double tint = 0;
};

class ColorResolver {
public:
    ColorResolver();
    // Theme colours in clrScheme order: dk1, lt1, dk2, lt2, accent1..6, hlink, folHlink.
    void setTheme(const std::vector<Rgb>& scheme);
    // A custom palette (<indexedColors>) replaces the first entries of the built-in one.
    void setPalette(const std::vector<Rgb>& palette);
    // `automatic` stands for what the context means by it (black text, white background).
    std::optional<Rgb> resolve(const ColorRef& c, Rgb automatic) const;

private:
    std::vector<Rgb> palette_;
    std::array<Rgb, 12> theme_;
};

// "FFRRGGBB" or "RRGGBB" as a style part writes it; nullopt when malformed.
std::optional<Rgb> rgbFromArgbText(const std::string& text);
Rgb applyTint(Rgb color, double tint);

}  // namespace soronea::excel::xlsx
