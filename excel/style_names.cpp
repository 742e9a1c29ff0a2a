/*
 * Turns the attributes of a cell format into text tokens. Each tokenOf looks its enum value up by
 * position in a table of names, the helpers join such tokens and hex colours into one line for a
 * fill, the borders or the alignment, and formatTokens collects the lines of the attributes that
 * are set. The views tokenOf returns point at static tables, so they stay valid after the call.
 */
#include "excel/style_names.h"

#include <optional>

namespace soronea::excel {
namespace {

// The name is found by the enum's numeric value, so each table must list its names in the enum's
// order. N comes from the array itself, and a value past its end gives the first name instead of
// reading outside the table.
template <typename E, std::size_t N>
std::string_view tokenIn(E value, const std::string_view (&names)[N]) {
    const auto i = static_cast<std::size_t>(value);
    return i < N ? names[i] : names[0];
}

}  // namespace

std::string_view tokenOf(Underline u) {
    static constexpr std::string_view names[] = {"none", "single", "double", "singleAccounting", "doubleAccounting"};
    return tokenIn(u, names);
}

std::string_view tokenOf(FillPattern p) {
    static constexpr std::string_view names[] = {
        "none",         "solid",         "mediumGray",      "darkGray",      "lightGray",  "darkHorizontal",
        "darkVertical", "darkDown",      "darkUp",          "darkGrid",      "darkTrellis", "lightHorizontal",
        "lightVertical", "lightDown",    "lightUp",         "lightGrid",     "lightTrellis", "gray125",
        "gray0625",     "gradient"};
    return tokenIn(p, names);
}

std::string_view tokenOf(BorderStyle s) {
    static constexpr std::string_view names[] = {
        "none",   "thin",         "medium",  "dashed",        "dotted",     "thick",            "double",
        "hair",   "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"};
    return tokenIn(s, names);
}

std::string_view tokenOf(HorizontalAlignment h) {
    static constexpr std::string_view names[] = {"general", "left",    "center",           "right",
                                                 "fill",    "justify", "centerContinuous", "distributed"};
    return tokenIn(h, names);
}

std::string_view tokenOf(VerticalAlignment v) {
    static constexpr std::string_view names[] = {"top", "center", "bottom", "justify", "distributed"};
    return tokenIn(v, names);
}

// Red sits in the lowest byte, so the bytes are taken from low to high to write red first:
// rgb(255, 128, 0) is 33023, or 0x80FF, and gives "#FF8000". Bits above the third byte are
// dropped.
std::string hexColor(Rgb color) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const unsigned v = static_cast<unsigned>(color);
    const unsigned parts[3] = {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF};
    std::string out = "#";
    for (unsigned p : parts) {
        out += digits[p >> 4];
        out += digits[p & 15];
    }
    return out;
}

}  // namespace soronea::excel

namespace soronea::excel {
namespace {

std::string colorOrAuto(const std::optional<Rgb>& c) { return c ? hexColor(*c) : std::string("auto"); }

std::string fillTokens(const Fill& f) {
    std::string out(tokenOf(f.pattern));
    if (f.pattern == FillPattern::None) return out;
    out += ' ' + colorOrAuto(f.foreground);
    // A solid fill draws no background, so only the other patterns write one: a Gray125 fill
    // without colours gives "gray125 auto auto".
    if (f.pattern != FillPattern::Solid) out += ' ' + colorOrAuto(f.background);
    return out;
}

std::string borderTokens(const Borders& b) {
    const std::pair<std::string_view, const BorderLine*> edges[] = {{"left", &b.left},     {"right", &b.right},
                                                                    {"top", &b.top},       {"bottom", &b.bottom},
                                                                    {"diagonalUp", &b.diagonalUp},
                                                                    {"diagonalDown", &b.diagonalDown}};
    std::string out;
    for (const auto& [name, line] : edges) {
        if (line->style == BorderStyle::None) continue;
        if (!out.empty()) out += ' ';
        out.append(name).append("=").append(tokenOf(line->style)).append(" ").append(hexColor(line->color));
    }
    return out;
}

std::string alignmentTokens(const Alignment& a) {
    std::string out(tokenOf(a.horizontal));
    out.append(" ").append(tokenOf(a.vertical));
    if (a.wrap) out += " wrap";
    if (a.shrink) out += " shrink";
    // to_string takes the small integer as an int and writes its digits; appended directly it
    // would go in as a single character.
    if (a.indent) out += " indent=" + std::to_string(a.indent);
    if (a.rotation) out += " rotation=" + std::to_string(a.rotation);
    return out;
}

}  // namespace

// The font's name, size and bold are not reported here. An index past the table reads as format 0,
// and a number format id that nothing defines reads as "General" and is left out.
std::vector<std::pair<std::string_view, std::string>> formatTokens(const StyleTable& styles, std::uint32_t index) {
    std::vector<std::pair<std::string_view, std::string>> out;
    const CellFormat& f = styles.format(index);
    const Font& font = styles.fontOf(index);
    // An explicit black counts as the automatic colour, so either one leaves the attribute out.
    if (font.color && *font.color != kBlack) out.emplace_back("font_color", hexColor(*font.color));
    if (font.italic) out.emplace_back("italic", "true");
    if (font.underline != Underline::None) out.emplace_back("underline", std::string(tokenOf(font.underline)));
    if (font.strike) out.emplace_back("strike", "true");
    if (f.patternFill.pattern != FillPattern::None) out.emplace_back("fill", fillTokens(f.patternFill));
    if (f.borders != Borders{}) out.emplace_back("border", borderTokens(f.borders));
    if (f.alignment != Alignment{}) out.emplace_back("alignment", alignmentTokens(f.alignment));
    // a file may give "General" an id of its own
    if (f.numFmt != 0)
        if (std::string code = styles.numFmtCode(f.numFmt); code != "General") out.emplace_back("number_format", std::move(code));
    return out;
}

}  // namespace soronea::excel
