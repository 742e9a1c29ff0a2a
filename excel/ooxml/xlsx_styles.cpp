#include "excel/ooxml/xlsx_styles.h"

#include <optional>

#include "excel/ooxml/xlsx_colors.h"
#include "excel/ooxml/xlsx_text.h"
#include "excel/xml/xml_reader.h"

namespace soronea::excel::xlsx {
namespace {

using Event = xml::XmlReader::Event;

ColorRef colorRef(const xml::XmlReader& r) {
    ColorRef c;
    if (const auto tint = parseNumber(r.raw("tint"))) c.tint = *tint;
    if (r.has("rgb")) {
        if (const auto v = rgbFromArgbText(r.attr("rgb"))) {
            c.kind = ColorRef::Kind::Argb;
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

}  // namespace

std::vector<Rgb> readThemeColors(const std::string& xml, const std::string& path, const std::string& part) {
    static constexpr std::string_view names[12] = {"dk1",     "lt1",     "dk2",     "lt2",   "accent1", "accent2",
                                                   "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};
    std::vector<Rgb> out(12, -1);
    bool any = false;
    xml::XmlReader r(xml, path, part);
    bool inScheme = false;
    int slot = -1;
    for (auto e = r.next(); e != Event::Eof; e = r.next()) {
        if (e == Event::Start) {
            const auto n = r.name();
            if (n == "clrScheme") {
                if (any) {
                    r.skipElement();
                    continue;
                }
                inScheme = true;
            } else if (inScheme && slot < 0) {
                for (int i = 0; i < 12; ++i)
                    if (n == names[i]) slot = i;
            } else if (inScheme && slot >= 0 && (n == "srgbClr" || n == "sysClr")) {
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
            if (n != "numFmts" && n != "fonts" && n != "fills" && n != "cellXfs" && n != "colors") {
                r.skipElement();
                section = {};
            }
            continue;
        }
        if (section == "numFmts" && depth == 3 && n == "numFmt") {
            if (const auto id = parseIndex(r.raw("numFmtId"))) numFmts.emplace_back(*id, r.attr("formatCode"));
        } else if (section == "fonts") {
            if (depth == 3 && n == "font") {
                fonts.emplace_back();
            } else if (depth == 4 && !fonts.empty()) {
                RawFont& f = fonts.back();
                if (n == "b") f.bold = flagOn(r);
                else if (n == "i") f.italic = flagOn(r);
                else if (n == "sz") f.size = parseNumber(r.raw("val"));
                else if (n == "name" || n == "rFont") f.name = r.attr("val");
                else if (n == "color") f.color = colorRef(r);
            }
        } else if (section == "fills") {
            if (depth == 3 && n == "fill") {
                fills.emplace_back();
            } else if (depth == 4 && !fills.empty()) {
                if (n == "patternFill") fills.back().pattern = r.has("patternType") ? r.attr("patternType") : "none";
            } else if (depth == 5 && !fills.empty() && !fills.back().pattern.empty()) {
                if (n == "fgColor") fills.back().fg = colorRef(r);
                else if (n == "bgColor") fills.back().bg = colorRef(r);
            }
        } else if (section == "cellXfs" && depth == 3 && n == "xf") {
            RawXf x;
            x.numFmt = parseIndex(r.raw("numFmtId")).value_or(0);
            x.font = parseIndex(r.raw("fontId")).value_or(0);
            x.fill = parseIndex(r.raw("fillId")).value_or(0);
            xfs.push_back(x);
        } else if (section == "colors" && depth == 4 && n == "rgbColor") {
            palette.push_back(rgbFromArgbText(r.attr("rgb")).value_or(0));
        }
    }
    buildStyles(std::move(raw), themeColors, styles);
}

void buildStyles(RawStyles raw, const std::vector<Rgb>& themeColors, StyleTable& styles) {
    auto& fonts = raw.fonts;
    auto& fills = raw.fills;
    auto& xfs = raw.xfs;
    auto& palette = raw.palette;
    auto& numFmts = raw.numFmts;
    ColorResolver colors;
    if (!themeColors.empty()) colors.setTheme(themeColors);
    colors.setPalette(palette);

    styles.numFmtCodes = std::move(numFmts);
    if (!fonts.empty()) {
        styles.fonts.clear();
        const Font defaults;
        for (std::size_t i = 0; i < fonts.size(); ++i) {
            const RawFont& rf = fonts[i];
            Font f;
            // A font that leaves out its name or size takes the workbook default's.
            const Font& base = i == 0 ? defaults : styles.fonts[0];
            f.name = rf.name && !rf.name->empty() ? *rf.name : base.name;
            f.size = rf.size && *rf.size > 0 ? *rf.size : base.size;
            f.bold = rf.bold;
            f.italic = rf.italic;
            f.color = colors.resolve(rf.color, rgb(0, 0, 0));
            styles.fonts.push_back(std::move(f));
        }
    }
    auto fillColor = [&](std::uint32_t index) -> std::optional<Rgb> {
        if (index >= fills.size()) return std::nullopt;
        const RawFill& f = fills[index];
        if (f.pattern.empty() || f.pattern == "none") return std::nullopt;
        // A solid fill shows its foreground; a pattern is reported by its background.
        if (f.pattern == "solid") return colors.resolve(f.fg, rgb(0, 0, 0)).value_or(rgb(0, 0, 0));
        return colors.resolve(f.bg, kWhite).value_or(kWhite);
    };
    if (!xfs.empty()) {
        styles.formats.clear();
        for (const RawXf& x : xfs) {
            CellFormat cf;
            cf.font = x.font < styles.fonts.size() ? x.font : 0;
            cf.fill = fillColor(x.fill);
            cf.numFmt = x.numFmt;
            cf.isDate = styles.isDateFormat(x.numFmt);
            styles.formats.push_back(cf);
        }
    }
}

}  // namespace soronea::excel::xlsx
