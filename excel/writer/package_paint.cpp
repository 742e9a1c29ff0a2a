/*
 * Adds painted cell formats to a workbook's styles XML by splicing text into it. The part is
 * scanned once for where its sections lie; the edits are then queued against those offsets and
 * applied together at the end. Each distinct colour becomes a solid fill, and each painted format
 * a copy of its base format pointing at that fill, whose index goes back to the caller. The
 * scanned layout is not refreshed as edits are queued, so a section may be extended only once per
 * edit.
 */
#include "excel/writer/package_paint.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "excel/cell_reference.h"
#include "excel/gcc_false_positive.h"
#include "excel/sheet_builder.h"
#include "excel/writer/styles_layout.h"
#include "excel/writer/xml_splice.h"

namespace soronea::excel::writer {

// Digits only: an absent or empty text, a sign or a space gives nothing. The limit is tested after
// each digit, so the 64-bit value cannot overflow however long the text is: 4294967295 passes,
// 4294967296 does not.
std::optional<std::uint32_t> unsignedNumber(const std::optional<std::string>& s) {
    if (!s || s->empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : *s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

bool truthy(const std::optional<std::string>& s) { return s && (*s == "1" || *s == "true"); }

std::string qualifiedName(std::string_view prefix, std::string_view local) {
    return prefix.empty() ? std::string(local) : std::string(prefix) + ":" + std::string(local);
}

// The lowest byte of the colour is red and is written first after the opaque alpha: 0x336699
// becomes FF996633.
std::string argbText(Rgb color) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "FF%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return buf;
}

// Row first, then column; {0, 0} stands for a reference that does not parse or lies outside the
// grid.
std::pair<std::uint32_t, std::uint32_t> parseReference(std::string_view ref) {
    std::uint32_t row = 0, col = 0;
    if (!parseCellRef(ref, row, col) || !rowInGrid(row) || !colInGrid(col)) return {0, 0};
    return {row, col};
}

namespace {

// The edits that give a styles part the painted formats, keeping everything it has.
class StylesEdit {
public:
    // Only a view of the text and a reference to the layout are kept, so both must outlive this
    // object.
    StylesEdit(std::string_view xml, const StylesLayout& layout) : xml_(xml), l_(layout) {}

    // Cell formats refer to font 0 and border 0 at least: a part without them gets the
    // office suite's defaults. The sections are added in the order the schema gives
    // them (fonts, fills, borders), since edits at one place keep the order they are made in.
    void ensureDefaultFont() {
        // Tests for children, not for the section itself: a fonts section that is there but holds
        // nothing needs the font too.
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        if (l_.sections[Fonts].children.empty())
            extend(Fonts, "<" + q(Fonts, "font") + "><" + q(Fonts, "sz") + " val=\"11\"/><" + q(Fonts, "color") +
                              " theme=\"1\"/><" + q(Fonts, "name") + " val=\"Calibri\"/><" + q(Fonts, "family") +
                              " val=\"2\"/><" + q(Fonts, "scheme") + " val=\"minor\"/></" + q(Fonts, "font") + ">",
                   "", 1);
        SORONEA_GCC_FALSE_POSITIVE_END
    }
    void ensureDefaultBorder() {
        if (l_.sections[Borders].children.empty()) {
            const std::string b = q(Borders, "border");
            extend(Borders,
                   "<" + b + "><" + q(Borders, "left") + "/><" + q(Borders, "right") + "/><" + q(Borders, "top") +
                       "/><" + q(Borders, "bottom") + "/><" + q(Borders, "diagonal") + "/></" + b + ">",
                   "", 1);
        }
    }

    // A solid fill per colour; returns the index of the first. A part without fills gets
    // the two every part starts with first.
    std::size_t addFills(const std::vector<Rgb>& colors) {
        // New fills are numbered after the existing ones: with 5 there, the first new one is 5.
        std::size_t base = l_.sections[Fills].children.size();
        std::string defaults;
        if (base == 0) {
            SORONEA_GCC_FALSE_POSITIVE_BEGIN
            defaults = "<" + q(Fills, "fill") + "><" + q(Fills, "patternFill") + " patternType=\"none\"/></" +
                       q(Fills, "fill") + "><" + q(Fills, "fill") + "><" + q(Fills, "patternFill") +
                       " patternType=\"gray125\"/></" + q(Fills, "fill") + ">";
            SORONEA_GCC_FALSE_POSITIVE_END
            base = 2;
        }
        std::string added;
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        for (Rgb c : colors)
            added += "<" + q(Fills, "fill") + "><" + q(Fills, "patternFill") + " patternType=\"solid\"><" +
                     q(Fills, "fgColor") + " rgb=\"" + argbText(c) + "\"/><" + q(Fills, "bgColor") +
                     " indexed=\"64\"/></" + q(Fills, "patternFill") + "></" + q(Fills, "fill") + ">";
        // The count covers the two defaults as well: three colours in a part without fills make 5
        // items, the painted ones at 2, 3 and 4.
        extend(Fills, defaults, added, (defaults.empty() ? 0 : 2) + colors.size());
        SORONEA_GCC_FALSE_POSITIVE_END
        return base;
    }

    // A copy of each format's base cell format with its fill; `indexes` gets their indexes.
    void addCellFormats(const std::vector<PaintedFormat>& formats, const std::vector<Rgb>& colors,
                        std::size_t fillBase, std::vector<std::uint32_t>& indexes) {
        const StylesSectionPlace& xfs = l_.sections[CellXfs];
        // xfId points into the cellStyleXfs section, so the default format names entry 0 only when
        // there is one.
        const bool hasStyleXf = !l_.sections[CellStyleXfs].children.empty();
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        const std::string defaultXf = "<" + q(CellXfs, "xf") +
                                      " numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"" +
                                      std::string(hasStyleXf ? " xfId=\"0\"" : "") + "/>";
        SORONEA_GCC_FALSE_POSITIVE_END
        const std::string defaults = xfs.children.empty() ? defaultXf : std::string();
        // In a part without cell formats the default takes index 0 and the painted ones start at
        // 1. firstPaintedFormatIndex must give the same number.
        const std::size_t xfBase = xfs.children.empty() ? 1 : xfs.children.size();
        std::string added;
        indexes.clear();
        for (std::size_t i = 0; i < formats.size(); ++i) {
            const auto& [base, color] = formats[i];
            // The fill's index is the colour's place in the list added to fillBase: the second
            // colour with a base of 2 gives fill 3. Every format's colour must be in the list, or
            // the index would point past the last fill.
            const std::size_t fillId =
                fillBase + static_cast<std::size_t>(std::find(colors.begin(), colors.end(), color) - colors.begin());
            // A base index past the last existing format falls back to the default format.
            const std::string xf =
                base < xfs.children.size()
                    ? std::string(xml_.substr(xfs.children[base].first, xfs.children[base].second - xfs.children[base].first))
                    : defaultXf;
            // only the start tag changes; alignment and protection inside stay as they are
            XmlTagScanner inner(xf);
            // The scanner runs over the copied element alone, so the tag's offsets count from the
            // start of xf and not of the whole part.
            XmlTag start;
            inner.next(start);
            std::string open = setAttribute(inner.text(start), "fillId", std::to_string(fillId));
            // Marks the fill as applied even where the base format had that switched off.
            open = setAttribute(open, "applyFill", "1");
            added += open + xf.substr(start.end);
            // One format is written for each entry, in order and without merging, so indexes[i]
            // belongs to formats[i]: after 10 existing formats, three entries get 10, 11 and 12.
            indexes.push_back(static_cast<std::uint32_t>(xfBase + i));
        }
        extend(CellXfs, defaults, added, (defaults.empty() ? 0 : 1) + formats.size());
    }

    std::string apply() const { return splice_.apply(xml_); }

private:
    // New elements take the prefix their section already uses, or the root's when the section is
    // missing, so that they land in the same namespace.
    std::string q(int section, std::string_view local) const {
        const StylesSectionPlace& s = l_.sections[section];
        return qualifiedName(s.present ? s.prefix : l_.rootPrefix, local);
    }

    // Where a missing section goes: after the nearest section before it that is there.
    std::size_t anchor(int section) const {
        // With only fonts present, a missing borders section goes right after fonts; with nothing
        // before it, right after the root's start tag. This relies on the section numbers
        // following the schema's order.
        for (int i = section - 1; i >= 0; --i)
            if (l_.sections[i].present) return l_.sections[i].empty ? l_.sections[i].startEnd : l_.sections[i].endEnd;
        return l_.rootStartEnd;
    }

    // Writes a section's items plus `defaults` and `added` (`addedCount` items in all),
    // keeping what is there.
    void extend(int section, const std::string& defaults, const std::string& added, std::size_t addedCount) {
        // Three cases: a missing section is written whole, one without items is opened up and
        // filled, and one with items gets the new ones before its end tag.
        const StylesSectionPlace& s = l_.sections[section];
        const std::size_t existing = s.children.size();
        const std::string name = q(section, kOrder[section]);
        if (!s.present) {
            splice_.insert(anchor(section), "<" + name + " count=\"" + std::to_string(addedCount) + "\">" + defaults +
                                                added + "</" + name + ">");
        } else if (s.empty || existing == 0) {
            std::string open(s.startTag);
            if (s.empty) {
                // A self-closing tag must be opened to take items: the slash, the bracket and the
                // blanks before them go, so <fonts count="0" /> becomes <fonts count="0"> before
                // the count is set.
                open.resize(open.size() - 2);
                while (!open.empty() && (open.back() == ' ' || open.back() == '\t')) open.pop_back();
                open += ">";
            }
            open = setAttribute(open, "count", std::to_string(addedCount));
            if (s.empty) {
                splice_.replace(s.startBegin, s.startEnd, open + defaults + added + "</" + name + ">");
            } else {
                // The section has its own end tag, which stays; the items go in just before it.
                splice_.replace(s.startBegin, s.startEnd, open);
                splice_.insert(s.endBegin, defaults + added);
            }
        } else {
            // The total comes from the children found, not from the old count attribute: 4
            // existing and 2 added give 6. Defaults are not written here, so callers pass them
            // only for a section without items.
            splice_.replace(s.startBegin, s.startEnd,
                            setAttribute(s.startTag, "count", std::to_string(existing + addedCount)));
            if (!added.empty()) splice_.insert(s.endBegin, added);
        }
    }

    std::string_view xml_;
    const StylesLayout& l_;
    Splice splice_;
};

}  // namespace

std::string paintStylesPart(std::string_view xml, const std::vector<PaintedFormat>& formats,
                            std::vector<std::uint32_t>& indexes) {
    const StylesLayout layout = scanStyles(xml);
    // Without a root element there is nothing to splice into; newStylesPart calls back here with a
    // bare styleSheet.
    if (layout.rootStartEnd == std::string_view::npos) return newStylesPart(formats, indexes);
    // Formats (0, red), (3, blue) and (5, red) give two fills but three cell formats, as their
    // bases differ.
    std::vector<Rgb> colors;  // each a fill once
    for (const auto& f : formats)
        if (std::find(colors.begin(), colors.end(), f.second) == colors.end()) colors.push_back(f.second);
    StylesEdit edit(xml, layout);
    edit.ensureDefaultFont();
    // The fills are numbered before the cell formats are written, since those refer to them by
    // index.
    const std::size_t fillBase = edit.addFills(colors);
    edit.ensureDefaultBorder();
    edit.addCellFormats(formats, colors, fillBase, indexes);
    return edit.apply();
}

// Tells where the painted formats will start without building the part. The answer is 1 wherever
// paintStylesPart would put a default format at 0, otherwise the number of formats there: 12
// existing give 12.
std::uint32_t firstPaintedFormatIndex(const std::optional<std::string>& xml) {
    if (!xml) return 1;
    const StylesLayout layout = scanStyles(*xml);
    if (layout.rootStartEnd == std::string_view::npos) return 1;
    const std::size_t existing = layout.sections[CellXfs].children.size();
    return existing == 0 ? 1 : static_cast<std::uint32_t>(existing);
}

// The bare root has no sections, so the paint run adds the default font, fills, border and format
// itself. Every base index then falls back to the default format, and the painted ones start at 1.
std::string newStylesPart(const std::vector<PaintedFormat>& formats, std::vector<std::uint32_t>& indexes) {
    const std::string base =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"></styleSheet>";
    return paintStylesPart(base, formats, indexes);
}

}  // namespace soronea::excel::writer
