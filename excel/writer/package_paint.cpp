#include "excel/writer/package_paint.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "excel/cell_reference.h"
#include "excel/sheet_builder.h"
#include "excel/writer/xml_splice.h"

namespace soronea::excel::writer {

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

std::string argbText(Rgb color) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "FF%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return buf;
}

std::pair<std::uint32_t, std::uint32_t> parseReference(std::string_view ref) {
    std::uint32_t row = 0, col = 0;
    if (!parseCellRef(ref, row, col) || !rowInGrid(row) || !colInGrid(col)) return {0, 0};
    return {row, col};
}

namespace {

struct Section {
    bool present = false, empty = false;
    std::size_t startBegin = 0, startEnd = 0, endBegin = 0, endEnd = 0;
    std::string_view startTag;
    std::string prefix;
    std::vector<std::pair<std::size_t, std::size_t>> children;  // byte ranges of the items
};

constexpr std::string_view kOrder[] = {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs"};
constexpr std::string_view kItem[] = {"numFmt", "font", "fill", "border", "xf", "xf"};

}  // namespace

std::string paintStylesPart(std::string_view xml, const std::vector<PaintedFormat>& formats,
                            std::vector<std::uint32_t>& indexes) {
    Section sections[6];
    XmlTagScanner scan(xml);
    XmlTag tag;
    int depth = 0;
    int current = -1;
    std::size_t itemBegin = 0;
    std::size_t rootStartEnd = std::string_view::npos;
    std::string rootPrefix;
    while (scan.next(tag)) {
        if (tag.kind == XmlTag::End) {
            --depth;
            if (depth == 1 && current >= 0) {
                sections[current].endBegin = tag.begin;
                sections[current].endEnd = tag.end;
                current = -1;
            } else if (depth == 2 && current >= 0 && tag.local() == kItem[current]) {
                sections[current].children.push_back({itemBegin, tag.end});
            }
            continue;
        }
        const int here = depth;
        if (tag.kind == XmlTag::Start) ++depth;
        if (here == 0 && tag.local() == "styleSheet") {
            if (tag.kind == XmlTag::Empty) break;
            rootStartEnd = tag.end;
            rootPrefix = std::string(tag.prefix());
        } else if (here == 1) {
            for (int i = 0; i < 6; ++i) {
                if (tag.local() != kOrder[i] || sections[i].present) continue;
                Section& s = sections[i];
                s.present = true;
                s.empty = tag.kind == XmlTag::Empty;
                s.startBegin = tag.begin;
                s.startEnd = tag.end;
                s.startTag = scan.text(tag);
                s.prefix = std::string(tag.prefix());
                if (!s.empty) current = i;
            }
        } else if (here == 2 && current >= 0 && tag.local() == kItem[current]) {
            if (tag.kind == XmlTag::Empty) sections[current].children.push_back({tag.begin, tag.end});
            else itemBegin = tag.begin;
        }
    }
    if (rootStartEnd == std::string_view::npos) return newStylesPart(formats, indexes);

    enum { NumFmts, Fonts, Fills, Borders, CellStyleXfs, CellXfs };
    auto q = [&](int section, std::string_view local) {
        const std::string& p = sections[section].present ? sections[section].prefix : rootPrefix;
        return qualifiedName(p, local);
    };

    // The colours, each a fill once.
    std::vector<Rgb> colors;
    for (const auto& f : formats)
        if (std::find(colors.begin(), colors.end(), f.second) == colors.end()) colors.push_back(f.second);

    Splice splice;
    // Where a missing section goes: after the nearest section before it that is there.
    auto anchor = [&](int section) {
        for (int i = section - 1; i >= 0; --i)
            if (sections[i].present) return sections[i].empty ? sections[i].startEnd : sections[i].endEnd;
        return rootStartEnd;
    };
    // Writes a section's items plus `added`, keeping what is there.
    auto extend = [&](int section, const std::string& defaults, const std::string& added, std::size_t addedCount) {
        Section& s = sections[section];
        const std::size_t existing = s.children.size();
        const std::string name = q(section, kOrder[section]);
        if (!s.present) {
            splice.insert(anchor(section), "<" + name + " count=\"" + std::to_string(addedCount) + "\">" + defaults +
                                               added + "</" + name + ">");
        } else if (s.empty || existing == 0) {
            std::string open(s.startTag);
            if (s.empty) {
                open.resize(open.size() - 2);
                while (!open.empty() && (open.back() == ' ' || open.back() == '\t')) open.pop_back();
                open += ">";
            }
            open = setAttribute(open, "count", std::to_string(addedCount));
            if (s.empty) splice.replace(s.startBegin, s.startEnd, open + defaults + added + "</" + name + ">");
            else {
                splice.replace(s.startBegin, s.startEnd, open);
                splice.insert(s.endBegin, defaults + added);
            }
        } else {
            splice.replace(s.startBegin, s.startEnd,
                           setAttribute(s.startTag, "count", std::to_string(existing + addedCount)));
            if (!added.empty()) splice.insert(s.endBegin, added);
        }
    };

    // Cell formats refer to font 0 and border 0 at least: a part without them gets the
    // office suite's defaults.
    if (sections[Fonts].children.empty())
        extend(Fonts, "<" + q(Fonts, "font") + "><" + q(Fonts, "sz") + " val=\"11\"/><" + q(Fonts, "color") +
                          " theme=\"1\"/><" + q(Fonts, "name") + " val=\"Calibri\"/><" + q(Fonts, "family") +
                          " val=\"2\"/><" + q(Fonts, "scheme") + " val=\"minor\"/></" + q(Fonts, "font") + ">",
               "", 1);
    std::size_t fillBase = sections[Fills].children.size();
    std::string fillDefaults;
    std::size_t defaultFills = 0;
    if (fillBase == 0) {
        fillDefaults = "<" + q(Fills, "fill") + "><" + q(Fills, "patternFill") + " patternType=\"none\"/></" +
                       q(Fills, "fill") + "><" + q(Fills, "fill") + "><" + q(Fills, "patternFill") +
                       " patternType=\"gray125\"/></" + q(Fills, "fill") + ">";
        defaultFills = 2;
        fillBase = 2;
    }
    std::string newFills;
    for (Rgb c : colors)
        newFills += "<" + q(Fills, "fill") + "><" + q(Fills, "patternFill") + " patternType=\"solid\"><" +
                    q(Fills, "fgColor") + " rgb=\"" + argbText(c) + "\"/><" + q(Fills, "bgColor") +
                    " indexed=\"64\"/></" + q(Fills, "patternFill") + "></" + q(Fills, "fill") + ">";
    if (defaultFills > 0) extend(Fills, fillDefaults, newFills, defaultFills + colors.size());
    else extend(Fills, "", newFills, colors.size());
    if (sections[Borders].children.empty()) {
        const std::string b = q(Borders, "border");
        extend(Borders,
               "<" + b + "><" + q(Borders, "left") + "/><" + q(Borders, "right") + "/><" + q(Borders, "top") + "/><" +
                   q(Borders, "bottom") + "/><" + q(Borders, "diagonal") + "/></" + b + ">",
               "", 1);
    }

    const Section& xfs = sections[CellXfs];
    const bool hasStyleXf = !sections[CellStyleXfs].children.empty();
    const std::string defaultXf = "<" + q(CellXfs, "xf") + " numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"" +
                                  std::string(hasStyleXf ? " xfId=\"0\"" : "") + "/>";
    std::size_t xfBase = xfs.children.size();
    std::string xfDefaults;
    if (xfBase == 0) {
        xfDefaults = defaultXf;
        xfBase = 1;
    }
    std::string newXfs;
    indexes.clear();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const auto& [base, color] = formats[i];
        const std::size_t fillId =
            fillBase + static_cast<std::size_t>(std::find(colors.begin(), colors.end(), color) - colors.begin());
        std::string xf = base < xfs.children.size()
                             ? std::string(xml.substr(xfs.children[base].first,
                                                      xfs.children[base].second - xfs.children[base].first))
                             : defaultXf;
        // only the start tag changes; alignment and protection inside stay as they are
        XmlTagScanner inner(xf);
        XmlTag start;
        inner.next(start);
        std::string open = setAttribute(inner.text(start), "fillId", std::to_string(fillId));
        open = setAttribute(open, "applyFill", "1");
        newXfs += open + xf.substr(start.end);
        indexes.push_back(static_cast<std::uint32_t>(xfBase + i));
    }
    extend(CellXfs, xfDefaults, newXfs, (xfDefaults.empty() ? 0 : 1) + formats.size());
    return splice.apply(xml);
}

std::string newStylesPart(const std::vector<PaintedFormat>& formats, std::vector<std::uint32_t>& indexes) {
    const std::string base =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"></styleSheet>";
    return paintStylesPart(base, formats, indexes);
}

}  // namespace soronea::excel::writer
