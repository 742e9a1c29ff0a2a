/*
 * Turns the XML of a theme part and of a styles part into a StyleTable. readThemeColors() goes
 * first, since readStyles() takes its list. readStyles() streams the XML into RawStyles, with the
 * colours still as references, and hands that to buildStyles(), which resolves them and copies
 * each xf's fill, borders and alignment into a cell format. Fonts, fills, borders and xfs are
 * referred to by position, so their lists keep the order of the XML and a record with nothing
 * usable in it still takes its place. Names not known and indexes that do not parse fall back to
 * defaults.
 */
#include "excel/ooxml/xlsx_styles.h"

#include <algorithm>
#include <optional>

#include "excel/ooxml/xlsx_colors.h"
#include "excel/ooxml/xlsx_text.h"
#include "excel/sheet_builder.h"
#include "excel/xml/xml_reader.h"

namespace soronea::excel::xlsx {
namespace {

using Event = xml::XmlReader::Event;

// The attributes are tried in a fixed order: rgb, theme, indexed, auto. The first one present
// decides, even when its value does not parse: the reference then keeps its default kind and the
// later attributes are not tried. The tint is read apart from that choice.
ColorRef colorRef(const xml::XmlReader& r) {
    ColorRef c;
    if (const auto tint = parseNumber(r.raw("tint"))) c.tint = *tint;
    if (r.has("rgb")) {
        if (const auto v = rgbFromArgbText(r.attr("rgb"))) {
            c.kind = ColorRef::Kind::Argb;
            // Swaps the lowest byte with the third: 0x996633 gives 0x330000 | 0x6600 | 0x99 =
            // 0x336699. Bits above the third byte are dropped.
            const Rgb x = *v;  // back to RRGGBB for the resolver
            c.value = static_cast<std::uint32_t>(((x & 0xFF) << 16) | (x & 0xFF00) | ((x >> 16) & 0xFF));
        }
    } else if (r.has("theme")) {
        if (const auto v = parseIndex(r.raw("theme"))) {
            c.kind = ColorRef::Kind::Theme;
            c.value = *v;
        }
    } else if (r.has("indexed")) {
        if (const auto v = parseIndex(r.raw("indexed"))) {
            c.kind = ColorRef::Kind::Indexed;
            c.value = *v;
        }
    } else if (xmlTrue(r.raw("auto"))) {
        c.kind = ColorRef::Kind::Auto;
    }
    return c;
}

// <b/>, <b val="1"/> and <b val="true"/> are on; <b val="0"/> is off.
bool flagOn(const xml::XmlReader& r) { return !r.has("val") || xmlTrue(r.raw("val")); }

// The edge a child of <border> states; nullptr for one that is none of them.
RawBorderLine* borderEdge(RawBorder& b, std::string_view n) {
    // The pointer leads into the border record itself, so it holds only as long as the list that
    // owns the record does not grow.
    if (n == "left" || n == "start") return &b.left;
    if (n == "right" || n == "end") return &b.right;
    if (n == "top") return &b.top;
    if (n == "bottom") return &b.bottom;
    if (n == "diagonal") return &b.diagonal;
    return nullptr;
}

Alignment readAlignment(const xml::XmlReader& r) {
    Alignment a;
    a.horizontal = horizontalNamed(r.raw("horizontal"));
    a.vertical = verticalNamed(r.raw("vertical"));
    a.wrap = xmlTrue(r.raw("wrapText"));
    a.shrink = xmlTrue(r.raw("shrinkToFit"));
    // Capped before the cast, since the field has one byte: 300 becomes 250, where a bare cast
    // would wrap it to 44.
    if (const auto i = parseIndex(r.raw("indent"))) a.indent = static_cast<std::uint8_t>(std::min<std::uint32_t>(*i, 250));
    // A fraction is cut off, so 45.7 is tried as 45; rotationOf() then decides whether the value
    // is in range.
    if (const auto t = parseNumber(r.raw("textRotation"))) a.rotation = rotationOf(static_cast<std::int64_t>(*t));
    return a;
}

// The position in the table is the enumerator's value, so each table must list its names in the
// order of its enum. A name put in the middle of one but not the other shifts all that follow.
template <typename E, std::size_t N>
E named(std::string_view name, const std::string_view (&names)[N], E otherwise) {
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<E>(i);
    return otherwise;
}

}  // namespace

// "solid" is at position 1 and so gives the enumerator of value 1. Gradient has no name here:
// readStyles() sets it on meeting a gradientFill element.
FillPattern fillPatternNamed(std::string_view name) {
    static constexpr std::string_view names[] = {
        "none",         "solid",         "mediumGray",      "darkGray",      "lightGray",
        "darkHorizontal", "darkVertical", "darkDown",       "darkUp",        "darkGrid",
        "darkTrellis",  "lightHorizontal", "lightVertical", "lightDown",     "lightUp",
        "lightGrid",    "lightTrellis",  "gray125",         "gray0625"};
    return named(name, names, FillPattern::None);
}

BorderStyle borderStyleNamed(std::string_view name) {
    static constexpr std::string_view names[] = {
        "none",   "thin",         "medium",        "dashed",     "dotted",           "thick",       "double",
        "hair",   "mediumDashed", "dashDot",       "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"};
    return named(name, names, BorderStyle::None);
}

HorizontalAlignment horizontalNamed(std::string_view name) {
    static constexpr std::string_view names[] = {"general", "left",    "center",          "right",
                                                 "fill",    "justify", "centerContinuous", "distributed"};
    return named(name, names, HorizontalAlignment::General);
}

// The fallback is Bottom, at position 2, and not the first name, so an alignment that states no
// vertical value sits at the bottom.
VerticalAlignment verticalNamed(std::string_view name) {
    static constexpr std::string_view names[] = {"top", "center", "bottom", "justify", "distributed"};
    return named(name, names, VerticalAlignment::Bottom);
}

Underline underlineNamed(std::string_view name) {
    static constexpr std::string_view names[] = {"none", "single", "double", "singleAccounting", "doubleAccounting"};
    return named(name, names, Underline::None);
}

// Both accepted forms fit the one-byte result; -45 and 181 give 0, which is unrotated text.
std::uint8_t rotationOf(std::int64_t value) {
    if (value == kStackedText || (value >= 0 && value <= 180)) return static_cast<std::uint8_t>(value);
    return 0;
}

std::vector<Rgb> readThemeColors(const std::string& xml, const std::string& path, const std::string& part) {
    static constexpr std::string_view names[12] = {"dk1",     "lt1",     "dk2",     "lt2",   "accent1", "accent2",
                                                   "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};
    // -1 marks a slot that got no colour. A scheme that sets only some slots is still returned
    // with all 12, so callers can index it by position.
    std::vector<Rgb> out(12, -1);
    bool any = false;
    xml::XmlReader r(xml, path, part);
    bool inScheme = false;
    int slot = -1;
    for (auto e = r.next(); e != Event::Eof; e = r.next()) {
        if (e == Event::Start) {
            const auto n = r.name();
            if (n == "clrScheme") {
                // Only the first scheme that gave a colour counts. One that gave none leaves `any`
                // false, so the next is still read.
                if (any) {
                    r.skipElement();
                    continue;
                }
                inScheme = true;
            } else if (inScheme && slot < 0) {
                // The slot stays open until its own end tag, and the colour inside goes to it:
                // srgbClr within accent1 finds slot 4 and writes out[4]. While it is open no other
                // slot name is matched.
                for (int i = 0; i < 12; ++i)
                    if (n == names[i]) slot = i;
            } else if (inScheme && slot >= 0 && (n == "srgbClr" || n == "sysClr")) {
                // A sysClr names a system colour in val; the RGB value last used for it is in
                // lastClr.
                const auto v = rgbFromArgbText(r.attr(n == "srgbClr" ? "val" : "lastClr"));
                if (v) {
                    out[static_cast<std::size_t>(slot)] = *v;
                    any = true;
                }
            }
        } else if (e == Event::End) {
            const auto n = r.name();
            if (n == "clrScheme") inScheme = false;
            else if (slot >= 0 && n == names[slot]) slot = -1;
        }
    }
    if (!any) return {};
    return out;
}

void readStyles(const std::string& xml, const std::string& path, const std::string& part,
                const std::vector<Rgb>& themeColors, StyleTable& styles) {
    RawStyles raw;
    auto& fonts = raw.fonts;
    auto& fills = raw.fills;
    auto& xfs = raw.xfs;
    auto& palette = raw.palette;
    auto& numFmts = raw.numFmts;

    xml::XmlReader r(xml, path, part);
    // The section of styleSheet being read, by the name of its element at depth 2.
    std::string_view section;
    // Counts the stops of the current fill. With three stops the first goes to fg, the second to
    // bg, and the third overwrites bg. It has to restart at each fill, or the first stop of a
    // second gradient would land in bg.
    int gradientStops = 0;
    RawBorderLine* edge = nullptr;  // the border edge whose colour may follow
    for (auto e = r.next(); e != Event::Eof; e = r.next()) {
        if (e == Event::End) {
            if (r.depth() == 1) section = {};
            continue;
        }
        if (e != Event::Start) continue;
        const auto n = r.name();
        const auto depth = r.depth();
        if (depth == 2) {
            section = n;
            // Other sections are passed over whole. The format's cellStyleXfs and dxfs hold xf and
            // font elements too, and counting those would shift the positions that cellXfs refers
            // to.
            if (n != "numFmts" && n != "fonts" && n != "fills" && n != "borders" && n != "cellXfs" && n != "colors") {
                r.skipElement();
                section = {};
            }
            continue;
        }
        if (section == "numFmts" && depth == 3 && n == "numFmt") {
            // Number formats are looked up by id, not position, so an entry without a readable id
            // can be dropped.
            if (const auto id = parseIndex(r.raw("numFmtId"))) numFmts.emplace_back(*id, r.attr("formatCode"));
        } else if (section == "fonts") {
            if (depth == 3 && n == "font") {
                requireStyleCount(fonts.size() + 1, path, part);
                // Added at the start tag, before its children are seen, so that they can fill in
                // fonts.back() and an empty font still keeps its index.
                fonts.emplace_back();
            } else if (depth == 4 && !fonts.empty()) {
                RawFont& f = fonts.back();
                if (n == "b") f.bold = flagOn(r);
                else if (n == "i") f.italic = flagOn(r);
                else if (n == "strike") f.strike = flagOn(r);
                else if (n == "u") f.underline = r.has("val") ? underlineNamed(r.raw("val")) : Underline::Single;
                else if (n == "sz") f.size = parseNumber(r.raw("val"));
                else if (n == "name" || n == "rFont") f.name = r.attr("val");
                else if (n == "color") f.color = colorRef(r);
            }
        } else if (section == "fills") {
            if (depth == 3 && n == "fill") {
                requireStyleCount(fills.size() + 1, path, part);
                fills.emplace_back();
                gradientStops = 0;
            } else if (depth == 4 && !fills.empty()) {
                // The pattern has to be set before the deeper levels are read: it decides whether
                // colours come from fgColor and bgColor at depth 5 or from the gradient stops'
                // color at depth 6.
                if (n == "patternFill") fills.back().pattern = fillPatternNamed(r.raw("patternType"));
                else if (n == "gradientFill") fills.back().pattern = FillPattern::Gradient;
            } else if (depth == 5 && !fills.empty() && fills.back().pattern != FillPattern::Gradient) {
                if (n == "fgColor") fills.back().fg = colorRef(r);
                else if (n == "bgColor") fills.back().bg = colorRef(r);
            } else if (depth == 6 && !fills.empty() && fills.back().pattern == FillPattern::Gradient && n == "color") {
                // the first stop and the last, whatever lies between
                (gradientStops++ == 0 ? fills.back().fg : fills.back().bg) = colorRef(r);
            }
        } else if (section == "borders") {
            if (depth == 3 && n == "border") {
                requireStyleCount(raw.borders.size() + 1, path, part);
                RawBorder& b = raw.borders.emplace_back();
                b.diagonalUp = xmlTrue(r.raw("diagonalUp"));
                b.diagonalDown = xmlTrue(r.raw("diagonalDown"));
                // The pointer from the border before leads into raw.borders, whose elements may
                // just have moved as it grew.
                edge = nullptr;
            } else if (depth == 4 && !raw.borders.empty()) {
                // A child that is no known edge, such as vertical, clears the pointer, so its
                // colour is not given to the edge read before it.
                edge = borderEdge(raw.borders.back(), n);
                if (edge) edge->style = borderStyleNamed(r.raw("style"));
            } else if (depth == 5 && edge && n == "color") {
                edge->color = colorRef(r);
            }
        } else if (section == "cellXfs" && depth == 3 && n == "xf") {
            requireStyleCount(xfs.size() + 1, path, part);
            RawXf x;
            // An index left out or not readable becomes 0, the first record. The xf's apply flags
            // and its xfId are not consulted: the indexes count as they stand.
            x.numFmt = parseIndex(r.raw("numFmtId")).value_or(0);
            x.font = parseIndex(r.raw("fontId")).value_or(0);
            x.fill = parseIndex(r.raw("fillId")).value_or(0);
            x.border = parseIndex(r.raw("borderId")).value_or(0);
            xfs.push_back(x);
        } else if (section == "cellXfs" && depth == 4 && n == "alignment" && !xfs.empty()) {
            xfs.back().alignment = readAlignment(r);
        } else if (section == "colors" && depth == 4 && n == "rgbColor") {
            // An unreadable colour is kept as 0 rather than left out, so the entries after it keep
            // their palette index.
            palette.push_back(rgbFromArgbText(r.attr("rgb")).value_or(0));
        }
    }
    // The references to the lists of `raw` taken above must not be used after this move.
    buildStyles(std::move(raw), themeColors, styles);
}

void buildStyles(RawStyles raw, const std::vector<Rgb>& themeColors, StyleTable& styles) {
    auto& fonts = raw.fonts;
    auto& fills = raw.fills;
    auto& xfs = raw.xfs;
    auto& palette = raw.palette;
    auto& numFmts = raw.numFmts;
    ColorResolver colors;
    // An empty list means the theme gave no colours, so the resolver keeps the state it was
    // constructed with.
    if (!themeColors.empty()) colors.setTheme(themeColors);
    colors.setPalette(palette);

    // Has to come before the cell formats, which ask this same table whether their number format
    // is a date.
    styles.numFmtCodes = std::move(numFmts);
    // When the part lists no fonts, those already in the table stay and the font indexes below are
    // checked against them.
    if (!fonts.empty()) {
        styles.fonts.clear();
        // Stands in as the base of font 0 only, which has no earlier font to fall back to.
        const Font defaults;
        for (std::size_t i = 0; i < fonts.size(); ++i) {
            const RawFont& rf = fonts[i];
            Font f;
            // A font that leaves out its name or size takes the workbook default's.
            const Font& base = i == 0 ? defaults : styles.fonts[0];
            f.name = rf.name && !rf.name->empty() ? *rf.name : base.name;
            // A size of 0 or less counts as left out: with sizes 11, none and 0, all three fonts
            // end up at 11.
            f.size = rf.size && *rf.size > 0 ? *rf.size : base.size;
            f.bold = rf.bold;
            f.italic = rf.italic;
            f.strike = rf.strike;
            f.underline = rf.underline;
            f.color = colors.resolve(rf.color, rgb(0, 0, 0));
            // `base` may refer to styles.fonts[0], which can move as the vector grows, so it must
            // not be used past this point.
            styles.fonts.push_back(std::move(f));
        }
    }
    // Resolved once per fill and border, not once per format that names them.
    std::vector<Fill> resolvedFills;
    resolvedFills.reserve(fills.size());
    for (const RawFill& f : fills) {
        Fill out;
        // The first fill is the one every unstyled cell names: the office suite keeps it
        // empty whatever a writer put there, and so draws no fill for it.
        out.pattern = resolvedFills.empty() ? FillPattern::None : f.pattern;
        if (out.pattern != FillPattern::None) {
            // automatic: the text colour over the background, as the suite draws a pattern
            out.foreground = colors.resolve(f.fg, kBlack);
            out.background = colors.resolve(f.bg, kWhite);
        }
        // Fills without a pattern are added too, since an xf names its fill by position.
        resolvedFills.push_back(out);
    }
    std::vector<Borders> resolvedBorders;
    resolvedBorders.reserve(raw.borders.size());
    for (const RawBorder& b : raw.borders) {
        const auto line = [&](const RawBorderLine& l) {
            BorderLine out;
            out.style = l.style;
            // A drawn line ends up with a colour in any case, black if nothing resolves; an edge
            // without a style keeps the default colour.
            if (l.style != BorderStyle::None) out.color = colors.resolve(l.color, kBlack).value_or(kBlack);
            return out;
        };
        Borders out;
        out.left = line(b.left);
        out.right = line(b.right);
        out.top = line(b.top);
        out.bottom = line(b.bottom);
        // The one diagonal record serves both directions: with both flags set it is copied to
        // each, with neither its style and colour are dropped.
        if (b.diagonalUp) out.diagonalUp = line(b.diagonal);
        if (b.diagonalDown) out.diagonalDown = line(b.diagonal);
        resolvedBorders.push_back(out);
    }
    if (!xfs.empty()) {
        styles.formats.clear();
        for (const RawXf& x : xfs) {
            CellFormat cf;
            // With 3 fonts, an index of 7 becomes 0, the workbook default. A fill or border index
            // past its list leaves the cell format's default instead.
            cf.font = x.font < styles.fonts.size() ? x.font : 0;
            if (x.fill < resolvedFills.size()) cf.patternFill = resolvedFills[x.fill];
            // Derived from patternFill, so it must follow the line that sets it.
            cf.fill = shownColor(cf.patternFill);
            if (x.border < resolvedBorders.size()) cf.borders = resolvedBorders[x.border];
            cf.alignment = x.alignment;
            cf.numFmt = x.numFmt;
            cf.isDate = styles.isDateFormat(x.numFmt);
            styles.formats.push_back(cf);
        }
    }
}

}  // namespace soronea::excel::xlsx
