/*
 * Turns the style and place of a cell into fixed strings that can be compared, and splits the
 * multi-part strings up again. bordersText and alignmentText append their pieces through addPart,
 * which joins them with the same kPartSeparator that textParts later searches for, so writer and
 * reader must change together. Colours, lines and flags go through shared helpers, so a colour
 * reads alike in a fill and in a border. format_words.cpp looks these tokens up by exact spelling:
 * a token renamed here without its table there is shown raw. No state is kept between calls.
 */
#include "engine/format_texts.h"

#include <cstdio>

#include "excel/cell_reference.h"

namespace soronea::engine {
namespace {

using excel::BorderStyle;
using excel::FillPattern;

// No token, number or colour written into the multi-part texts contains this sequence, which is
// why textParts can cut at it without any escaping.
constexpr std::string_view kPartSeparator = "; ";

// The switch has no default, so a compiler can warn about an enumerator left out; a value outside
// the enum drops to the return below it.
std::string_view patternText(FillPattern p) {
    switch (p) {
    case FillPattern::None: return "none";
    case FillPattern::Solid: return "solid";
    case FillPattern::MediumGray: return "medium_gray";
    case FillPattern::DarkGray: return "dark_gray";
    case FillPattern::LightGray: return "light_gray";
    case FillPattern::DarkHorizontal: return "dark_horizontal";
    case FillPattern::DarkVertical: return "dark_vertical";
    case FillPattern::DarkDown: return "dark_down";
    case FillPattern::DarkUp: return "dark_up";
    case FillPattern::DarkGrid: return "dark_grid";
    case FillPattern::DarkTrellis: return "dark_trellis";
    case FillPattern::LightHorizontal: return "light_horizontal";
    case FillPattern::LightVertical: return "light_vertical";
    case FillPattern::LightDown: return "light_down";
    case FillPattern::LightUp: return "light_up";
    case FillPattern::LightGrid: return "light_grid";
    case FillPattern::LightTrellis: return "light_trellis";
    case FillPattern::Gray125: return "gray125";
    case FillPattern::Gray0625: return "gray0625";
    case FillPattern::Gradient: return "gradient";
    }
    return "none";
}

// An undrawn line leaves out its colour, so two edges without a line give equal texts even if
// different colours are stored with them.
std::string lineText(const excel::BorderLine& line) {
    if (line.style == BorderStyle::None) return "none";
    return borderStyleText(line.style) + " " + colorText(line.color);
}

std::string_view horizontalText(excel::HorizontalAlignment h) {
    using H = excel::HorizontalAlignment;
    switch (h) {
    case H::General: return "general";
    case H::Left: return "left";
    case H::Center: return "center";
    case H::Right: return "right";
    case H::Fill: return "fill";
    case H::Justify: return "justify";
    case H::CenterContinuous: return "center_continuous";
    case H::Distributed: return "distributed";
    }
    return "general";
}

std::string_view verticalText(excel::VerticalAlignment v) {
    using V = excel::VerticalAlignment;
    switch (v) {
    case V::Top: return "top";
    case V::Center: return "center";
    case V::Bottom: return "bottom";
    case V::Justify: return "justify";
    case V::Distributed: return "distributed";
    }
    return "bottom";
}

// The separator goes in front of a part when `out` already holds something, so a caller starts
// from an empty string and the finished text has no separator at its end.
void addPart(std::string& out, std::string_view name, std::string_view value) {
    if (!out.empty()) out += kPartSeparator;
    out += name;
    out += ':';
    out += value;
}

std::string comment(const std::string& author, const std::string& text) {
    return author.empty() ? text : author + ": " + text;
}

}  // namespace

// Red sits in the lowest byte and blue in the third, so the bytes are written in reverse of a
// plain hex print: the value 0x0000FF gives "#FF0000". Bits above the third byte are masked away.
std::string colorText(std::optional<excel::Rgb> color) {
    if (!color) return "auto";
    // Exactly '#', six digits and the terminating zero.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", unsigned(*color & 0xFF), unsigned((*color >> 8) & 0xFF),
                  unsigned((*color >> 16) & 0xFF));
    return buf;
}

std::string flagText(bool on) { return on ? "true" : "false"; }

std::string underlineText(excel::Underline u) {
    using U = excel::Underline;
    switch (u) {
    case U::None: return "none";
    case U::Single: return "single";
    case U::Double: return "double";
    case U::SingleAccounting: return "single_accounting";
    case U::DoubleAccounting: return "double_accounting";
    }
    return "none";
}

std::string fillText(const excel::Fill& fill) {
    switch (fill.pattern) {
    case FillPattern::None: return "none";
    // A solid fill shows one colour, so the background is left out and does not make two solid
    // fills differ. A missing foreground counts as black here, whereas the patterns below write it
    // as "auto".
    case FillPattern::Solid: return "solid " + colorText(fill.foreground.value_or(excel::kBlack));
    default:
        return std::string(patternText(fill.pattern)) + " " + colorText(fill.foreground) + " " +
               colorText(fill.background);
    }
}

std::string borderStyleText(BorderStyle s) {
    switch (s) {
    case BorderStyle::None: return "none";
    case BorderStyle::Thin: return "thin";
    case BorderStyle::Medium: return "medium";
    case BorderStyle::Dashed: return "dashed";
    case BorderStyle::Dotted: return "dotted";
    case BorderStyle::Thick: return "thick";
    case BorderStyle::Double: return "double";
    case BorderStyle::Hair: return "hair";
    case BorderStyle::MediumDashed: return "medium_dashed";
    case BorderStyle::DashDot: return "dash_dot";
    case BorderStyle::MediumDashDot: return "medium_dash_dot";
    case BorderStyle::DashDotDot: return "dash_dot_dot";
    case BorderStyle::MediumDashDotDot: return "medium_dash_dot_dot";
    case BorderStyle::SlantDashDot: return "slant_dash_dot";
    }
    return "none";
}

std::string bordersText(const excel::Borders& b) {
    std::string out;
    addPart(out, "top", lineText(b.top));
    addPart(out, "bottom", lineText(b.bottom));
    addPart(out, "left", lineText(b.left));
    addPart(out, "right", lineText(b.right));
    // The four edges are written even when undrawn, but a diagonal only when it has a line. A
    // reader that compares two of these texts must therefore expect a part that one of them lacks,
    // as shownParts in format_words.cpp does.
    if (b.diagonalUp.style != BorderStyle::None) addPart(out, "diagonal_up", lineText(b.diagonalUp));
    if (b.diagonalDown.style != BorderStyle::None) addPart(out, "diagonal_down", lineText(b.diagonalDown));
    return out;
}

std::string alignmentText(const excel::Alignment& a) {
    std::string out;
    addPart(out, "horizontal", horizontalText(a.horizontal));
    addPart(out, "vertical", verticalText(a.vertical));
    addPart(out, "wrap", flagText(a.wrap));
    addPart(out, "indent", std::to_string(a.indent));
    // kStackedText is a marker stored in the rotation field and not an angle, so it has to be
    // caught before the number is printed.
    addPart(out, "rotation", a.rotation == excel::kStackedText ? "stacked" : std::to_string(a.rotation));
    addPart(out, "shrink", flagText(a.shrink));
    return out;
}

std::string noteText(const excel::Note* note) {
    if (!note) return {};
    std::string out = comment(note->author, note->text);
    for (const excel::Note::Reply& r : note->replies) {
        out += '\n';
        out += comment(r.author, r.text);
    }
    return out;
}

// Scans the areas in order and takes the first that contains the cell, both corners included. The
// cost grows with the number of merged areas on each call.
std::string mergeText(const excel::Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    for (const excel::Sheet::MergedArea& m : sheet.merged)
        if (row >= m.firstRow && row <= m.lastRow && col >= m.firstCol && col <= m.lastCol)
            return excel::cellReference(m.firstRow, m.firstCol) + ":" + excel::cellReference(m.lastRow, m.lastCol);
    return "none";
}

std::string hiddenText(bool rowHidden, bool colHidden) {
    if (rowHidden && colHidden) return "row,column";
    if (rowHidden) return "row";
    if (colHidden) return "column";
    return "none";
}

// The returned views point into `text`, so the string behind it must outlive them. "top:none;
// left:thin auto" gives ("top", "none") and ("left", "thin auto"); an empty text still gives one
// pair, with both halves empty.
std::vector<std::pair<std::string_view, std::string_view>> textParts(std::string_view text) {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    while (true) {
        const std::size_t end = text.find(kPartSeparator);
        const std::string_view part = text.substr(0, end);
        // Only the first colon of a part divides it, so a further colon stays in the value.
        const std::size_t colon = part.find(':');
        if (colon == std::string_view::npos)
            out.emplace_back(std::string_view(), part);
        else
            out.emplace_back(part.substr(0, colon), part.substr(colon + 1));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + kPartSeparator.size());
    }
    return out;
}

}  // namespace soronea::engine
