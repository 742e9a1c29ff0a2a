#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "excel/ods/ods_number_styles.h"
#include "excel/ods/ods_pull.h"
#include "excel/string_pool.h"
#include "excel/style.h"

namespace soronea::excel::ods {

// The cell, text and table styles of an OpenDocument spreadsheet, resolved into the
// model's fonts and formats. A cell style inherits through its parents and, below them,
// from the document's default cell style; what no style says takes the office suite's
// own default (Liberation Sans, 10 pt).
class OdsStyles {
public:
    explicit OdsStyles(StyleTable& table) : table_(table) {}

    // Each section is read in place, just after its Start, through its End; past `limit`
    // bytes it throws OpenError TooLarge.
    // office:font-face-decls: style:font-name refers to these.
    void readFontFaces(PullParser& p, std::uint64_t limit);
    // office:styles or office:automatic-styles. Parts are added styles.xml first, so an
    // automatic style of content.xml replaces one of the same name in styles.xml.
    void readStyles(PullParser& p, bool automatic, std::uint64_t limit);
    // Fixes the workbook default font and format (index 0) from the "Default" cell style.
    // Call once every part is added and before any cellFormat().
    void finish();

    // The format index of a cell style; 0 for none or an unknown name.
    std::uint32_t cellFormat(std::string_view name);
    // The font a text span's style sets, attribute by attribute, over the cell's font.
    RunFont textRun(std::string_view name, const Font& cellFont) const;
    // style:column-width of a column style and style:row-height of a row style, in points.
    std::optional<double> columnWidth(std::string_view name) const;
    std::optional<double> rowHeight(std::string_view name) const;
    // A table style that says table:display="false".
    bool tableHidden(std::string_view name) const;
    const StyleTable& table() const { return table_; }

private:
    struct TextProps {
        std::optional<std::string> name;
        std::optional<double> sizePt;
        std::optional<double> sizePercent;
        std::optional<bool> bold;
        std::optional<bool> italic;
        std::optional<bool> strike;
        std::optional<Underline> underline;
        std::optional<std::optional<Rgb>> color;  // inner empty: the window's text colour
    };
    // What a style says of a cell's look besides its font; each unset leaves its parent's.
    struct CellProps {
        std::optional<BorderLine> left, right, top, bottom, diagonalUp, diagonalDown;
        std::optional<VerticalAlignment> vertical;
        std::optional<bool> wrap, shrink, repeat, stacked;
        std::optional<std::uint8_t> rotation;
        std::optional<HorizontalAlignment> horizontal;  // from fo:text-align
        std::optional<bool> alignByValue;               // style:text-align-source="value-type"
        std::optional<double> marginLeft;               // points
    };
    struct Entry {
        std::string parent;
        std::string dataStyle;
        TextProps text;
        CellProps cell;
        std::optional<std::optional<Rgb>> fill;  // outer: the style says; inner empty: transparent
        std::optional<bool> display;
        std::optional<double> extent;  // column width or row height, points
    };
    using Key = std::string;  // family + '\n' + name
    static Key key(std::string_view family, std::string_view name);

    // A style element through its End; its first properties element of each kind counts.
    Entry readEntry(PullParser& p, std::uint64_t from, std::uint64_t limit) const;
    TextProps readText(PullParser& p) const;
    const Entry* lookup(std::string_view family, std::string_view name, bool automaticFirst) const;
    // The style and its parents, nearest first.
    std::vector<const Entry*> chain(std::string_view family, std::string_view name) const;
    static void apply(const TextProps& t, Font& font);
    static void apply(const CellProps& c, CellProps& into);
    static void readCellProps(PullParser& p, CellProps& c);
    static void readParagraphProps(PullParser& p, CellProps& c);
    struct Resolved {
        Font font;
        std::optional<Rgb> fill;
        bool isDate = false;
        CellProps cell;
        std::string numberCode;  // empty: General
    };
    // The code of a data style, its mapped sections first.
    std::string numberCode(const std::string& name) const;
    std::uint32_t intern(const Resolved& r);
    Resolved resolve(std::string_view name) const;

    StyleTable& table_;
    std::unordered_map<std::string, std::string> fontFaces_;
    std::unordered_map<Key, Entry> named_;
    std::unordered_map<Key, Entry> automatic_;
    std::optional<Entry> defaultCell_;
    Font base_;
    std::optional<Rgb> baseFill_;
    CellProps baseCell_;
    std::unordered_set<std::string> dateStyles_;
    std::unordered_map<std::string, NumberStyle> numberStyles_;
    std::unordered_map<std::string, std::uint32_t> numFmtIds_;
    std::unordered_map<std::string, std::uint32_t> formatByName_;
    std::map<Font, std::uint32_t> fontIndex_;
    std::map<CellFormat, std::uint32_t> formatIndex_;
};

// "12pt", "0.5cm", "16px" in points; empty for what is no length.
std::optional<double> lengthInPoints(std::string_view text);
// "#rrggbb" as the model's colour; empty for "transparent" or anything else.
std::optional<Rgb> parseColor(std::string_view text);
// A border as fo:border writes it ("0.74pt solid #000000", "none") in the office suite's
// line styles; none for "none" or what is no border.
std::optional<BorderLine> parseBorder(std::string_view text);
// A family name with its quotes taken off ("'Liberation Sans'" -> "Liberation Sans").
std::string unquotedFamily(std::string_view text);

}  // namespace soronea::excel::ods
