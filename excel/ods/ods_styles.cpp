#include "excel/ods/ods_styles.h"

#include <algorithm>
#include <cmath>

#include "excel/hex_digit.h"
#include "excel/ods/ods_values.h"

namespace soronea::excel::ods {
namespace {

constexpr int kMaxParents = 64;  // a loop of parents must not hang the reader

bool isTrue(std::string_view v) { return v == "true" || v == "1"; }

// Empty means the style says nothing, so the parent's weight stays. Numbers count as bold from 700
// up: "700" is bold, "600" is not.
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
        // The text must be longer than the suffix, so a bare "pt" is no length. "16px" gives 16 *
        // 0.75 = 12 points; zero or a negative number gives nothing.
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

std::optional<BorderLine> parseBorder(std::string_view text) {
    // width, style and colour in any order, separated by spaces
    double width = -1;
    std::string_view style;
    std::optional<Rgb> color;
    while (!text.empty()) {
        const auto space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        if (word.empty()) continue;
        if (const auto c = parseColor(word)) color = c;
        else if (const auto w = lengthInPoints(word)) width = *w;
        else if (word == "thin") width = 0.75;
        else if (word == "medium") width = 1.75;
        else if (word == "thick") width = 2.5;
        else style = word;
    }
    if (style.empty() || style == "none" || style == "hidden" || width == 0) return std::nullopt;
    if (width < 0) width = 0.75;
    // The widths the office suite gives its own line styles: hair under half a point,
    // thin to a point, medium to two, thick past that.
    const bool heavy = width > 1.0;
    BorderStyle s;
    if (style == "double" || style == "double-thin") s = BorderStyle::Double;
    else if (style == "dotted") s = width < 0.5 ? BorderStyle::Hair : BorderStyle::Dotted;
    else if (style == "fine-dashed") s = BorderStyle::Hair;
    else if (style == "dashed") s = heavy ? BorderStyle::MediumDashed : BorderStyle::Dashed;
    else if (style == "dash-dot") s = heavy ? BorderStyle::MediumDashDot : BorderStyle::DashDot;
    else if (style == "dash-dot-dot") s = heavy ? BorderStyle::MediumDashDotDot : BorderStyle::DashDotDot;
    else if (width < 0.5) s = BorderStyle::Hair;
    else if (width <= 1.0) s = BorderStyle::Thin;
    else if (width <= 2.0) s = BorderStyle::Medium;
    else s = BorderStyle::Thick;
    return BorderLine{s, color.value_or(kBlack)};
}

std::string unquotedFamily(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

// The line break keeps the parts apart: without it, family "ab" with name "c" and family "a" with
// name "bc" would share a key.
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
    if (const std::string_view st = p.attr("fo:font-style"); !st.empty()) t.italic = st == "italic" || st == "oblique";
    if (const std::string_view lt = p.attr("style:text-line-through-style"); !lt.empty()) t.strike = lt != "none";
    if (const std::string_view us = p.attr("style:text-underline-style"); !us.empty()) {
        if (us == "none") t.underline = Underline::None;
        else t.underline = p.attr("style:text-underline-type") == "double" ? Underline::Double : Underline::Single;
    }
    if (p.attr("style:use-window-font-color") == "true") t.color = std::optional<Rgb>();
    else if (const auto c = parseColor(p.attr("fo:color"))) t.color = c;
    return t;
}

void OdsStyles::readCellProps(PullParser& p, CellProps& c) {
    if (p.has("fo:border")) c.left = c.right = c.top = c.bottom = parseBorder(p.attr("fo:border")).value_or(BorderLine{});
    const std::pair<std::string_view, std::optional<BorderLine>*> edges[] = {
        {"fo:border-left", &c.left},           {"fo:border-right", &c.right},
        {"fo:border-top", &c.top},             {"fo:border-bottom", &c.bottom},
        {"style:diagonal-bl-tr", &c.diagonalUp}, {"style:diagonal-tl-br", &c.diagonalDown}};
    for (const auto& [name, edge] : edges)
        if (p.has(name)) *edge = parseBorder(p.attr(name)).value_or(BorderLine{});
    if (const std::string_view v = p.attr("style:vertical-align"); !v.empty()) {
        if (v == "top") c.vertical = VerticalAlignment::Top;
        else if (v == "middle") c.vertical = VerticalAlignment::Center;
        else c.vertical = VerticalAlignment::Bottom;  // bottom, automatic
    }
    if (const std::string_view w = p.attr("fo:wrap-option"); !w.empty()) c.wrap = w == "wrap";
    if (const std::string_view s = p.attr("style:shrink-to-fit"); !s.empty()) c.shrink = isTrue(s);
    if (const std::string_view r = p.attr("style:repeat-content"); !r.empty()) c.repeat = isTrue(r);
    if (const std::string_view d = p.attr("style:direction"); !d.empty()) c.stacked = d == "ttb";
    if (const std::string_view src = p.attr("style:text-align-source"); !src.empty()) c.alignByValue = src == "value-type";
    if (const auto a = parseNumber(p.attr("style:rotation-angle"))) {
        // counterclockwise degrees; the office suite's rotations run 90 either way
        const double deg = std::fmod(std::fmod(*a, 360.0) + 360.0, 360.0);
        const long whole = std::lround(deg) % 360;
        if (whole <= 90) c.rotation = static_cast<std::uint8_t>(whole);
        else if (whole >= 270) c.rotation = static_cast<std::uint8_t>(90 + (360 - whole));
        else c.rotation = static_cast<std::uint8_t>(whole <= 180 ? 90 : 180);
    }
}

void OdsStyles::readParagraphProps(PullParser& p, CellProps& c) {
    if (const std::string_view a = p.attr("fo:text-align"); !a.empty()) {
        if (a == "center") c.horizontal = HorizontalAlignment::Center;
        else if (a == "end" || a == "right") c.horizontal = HorizontalAlignment::Right;
        else if (a == "justify") c.horizontal = HorizontalAlignment::Justify;
        else c.horizontal = HorizontalAlignment::Left;  // start, left
    }
    if (p.has("fo:margin-left")) c.marginLeft = lengthInPoints(p.attr("fo:margin-left")).value_or(0);
}

void OdsStyles::apply(const CellProps& c, CellProps& into) {
    const auto take = [](const auto& from, auto& to) {
        if (from) to = from;
    };
    take(c.left, into.left);
    take(c.right, into.right);
    take(c.top, into.top);
    take(c.bottom, into.bottom);
    take(c.diagonalUp, into.diagonalUp);
    take(c.diagonalDown, into.diagonalDown);
    take(c.vertical, into.vertical);
    take(c.wrap, into.wrap);
    take(c.shrink, into.shrink);
    take(c.repeat, into.repeat);
    take(c.stacked, into.stacked);
    take(c.rotation, into.rotation);
    take(c.horizontal, into.horizontal);
    take(c.alignByValue, into.alignByValue);
    take(c.marginLeft, into.marginLeft);
}

OdsStyles::Entry OdsStyles::readEntry(PullParser& p, std::uint64_t from, std::uint64_t limit) const {
    Entry e;
    e.parent = p.attr("style:parent-style-name");
    e.dataStyle = p.attr("style:data-style-name");
    bool text = false, cell = false, paragraph = false, table = false, column = false, row = false;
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
            readCellProps(p, e.cell);
        } else if (n == "style:paragraph-properties" && !paragraph) {
            paragraph = true;
            readParagraphProps(p, e.cell);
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
        } else if (isNumberStyle(n)) {
            const std::string name(p.attr("style:name"));
            if (!name.empty() && (n == "number:date-style" || n == "number:time-style")) dateStyles_.insert(name);
            NumberStyle style = readNumberStyle(p);
            if (!name.empty()) numberStyles_.insert_or_assign(name, std::move(style));
        } else {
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
    // A parent that is not found ends the walk, and the size limit ends a loop: two styles that
    // name each other as parent stop at 64 entries.
    while (e && out.size() < kMaxParents) {
        out.push_back(e);
        if (e->parent.empty()) break;
        e = lookup(family, e->parent, false);
    }
    // The office suites root every cell style in "Default": a cell style that names no
    // parent (the other suite's export writes "Hyperlink" so) still takes its font.
    if (family == "table-cell" && !out.empty() && out.back()->parent.empty()) {
        const Entry* root = lookup(family, "Default", false);
        // The search keeps "Default" from entering a chain that already holds it. Applied twice, a
        // percentage size in it would scale the font twice.
        if (root && std::find(out.begin(), out.end(), root) == out.end()) out.push_back(root);
    }
    return out;
}

void OdsStyles::apply(const TextProps& t, Font& font) {
    if (t.name) font.name = *t.name;
    if (t.sizePt) font.size = *t.sizePt;
    else if (t.sizePercent) font.size = font.size * *t.sizePercent / 100.0;
    if (t.bold) font.bold = *t.bold;
    if (t.italic) font.italic = *t.italic;
    if (t.strike) font.strike = *t.strike;
    if (t.underline) font.underline = *t.underline;
    if (t.color) font.color = *t.color;
}

std::uint32_t OdsStyles::intern(const Resolved& r) {
    std::uint32_t fi;
    if (auto it = fontIndex_.find(r.font); it != fontIndex_.end()) {
        fi = it->second;
    } else {
        fi = static_cast<std::uint32_t>(table_.fonts.size());
        table_.fonts.push_back(r.font);
        fontIndex_.emplace(r.font, fi);
    }
    CellFormat cf;
    cf.font = fi;
    cf.isDate = r.isDate;
    if (!r.numberCode.empty() && r.numberCode != "General") {
        auto it = numFmtIds_.find(r.numberCode);
        if (it == numFmtIds_.end()) {
            const auto id = static_cast<std::uint32_t>(164 + numFmtIds_.size());
            it = numFmtIds_.emplace(r.numberCode, id).first;
            table_.numFmtCodes.emplace_back(id, r.numberCode);
        }
        cf.numFmt = it->second;
    }
    if (r.fill) {
        cf.patternFill.pattern = FillPattern::Solid;
        cf.patternFill.foreground = r.fill;
    }
    cf.fill = shownColor(cf.patternFill);
    const CellProps& c = r.cell;
    cf.borders.left = c.left.value_or(BorderLine{});
    cf.borders.right = c.right.value_or(BorderLine{});
    cf.borders.top = c.top.value_or(BorderLine{});
    cf.borders.bottom = c.bottom.value_or(BorderLine{});
    cf.borders.diagonalUp = c.diagonalUp.value_or(BorderLine{});
    cf.borders.diagonalDown = c.diagonalDown.value_or(BorderLine{});
    Alignment& a = cf.alignment;
    if (c.repeat.value_or(false)) a.horizontal = HorizontalAlignment::Fill;
    else if (!c.alignByValue.value_or(false) && c.horizontal) a.horizontal = *c.horizontal;
    a.vertical = c.vertical.value_or(VerticalAlignment::Bottom);
    a.wrap = c.wrap.value_or(false);
    a.shrink = c.shrink.value_or(false);
    a.rotation = c.stacked.value_or(false) ? kStackedText : c.rotation.value_or(0);
    // the office suite indents by steps of 10 points
    if (c.marginLeft && *c.marginLeft > 0)
        a.indent = static_cast<std::uint8_t>(std::min(250.0, std::round(*c.marginLeft / 10.0)));
    if (auto it = formatIndex_.find(cf); it != formatIndex_.end()) return it->second;
    const auto index = static_cast<std::uint32_t>(table_.formats.size());
    table_.formats.push_back(cf);
    formatIndex_.emplace(cf, index);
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
    baseCell_ = CellProps{};
    if (defaultCell_) {
        apply(defaultCell_->text, base_);
        if (defaultCell_->fill) baseFill_ = *defaultCell_->fill;
        apply(defaultCell_->cell, baseCell_);
    }
    formatByName_.clear();

    const Resolved d = resolve("Default");
    table_.fonts.clear();
    table_.formats.clear();
    table_.numFmtCodes.clear();
    fontIndex_.clear();
    formatIndex_.clear();
    numFmtIds_.clear();
    intern(d);  // the default font and format take index 0
    formatByName_.emplace("", 0);
    formatByName_.emplace("Default", 0);
}

OdsStyles::Resolved OdsStyles::resolve(std::string_view name) const {
    Resolved r{base_, baseFill_, false, baseCell_, {}};
    const auto styles = chain("table-cell", name);
    for (auto it = styles.rbegin(); it != styles.rend(); ++it) {
        apply((*it)->text, r.font);
        if ((*it)->fill) r.fill = *(*it)->fill;
        apply((*it)->cell, r.cell);
    }
    for (const Entry* e : styles) {
        if (!e->dataStyle.empty()) {
            r.isDate = dateStyles_.count(e->dataStyle) > 0;
            r.numberCode = numberCode(e->dataStyle);
            break;
        }
    }
    return r;
}

std::string OdsStyles::numberCode(const std::string& name) const {
    const auto it = numberStyles_.find(name);
    if (it == numberStyles_.end()) return {};
    std::string out;
    for (const std::string& m : it->second.maps) {
        const auto section = numberStyles_.find(m);
        out += (section == numberStyles_.end() ? std::string("General") : section->second.code) + ";";
    }
    return out + it->second.code;
}

std::uint32_t OdsStyles::cellFormat(std::string_view name) {
    if (auto it = formatByName_.find(std::string(name)); it != formatByName_.end()) return it->second;
    std::uint32_t index = 0;
    if (lookup("table-cell", name, true)) {
        index = intern(resolve(name));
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

// The nearest style that states a display value decides, so a child can show what its parent
// hides. Without one the table is visible.
bool OdsStyles::tableHidden(std::string_view name) const {
    if (name.empty()) return false;
    for (const Entry* e : chain("table", name))
        if (e->display) return !*e->display;
    return false;
}

}  // namespace soronea::excel::ods
