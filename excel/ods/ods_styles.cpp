#include "excel/ods/ods_styles.h"

#include <algorithm>

#include "excel/hex_digit.h"
#include "excel/ods/ods_values.h"

namespace soronea::excel::ods {
namespace {

constexpr int kMaxParents = 64;  // a loop of parents must not hang the reader

bool isTrue(std::string_view v) { return v == "true" || v == "1"; }

std::optional<bool> parseWeight(std::string_view w) {
    if (w.empty()) return std::nullopt;
    if (w == "bold") return true;
    if (w == "normal") return false;
    if (const auto v = parseNumber(w)) return *v >= 700;
    return std::nullopt;
}

}  // namespace

std::optional<double> lengthInPoints(std::string_view text) {
    struct Unit {
        std::string_view suffix;
        double points;
    };
    constexpr Unit units[] = {{"pt", 1.0}, {"pc", 12.0}, {"px", 0.75}, {"in", 72.0}, {"cm", 72.0 / 2.54},
                              {"mm", 72.0 / 25.4}};
    for (const Unit& u : units) {
        if (text.size() > u.suffix.size() && text.ends_with(u.suffix)) {
            if (const auto v = parseNumber(text.substr(0, text.size() - u.suffix.size())); v && *v > 0)
                return *v * u.points;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<Rgb> parseColor(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    int v[6];
    for (int i = 0; i < 6; ++i)
        if ((v[i] = hexDigit(text[static_cast<std::size_t>(i) + 1])) < 0) return std::nullopt;
    return rgb(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
}

std::string unquotedFamily(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

OdsStyles::Key OdsStyles::key(std::string_view family, std::string_view name) {
    Key k;
    k.reserve(family.size() + name.size() + 1);
    k.append(family).append(1, '\n').append(name);
    return k;
}

void OdsStyles::readFontFaces(PullParser& p, std::uint64_t limit) {
    const std::uint64_t from = p.tagOffset();
    const std::size_t depth = p.depth();
    while (p.nextChild(depth)) {
        p.bound(from, limit);
        if (p.name() == "style:font-face") {
            const std::string_view name = p.attr("style:name");
            const std::string_view family = p.attr("svg:font-family");
            if (!name.empty())
                fontFaces_[std::string(name)] = family.empty() ? std::string(name) : unquotedFamily(family);
        }
        p.skip();
    }
    p.bound(from, limit);
}

OdsStyles::TextProps OdsStyles::readText(PullParser& p) const {
    TextProps t;
    if (const std::string_view fn = p.attr("style:font-name"); !fn.empty()) {
        const auto it = fontFaces_.find(std::string(fn));
        t.name = it != fontFaces_.end() ? it->second : std::string(fn);
    } else if (const std::string_view ff = p.attr("fo:font-family"); !ff.empty()) {
        t.name = unquotedFamily(ff);
    }
    const std::string_view size = p.attr("fo:font-size");
    if (size.ends_with('%')) {
        if (const auto v = parseNumber(size.substr(0, size.size() - 1)); v && *v > 0) t.sizePercent = *v;
    } else if (const auto pt = lengthInPoints(size)) {
        t.sizePt = *pt;
    }
    t.bold = parseWeight(p.attr("fo:font-weight"));
    return t;
}

OdsStyles::Entry OdsStyles::readEntry(PullParser& p, std::uint64_t from, std::uint64_t limit) const {
    Entry e;
    e.parent = p.attr("style:parent-style-name");
    e.dataStyle = p.attr("style:data-style-name");
    bool text = false, cell = false, table = false, column = false, row = false;
    std::optional<double> columnWidth, rowHeight;
    const std::size_t depth = p.depth();
    while (p.nextChild(depth)) {
        p.bound(from, limit);
        const std::string_view n = p.name();
        if (n == "style:text-properties" && !text) {
            text = true;
            e.text = readText(p);
        } else if (n == "style:table-cell-properties" && !cell) {
            cell = true;
            if (p.has("fo:background-color")) e.fill = parseColor(p.attr("fo:background-color"));
        } else if (n == "style:table-properties" && !table) {
            table = true;
            if (p.has("table:display")) e.display = isTrue(p.attr("table:display"));
        } else if (n == "style:table-column-properties" && !column) {
            column = true;
            columnWidth = lengthInPoints(p.attr("style:column-width"));
        } else if (n == "style:table-row-properties" && !row) {
            row = true;
            rowHeight = lengthInPoints(p.attr("style:row-height"));
        }
        p.skip();
    }
    // a row style's height wins over a column width in the same style, wherever written
    if (column) e.extent = columnWidth;
    if (row) e.extent = rowHeight;
    return e;
}

void OdsStyles::readStyles(PullParser& p, bool automatic, std::uint64_t limit) {
    const std::uint64_t from = p.tagOffset();
    const std::size_t depth = p.depth();
    while (p.nextChild(depth)) {
        p.bound(from, limit);
        const std::string_view n = p.name();
        if (n == "style:style") {
            const std::string name(p.attr("style:name"));
            const std::string family(p.attr("style:family"));
            if (name.empty()) {
                p.skip();
                continue;
            }
            auto& map = automatic ? automatic_ : named_;
            map.insert_or_assign(key(family, name), readEntry(p, from, limit));
        } else if (n == "style:default-style") {
            const bool cellDefault = p.attr("style:family") == "table-cell";
            Entry e = readEntry(p, from, limit);
            if (cellDefault) defaultCell_ = std::move(e);
        } else {
            if (n == "number:date-style" || n == "number:time-style")
                if (const std::string_view name = p.attr("style:name"); !name.empty())
                    dateStyles_.insert(std::string(name));
            p.skip();
        }
    }
    p.bound(from, limit);
}

const OdsStyles::Entry* OdsStyles::lookup(std::string_view family, std::string_view name,
                                          bool automaticFirst) const {
    const Key k = key(family, name);
    const auto& first = automaticFirst ? automatic_ : named_;
    const auto& second = automaticFirst ? named_ : automatic_;
    if (auto it = first.find(k); it != first.end()) return &it->second;
    if (auto it = second.find(k); it != second.end()) return &it->second;
    return nullptr;
}

std::vector<const OdsStyles::Entry*> OdsStyles::chain(std::string_view family, std::string_view name) const {
    std::vector<const Entry*> out;
    // A cell names an automatic style or a named one; parents are always named styles.
    const Entry* e = lookup(family, name, true);
    while (e && out.size() < kMaxParents) {
        out.push_back(e);
        if (e->parent.empty()) break;
        e = lookup(family, e->parent, false);
    }
    // The office suites root every cell style in "Default": a cell style that names no
    // parent (the other suite's export writes "Hyperlink" so) still takes its font.
    if (family == "table-cell" && !out.empty() && out.back()->parent.empty()) {
        const Entry* root = lookup(family, "Default", false);
        if (root && std::find(out.begin(), out.end(), root) == out.end()) out.push_back(root);
    }
    return out;
}

void OdsStyles::apply(const TextProps& t, Font& font) {
    if (t.name) font.name = *t.name;
    if (t.sizePt) font.size = *t.sizePt;
    else if (t.sizePercent) font.size = font.size * *t.sizePercent / 100.0;
    if (t.bold) font.bold = *t.bold;
}

std::uint32_t OdsStyles::intern(const Font& font, std::optional<Rgb> fill, bool isDate) {
    const auto fk = std::make_tuple(font.name, font.size, font.bold);
    std::uint32_t fi;
    if (auto it = fontIndex_.find(fk); it != fontIndex_.end()) {
        fi = it->second;
    } else {
        fi = static_cast<std::uint32_t>(table_.fonts.size());
        table_.fonts.push_back(font);
        fontIndex_.emplace(fk, fi);
    }
    const auto xk = std::make_tuple(fi, fill, isDate);
    if (auto it = formatIndex_.find(xk); it != formatIndex_.end()) return it->second;
    CellFormat cf;
    cf.font = fi;
    cf.fill = fill;
    cf.isDate = isDate;
    const auto index = static_cast<std::uint32_t>(table_.formats.size());
    table_.formats.push_back(cf);
    formatIndex_.emplace(xk, index);
    return index;
}

void OdsStyles::finish() {
    // Below every chain lies the document's default cell style; the "Default" named
    // style is only the parent most writers give their styles, and the style of a cell
    // that names none.
    base_ = Font{};
    base_.name = "Liberation Sans";
    base_.size = 10;
    baseFill_ = std::nullopt;
    if (defaultCell_) {
        apply(defaultCell_->text, base_);
        if (defaultCell_->fill) baseFill_ = *defaultCell_->fill;
    }
    formatByName_.clear();

    const Resolved d = resolve("Default");
    table_.fonts.assign(1, d.font);
    table_.formats.assign(1, CellFormat{});
    table_.formats[0].fill = d.fill;
    table_.formats[0].isDate = d.isDate;
    fontIndex_.clear();
    formatIndex_.clear();
    fontIndex_.emplace(std::make_tuple(d.font.name, d.font.size, d.font.bold), 0);
    formatIndex_.emplace(std::make_tuple(0u, d.fill, d.isDate), 0);
    formatByName_.emplace("", 0);
    formatByName_.emplace("Default", 0);
}

OdsStyles::Resolved OdsStyles::resolve(std::string_view name) const {
    Resolved r{base_, baseFill_, false};
    const auto styles = chain("table-cell", name);
    for (auto it = styles.rbegin(); it != styles.rend(); ++it) {
        apply((*it)->text, r.font);
        if ((*it)->fill) r.fill = *(*it)->fill;
    }
    for (const Entry* e : styles) {
        if (!e->dataStyle.empty()) {
            r.isDate = dateStyles_.count(e->dataStyle) > 0;
            break;
        }
    }
    return r;
}

std::uint32_t OdsStyles::cellFormat(std::string_view name) {
    if (auto it = formatByName_.find(std::string(name)); it != formatByName_.end()) return it->second;
    std::uint32_t index = 0;
    if (lookup("table-cell", name, true)) {
        const Resolved r = resolve(name);
        index = intern(r.font, r.fill, r.isDate);
    }
    formatByName_.emplace(std::string(name), index);
    return index;
}
RunFont OdsStyles::textRun(std::string_view name, const Font& cellFont) const {
    RunFont run;
    if (name.empty()) return run;
    const auto styles = chain("text", name);
    Font font = cellFont;
    for (auto it = styles.rbegin(); it != styles.rend(); ++it) {
        const TextProps& t = (*it)->text;
        apply(t, font);
        if (t.name) run.name = font.name;
        if (t.sizePt || t.sizePercent) run.size = font.size;
        if (t.bold) run.bold = font.bold;
    }
    return run;
}

std::optional<double> OdsStyles::columnWidth(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    for (const Entry* e : chain("table-column", name))
        if (e->extent) return e->extent;
    return std::nullopt;
}

std::optional<double> OdsStyles::rowHeight(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    for (const Entry* e : chain("table-row", name))
        if (e->extent) return e->extent;
    return std::nullopt;
}

bool OdsStyles::tableHidden(std::string_view name) const {
    if (name.empty()) return false;
    for (const Entry* e : chain("table", name))
        if (e->display) return !*e->display;
    return false;
}

}  // namespace soronea::excel::ods
