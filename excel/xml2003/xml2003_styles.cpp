#include "excel/xml2003/xml2003_styles.h"

#include <optional>
#include <vector>

#include "excel/ooxml/xlsx_colors.h"
#include "excel/ooxml/xlsx_text.h"

namespace soronea::excel::xml2003 {
namespace {

using Event = xml::XmlReader::Event;

// What one <Style> sets itself; the rest comes from its parent.
struct RawStyle {
    std::string id, parent;
    std::optional<std::string> fontName, numberFormat;
    std::optional<double> size;
    std::optional<bool> bold, italic;
    std::optional<std::string> fillColor, pattern;
};

bool on(std::string_view v) { return v == "1" || v == "true"; }

template <class T>
void inherit(std::optional<T>& own, const std::optional<T>& parent) {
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
    std::string code = format;
    for (const auto& [name, c] : kNamedCodes)
        if (format == name) code = c;
    for (const auto& [id, existing] : styles.numFmtCodes)
        if (existing == code) return id;
    const auto id = static_cast<std::uint32_t>(164 + styles.numFmtCodes.size());
    styles.numFmtCodes.emplace_back(id, std::move(code));
    return id;
}

std::unordered_map<std::string, std::uint32_t> readStyles(xml::XmlReader& r, StyleTable& styles) {
    std::vector<RawStyle> raw;
    const auto depth = r.depth();
    for (auto e = r.next(); !(e == Event::End && r.depth() < depth); e = r.next()) {
        if (e != Event::Start) continue;
        const auto n = r.name();
        if (r.depth() == depth + 1) {
            if (n != "Style") {
                r.skipElement();
                continue;
            }
            raw.emplace_back();
            raw.back().id = r.attr("ID");
            raw.back().parent = r.attr("Parent");
            continue;
        }
        if (raw.empty() || r.depth() != depth + 2) continue;
        RawStyle& s = raw.back();
        if (n == "Font") {
            if (r.has("FontName")) s.fontName = r.attr("FontName");
            if (r.has("Size")) s.size = xlsx::parseNumber(r.raw("Size"));
            if (r.has("Bold")) s.bold = on(r.raw("Bold"));
            if (r.has("Italic")) s.italic = on(r.raw("Italic"));
        } else if (n == "Interior") {
            if (r.has("Color")) s.fillColor = r.attr("Color");
            if (r.has("Pattern")) s.pattern = r.attr("Pattern");
        } else if (n == "NumberFormat") {
            if (r.has("Format")) s.numberFormat = r.attr("Format");
        }
    }

    std::unordered_map<std::string, std::size_t> byId;
    for (std::size_t i = 0; i < raw.size(); ++i) byId.emplace(raw[i].id, i);
    // Every style takes what it leaves out from its parent, and at last from Default;
    // a chain of parents longer than the styles present is a loop and ends there.
    auto resolved = [&](std::size_t i) {
        RawStyle s = raw[i];
        std::string parent = s.parent.empty() && s.id != "Default" ? "Default" : s.parent;
        for (std::size_t steps = 0; !parent.empty() && steps <= raw.size(); ++steps) {
            const auto it = byId.find(parent);
            if (it == byId.end()) break;
            const RawStyle& p = raw[it->second];
            inherit(s.fontName, p.fontName);
            inherit(s.size, p.size);
            inherit(s.bold, p.bold);
            inherit(s.italic, p.italic);
            inherit(s.fillColor, p.fillColor);
            inherit(s.pattern, p.pattern);
            inherit(s.numberFormat, p.numberFormat);
            parent = p.parent.empty() && p.id != "Default" ? "Default" : p.parent;
            if (parent == p.id) break;
        }
        return s;
    };

    std::unordered_map<std::string, std::uint32_t> formats;
    auto add = [&](const RawStyle& s, bool first) {
        Font f;
        const Font& base = first ? f : styles.fonts[0];
        f.name = s.fontName && !s.fontName->empty() ? *s.fontName : base.name;
        f.size = s.size && *s.size > 0 ? *s.size : base.size;
        f.bold = s.bold.value_or(false);
        f.italic = s.italic.value_or(false);
        CellFormat cf;
        if (first) {
            styles.fonts[0] = f;
        } else {
            styles.fonts.push_back(f);
            cf.font = static_cast<std::uint32_t>(styles.fonts.size() - 1);
        }
        if (s.pattern && *s.pattern != "None" && s.fillColor) {
            const auto color = xlsx::rgbFromArgbText(s.fillColor->substr(s.fillColor->starts_with("#") ? 1 : 0));
            if (color) cf.fill = *color;
            else if (*s.pattern != "Solid") cf.fill = kWhite;
        }
        if (s.numberFormat) cf.numFmt = numberFormatId(*s.numberFormat, styles);
        cf.isDate = styles.isDateFormat(cf.numFmt);
        if (first) {
            styles.formats[0] = cf;
            return std::uint32_t(0);
        }
        styles.formats.push_back(cf);
        return static_cast<std::uint32_t>(styles.formats.size() - 1);
    };
    const auto def = byId.find("Default");
    add(def == byId.end() ? RawStyle{} : resolved(def->second), true);
    formats.emplace("Default", 0);
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (raw[i].id != "Default" && !raw[i].id.empty()) formats.emplace(raw[i].id, add(resolved(i), false));
    return formats;
}

}  // namespace soronea::excel::xml2003
