/*
 * Builds the fonts, number formats and cell formats of a StyleTable from style elements in two
 * passes. readStyles first collects what each style sets in a RawStyle, leaving the rest unset,
 * and only then follows parents, so a style may name a parent that comes later. Each resolved
 * style then goes through add, which appends to the shared table and calls numberFormatId for its
 * number format. Default has to be added first, because it fills slot 0 and later styles take a
 * missing font name or size from there. The table must already hold one font and one format.
 */
#include "excel/xml2003/xml2003_styles.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "excel/ooxml/xlsx_colors.h"
#include "excel/ooxml/xlsx_text.h"
#include "excel/sheet_builder.h"

namespace soronea::excel::xml2003 {
namespace {

using Event = xml::XmlReader::Event;

// The match is exact and case-sensitive: "True" counts as off, as does an empty value.
bool on(std::string_view v) { return v == "1" || v == "true"; }

// What one <Style> sets itself; the rest comes from its parent.
struct RawStyle {
    std::string id, parent;
    // An empty optional means the style did not set the value, which differs from setting it to
    // false or None: only the empty one is filled from a parent.
    std::optional<std::string> fontName, numberFormat;
    std::optional<double> size;
    std::optional<bool> bold, italic, strike;
    std::optional<Underline> underline;
    // Colours stay as text until the format is built, so a colour that cannot be read still hides
    // the parent's instead of letting it through.
    std::optional<std::string> fontColor, fillColor, pattern, patternColor;
    std::optional<Borders> borders;  // a style's Borders replace its parent's whole
    std::optional<Alignment> alignment;
};

// Looks a name up in a small table by exact, case-sensitive comparison and gives `otherwise` when
// no entry matches; the table's length is deduced from the array.
template <typename E, std::size_t N>
E named(std::string_view v, const std::pair<std::string_view, E> (&names)[N], E otherwise) {
    for (const auto& [name, e] : names)
        if (v == name) return e;
    return otherwise;
}

std::optional<Rgb> colorOf(const std::string& text) {
    // One leading # is dropped, so "#FF0000" is parsed as "FF0000". The result may be empty, and
    // callers choose their own fallback.
    return xlsx::rgbFromArgbText(text.substr(text.starts_with("#") ? 1 : 0));
}

FillPattern patternNamed(std::string_view v) {
    using P = FillPattern;
    // The plain stripe and cross names map to the Dark patterns and the Thin ones to the Light:
    // "HorzStripe" gives DarkHorizontal, "ThinHorzStripe" gives LightHorizontal.
    static constexpr std::pair<std::string_view, P> names[] = {
        {"Solid", P::Solid},           {"Gray75", P::DarkGray},          {"Gray50", P::MediumGray},
        {"Gray25", P::LightGray},      {"Gray125", P::Gray125},          {"Gray0625", P::Gray0625},
        {"HorzStripe", P::DarkHorizontal}, {"VertStripe", P::DarkVertical}, {"ReverseDiagStripe", P::DarkDown},
        {"DiagStripe", P::DarkUp},     {"DiagCross", P::DarkGrid},       {"ThickDiagCross", P::DarkTrellis},
        {"ThinHorzStripe", P::LightHorizontal}, {"ThinVertStripe", P::LightVertical},
        {"ThinReverseDiagStripe", P::LightDown}, {"ThinDiagStripe", P::LightUp},
        {"ThinHorzCross", P::LightGrid}, {"ThinDiagCross", P::LightTrellis}};
    return named(v, names, P::None);
}

// A Border: its line style and weight (0 hairline to 3 thick) as the office suite's line style.
BorderLine borderOf(xml::XmlReader& r) {
    BorderLine line;
    const std::string_view style = r.raw("LineStyle");
    // A missing or unreadable weight counts as 0, so a Continuous line without one becomes a
    // hairline.
    const unsigned weight = xlsx::parseIndex(r.raw("Weight")).value_or(0);
    // Dashed kinds have just two strengths: Dash with weight 1 is Dashed, with weight 2 or more
    // MediumDashed. Dot, SlantDashDot and Double ignore the weight.
    const bool heavy = weight >= 2;
    using B = BorderStyle;
    if (style == "Continuous") line.style = weight == 0 ? B::Hair : weight == 1 ? B::Thin : weight == 2 ? B::Medium : B::Thick;
    else if (style == "Dash") line.style = heavy ? B::MediumDashed : B::Dashed;
    else if (style == "Dot") line.style = B::Dotted;
    else if (style == "DashDot") line.style = heavy ? B::MediumDashDot : B::DashDot;
    else if (style == "DashDotDot") line.style = heavy ? B::MediumDashDotDot : B::DashDotDot;
    else if (style == "SlantDashDot") line.style = B::SlantDashDot;
    else if (style == "Double") line.style = B::Double;
    if (line.style != B::None) line.color = colorOf(r.attr("Color")).value_or(kBlack);
    return line;
}

Alignment alignmentOf(xml::XmlReader& r) {
    using H = HorizontalAlignment;
    using V = VerticalAlignment;
    static constexpr std::pair<std::string_view, H> horizontal[] = {
        {"Left", H::Left},   {"Center", H::Center}, {"Right", H::Right}, {"Fill", H::Fill},
        {"Justify", H::Justify}, {"CenterAcrossSelection", H::CenterContinuous}, {"Distributed", H::Distributed},
        {"JustifyDistributed", H::Distributed}};
    static constexpr std::pair<std::string_view, V> vertical[] = {
        {"Top", V::Top}, {"Center", V::Center}, {"Justify", V::Justify}, {"Distributed", V::Distributed},
        {"JustifyDistributed", V::Distributed}};
    Alignment a;
    // The whole Alignment is built here, so an attribute left out gets its default (General,
    // Bottom) and is not taken from the parent's alignment.
    a.horizontal = named(r.raw("Horizontal"), horizontal, H::General);
    a.vertical = named(r.raw("Vertical"), vertical, V::Bottom);
    a.wrap = on(r.raw("WrapText"));
    a.shrink = on(r.raw("ShrinkToFit"));
    // The cap comes before the narrowing cast: 300 becomes 250, where a bare cast to eight bits
    // would wrap to 44.
    if (const auto i = xlsx::parseIndex(r.raw("Indent"))) a.indent = static_cast<std::uint8_t>(std::min<std::uint32_t>(*i, 250));
    // Stacked text wins over Rotate, which is then not looked at.
    if (on(r.raw("VerticalText"))) {
        a.rotation = kStackedText;
    } else if (const auto d = xlsx::parseNumber(r.raw("Rotate")); d && *d >= -90 && *d <= 90) {
        const int deg = static_cast<int>(*d);
        // Upward angles are stored as they are and downward ones as 90 plus their size: 45 stays
        // 45, -30 becomes 120 and -90 becomes 180. The range check above keeps the result within
        // eight bits; an angle outside it leaves the rotation untouched.
        a.rotation = static_cast<std::uint8_t>(deg >= 0 ? deg : 90 - deg);
    }
    return a;
}


template <class T>
void inherit(std::optional<T>& own, const std::optional<T>& parent) {
    // A value already set, even false, stays. If the parent has none either, it remains empty for
    // a further ancestor to fill.
    if (!own) own = parent;
}

}  // namespace

std::uint32_t numberFormatId(const std::string& format, StyleTable& styles) {
    // The named formats of the format; the office suite shows the dates in the locale's forms.
    static const std::pair<std::string_view, std::uint32_t> kNamed[] = {
        {"General", 0},      {"General Number", 0}, {"0", 1},           {"0.00", 2},
        {"#,##0", 3},        {"#,##0.00", 4},       {"Standard", 4},    {"Fixed", 2},
        {"0%", 9},           {"Percent", 10},       {"0.00%", 10},      {"Scientific", 11},
        {"0.00E+00", 11},    {"General Date", 22},  {"Short Date", 14}, {"Medium Date", 15},
        {"Short Time", 20},  {"Medium Time", 18},   {"Long Time", 19},  {"@", 49},
    };
    for (const auto& [name, id] : kNamed)
        if (format == name) return id;
    static const std::pair<std::string_view, std::string_view> kNamedCodes[] = {
        {"Long Date", "[$-F800]dddd, mmmm dd, yyyy"},
        {"Currency", "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"},
        {"Euro Currency", "[$\xE2\x82\xAC-2]\\ #,##0.00"},
        {"Yes/No", "\"Yes\";\"Yes\";\"No\""},
        {"True/False", "\"True\";\"True\";\"False\""},
        {"On/Off", "\"On\";\"On\";\"Off\""},
    };
    // A named format is swapped for its code before the search below, so "Yes/No" and the same
    // code written out share one id.
    std::string code = format;
    for (const auto& [name, c] : kNamedCodes)
        if (format == name) code = c;
    for (const auto& [id, existing] : styles.numFmtCodes)
        if (existing == code) return id;
    // Ids count up from 164, where custom formats begin: with an empty table the first new code
    // gets 164 and the next 165. They stay unique as long as codes are only appended and numbered
    // this way.
    const auto id = static_cast<std::uint32_t>(164 + styles.numFmtCodes.size());
    styles.numFmtCodes.emplace_back(id, std::move(code));
    return id;
}

std::unordered_map<std::string, std::uint32_t> readStyles(xml::XmlReader& r, StyleTable& styles) {
    std::vector<RawStyle> raw;
    const auto depth = r.depth();
    // The End of a nested element leaves the depth at or above the starting one; only the End of
    // the enclosing element goes below it and stops the loop.
    for (auto e = r.next(); !(e == Event::End && r.depth() < depth); e = r.next()) {
        if (e != Event::Start) continue;
        const auto n = r.name();
        // Depths are relative to the start: a Style is one level down, its Font, Interior or
        // Borders two, and a Border three.
        if (r.depth() == depth + 1) {
            if (n != "Style") {
                r.skipElement();
                continue;
            }
            // The count including the new style is checked before the list grows.
            requireStyleCount(raw.size() + 1, r.path(), "Styles");
            raw.emplace_back();
            raw.back().id = r.attr("ID");
            raw.back().parent = r.attr("Parent");
            continue;
        }
        if (raw.empty()) continue;
        RawStyle& s = raw.back();
        // A Border counts only once this style has opened its Borders element, which creates the
        // value written to here.
        if (r.depth() == depth + 3 && n == "Border" && s.borders) {
            const BorderLine line = borderOf(r);
            const std::string_view at = r.raw("Position");
            if (at == "Left") s.borders->left = line;
            else if (at == "Right") s.borders->right = line;
            else if (at == "Top") s.borders->top = line;
            else if (at == "Bottom") s.borders->bottom = line;
            else if (at == "DiagonalLeft") s.borders->diagonalDown = line;
            else if (at == "DiagonalRight") s.borders->diagonalUp = line;
            continue;
        }
        if (r.depth() != depth + 2) continue;
        if (n == "Font") {
            // Testing for presence first keeps an absent attribute unset, so it is inherited,
            // while Bold="0" is stored as false and overrides a bold parent.
            if (r.has("FontName")) s.fontName = r.attr("FontName");
            // A size that does not parse stays unset too and comes from the parent.
            if (r.has("Size")) s.size = xlsx::parseNumber(r.raw("Size"));
            if (r.has("Bold")) s.bold = on(r.raw("Bold"));
            if (r.has("Italic")) s.italic = on(r.raw("Italic"));
            if (r.has("StrikeThrough")) s.strike = on(r.raw("StrikeThrough"));
            if (r.has("Color")) s.fontColor = r.attr("Color");
            if (r.has("Underline")) {
                static constexpr std::pair<std::string_view, Underline> lines[] = {
                    {"Single", Underline::Single}, {"Double", Underline::Double},
                    {"SingleAccounting", Underline::SingleAccounting}, {"DoubleAccounting", Underline::DoubleAccounting}};
                s.underline = named(r.raw("Underline"), lines, Underline::None);
            }
        } else if (n == "Interior") {
            if (r.has("Color")) s.fillColor = r.attr("Color");
            if (r.has("Pattern")) s.pattern = r.attr("Pattern");
            if (r.has("PatternColor")) s.patternColor = r.attr("PatternColor");
        } else if (n == "Borders") {
            // An empty Borders element still sets a value, and so removes the parent's borders.
            s.borders.emplace();
        } else if (n == "Alignment") {
            s.alignment = alignmentOf(r);
        } else if (n == "NumberFormat") {
            if (r.has("Format")) s.numberFormat = r.attr("Format");
        }
    }

    std::unordered_map<std::string, std::size_t> byId;
    // For a repeated ID emplace keeps the first style, and that is the one children inherit from.
    for (std::size_t i = 0; i < raw.size(); ++i) byId.emplace(raw[i].id, i);
    // Every style takes what it leaves out from its parent, and at last from Default;
    // a chain of parents longer than the styles present is a loop and ends there.
    auto resolved = [&](std::size_t i) {
        RawStyle s = raw[i];
        // Default itself gets no implied parent; any other style without one falls back to it. A
        // style s2 with parent s1, which names none, is thus filled from s1, then from Default.
        std::string parent = s.parent.empty() && s.id != "Default" ? "Default" : s.parent;
        for (std::size_t steps = 0; !parent.empty() && steps <= raw.size(); ++steps) {
            const auto it = byId.find(parent);
            if (it == byId.end()) break;
            const RawStyle& p = raw[it->second];
            // The nearest ancestor is visited first and only gaps are filled, so a closer style
            // wins over a farther one.
            inherit(s.fontName, p.fontName);
            inherit(s.size, p.size);
            inherit(s.bold, p.bold);
            inherit(s.italic, p.italic);
            inherit(s.strike, p.strike);
            inherit(s.underline, p.underline);
            inherit(s.fontColor, p.fontColor);
            inherit(s.fillColor, p.fillColor);
            inherit(s.pattern, p.pattern);
            inherit(s.patternColor, p.patternColor);
            inherit(s.borders, p.borders);
            inherit(s.alignment, p.alignment);
            inherit(s.numberFormat, p.numberFormat);
            parent = p.parent.empty() && p.id != "Default" ? "Default" : p.parent;
            if (parent == p.id) break;
        }
        return s;
    };

    std::unordered_map<std::string, std::uint32_t> formats;
    auto add = [&](const RawStyle& s, bool first) {
        Font f;
        // For Default the base is the fresh Font itself, so its built-in name and size apply.
        // Otherwise the reference points into styles.fonts and must not be used after the
        // push_back below, which may move the fonts.
        const Font& base = first ? f : styles.fonts[0];
        f.name = s.fontName && !s.fontName->empty() ? *s.fontName : base.name;
        f.size = s.size && *s.size > 0 ? *s.size : base.size;
        f.bold = s.bold.value_or(false);
        f.italic = s.italic.value_or(false);
        f.strike = s.strike.value_or(false);
        f.underline = s.underline.value_or(Underline::None);
        if (s.fontColor) f.color = colorOf(*s.fontColor);
        CellFormat cf;
        if (first) {
            styles.fonts[0] = f;
        } else {
            styles.fonts.push_back(f);
            cf.font = static_cast<std::uint32_t>(styles.fonts.size() - 1);
        }
        // Color is the cell's colour, under the pattern drawn in PatternColor
        if (s.pattern && *s.pattern != "None" && s.fillColor) {
            Fill& fill = cf.patternFill;
            fill.pattern = patternNamed(*s.pattern);
            const auto color = colorOf(*s.fillColor);
            if (fill.pattern == FillPattern::Solid) {
                fill.foreground = color;
                // A solid fill whose colour cannot be read is dropped, while the other patterns
                // fall back to white behind black.
                if (!color) fill.pattern = FillPattern::None;
            } else if (fill.pattern != FillPattern::None) {
                fill.background = color.value_or(kWhite);
                fill.foreground = s.patternColor ? colorOf(*s.patternColor).value_or(kBlack) : kBlack;
            }
            cf.fill = shownColor(fill);
        }
        if (s.borders) cf.borders = *s.borders;
        if (s.alignment) cf.alignment = *s.alignment;
        if (s.numberFormat) cf.numFmt = numberFormatId(*s.numberFormat, styles);
        // This has to follow the number format, since it asks the table about the id just
        // assigned.
        cf.isDate = styles.isDateFormat(cf.numFmt);
        if (first) {
            styles.formats[0] = cf;
            return std::uint32_t(0);
        }
        styles.formats.push_back(cf);
        return static_cast<std::uint32_t>(styles.formats.size() - 1);
    };
    const auto def = byId.find("Default");
    // Default is added even when no style defines it, because the others read fonts[0].
    add(def == byId.end() ? RawStyle{} : resolved(def->second), true);
    formats.emplace("Default", 0);
    // Styles are added in document order. One with an empty ID gets no format, as the map could
    // not tell it apart by name.
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (raw[i].id != "Default" && !raw[i].id.empty()) formats.emplace(raw[i].id, add(resolved(i), false));
    return formats;
}

}  // namespace soronea::excel::xml2003
