/*
 * Decodes the styles part of a binary workbook in one pass over its records and gathers fonts,
 * fills, borders, number formats, cell formats and a custom palette in a RawStyles. Colours stay
 * references (indexed, theme or direct) until buildStyles gets the whole set together with the
 * theme colours. Cell formats name their font, fill and border by number, so entries are appended
 * in file order, and one that cannot be decoded stops the read rather than shift those after it.
 * The small helpers turn the file's numbers into the model's enumerators, with a fallback for
 * values the model lacks.
 */
#include "excel/xlsb/biff12_records.h"
#include "excel/xlsb/xlsb_parts.h"
#include "excel/ooxml/xlsx_styles.h"

namespace soronea::excel::xlsb {
namespace {

using xlsx::ColorRef;

// A BrtColor: its kind in the high seven bits of the first byte, then a palette or theme
// index, a tint in 1/32767ths, and red, green, blue.
bool readColor(Fields& f, ColorRef& c) {
    std::uint8_t kind = 0, index = 0, red = 0, green = 0, blue = 0, alpha = 0;
    std::uint16_t tint = 0;
    // All eight bytes are read whatever the kind, so that the cursor ends on the field after the
    // colour even where most of them mean nothing.
    if (!f.u8(kind) || !f.u8(index) || !f.u16(tint) || !f.u8(red) || !f.u8(green) || !f.u8(blue) || !f.u8(alpha))
        return false;
    // The tint is signed: 0x4000 gives about 0.5, and 0x8001 is -32767 and gives -1.0.
    c.tint = static_cast<std::int16_t>(tint) / 32767.0;
    // The shift drops the low bit, so a first byte of 0x05 is kind 2 (direct) and 0x07 is kind 3
    // (theme).
    switch (kind >> 1) {
    case 0: c.kind = ColorRef::Kind::Auto; break;
    case 1:
        c.kind = ColorRef::Kind::Indexed;
        c.value = index;
        break;
    case 2:
        c.kind = ColorRef::Kind::Argb;
        // Packed as 0xRRGGBB, the alpha byte left out: red 0xFF, green 0x80, blue 0 give 0xFF8000.
        c.value = (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | blue;
        break;
    case 3:
        c.kind = ColorRef::Kind::Theme;
        c.value = index;
        break;
    default: c.kind = ColorRef::Kind::None; break;
    }
    return true;
}

// The fill patterns are numbered as the model orders them; 0x28 is a gradient.
FillPattern patternOf(std::uint32_t fls) {
    if (fls == 0x28) return FillPattern::Gradient;
    // The cast relies on the enumerators having the file's numbers; the bound keeps a larger
    // number from becoming a value the enum does not name.
    if (fls <= static_cast<std::uint32_t>(FillPattern::Gray0625)) return static_cast<FillPattern>(fls);
    return FillPattern::None;
}

// Works by number like the fill patterns: up to SlantDashDot the value is cast, above it the line
// counts as absent.
BorderStyle borderStyleOf(std::uint8_t dg) {
    return dg <= static_cast<std::uint8_t>(BorderStyle::SlantDashDot) ? static_cast<BorderStyle>(dg) : BorderStyle::None;
}

Underline underlineOf(std::uint8_t uls) {
    switch (uls) {
    case 0x01: return Underline::Single;
    case 0x02: return Underline::Double;
    case 0x21: return Underline::SingleAccounting;
    case 0x22: return Underline::DoubleAccounting;
    default: return Underline::None;
    }
}

// A Blxf: the line style, a reserved byte, the colour.
bool readBorderLine(Fields& f, xlsx::RawBorderLine& line) {
    std::uint8_t dg = 0;
    if (!f.u8(dg) || !f.skip(1) || !readColor(f, line.color)) return false;
    line.style = borderStyleOf(dg);
    return true;
}

// The stops of a gradient after the fill's fixed fields: its first stop's colour as the
// foreground, its last's as the background.
bool readGradientStops(Fields& f, xlsx::RawFill& fill) {
    std::uint32_t count = 0;
    // Steps over 44 bytes, one field of four bytes and five of eight, to reach the number of
    // stops.
    if (!f.skip(4 + 5 * 8) || !f.u32(count)) return false;
    // A stop takes 16 bytes, eight of colour and eight skipped. Dividing what is left avoids the
    // overflow that count * 16 could have: 40 bytes left allow two stops.
    if (count > f.left() / 16) return false;  // a count the record cannot hold
    for (std::uint32_t i = 0; i < count; ++i) {
        xlsx::ColorRef c;
        if (!readColor(f, c) || !f.skip(8)) return false;
        if (i == 0) fill.fg = c;
        // Overwritten at each stop, so the last one remains; a single stop gives both colours.
        fill.bg = c;
    }
    return true;
}

}  // namespace

void readStyles(Bytes part, const std::string& path, const std::string& partName,
                const std::vector<Rgb>& themeColors, StyleTable& styles) {
    xlsx::RawStyles raw;
    RecordReader rr(part, path, partName);
    Record r;
    // Cell formats and palette colours count only between their begin and end records; these flags
    // remember which list is open.
    bool inCellXfs = false, inPalette = false;
    std::uint64_t records = 0;
    while (rr.next(r)) {
        Fields f(r.body);
        // Counted before the switch, so formats outside the cell list count too. The division
        // rounds down: the first three records count as 0, and 4000 records are tested as 1000.
        if (r.type == rec::Font || r.type == rec::Fill || r.type == rec::Border || r.type == rec::Xf)
            requireStyleCount(++records / 4, path, partName);  // of the four kinds together
        switch (r.type) {
        case rec::BeginCellXfs: inCellXfs = true; break;
        case rec::EndCellXfs: inCellXfs = false; break;
        case rec::BeginIndexedColors: inPalette = true; break;
        case rec::EndIndexedColors: inPalette = false; break;
        case rec::Fmt: {
            std::uint16_t id = 0;
            std::string code;
            if (!f.u16(id) || !f.wideString(code)) rr.fail(r, "bad number format");
            raw.numFmts.emplace_back(id, std::move(code));
            break;
        }
        case rec::Font: {
            std::uint16_t height = 0, flags = 0, weight = 0;
            std::uint8_t underline = 0;
            xlsx::RawFont font;
            std::string name;
            // The conditions run left to right, so their order is the record's layout, skipped
            // bytes included; moving one would misread all after it.
            if (!f.u16(height) || !f.u16(flags) || !f.u16(weight) || !f.skip(2) || !f.u8(underline) || !f.skip(3) ||
                !readColor(f, font.color) || !f.skip(1) || !f.wideString(name))
                rr.fail(r, "bad font");
            // Stored in twentieths of a point: 220 is 11 points.
            font.size = height / 20.0;
            font.italic = flags & 2;
            font.strike = flags & 8;
            font.underline = underlineOf(underline);
            // Bold comes from the weight, not from a flag: 400 is regular, 700 and above is bold.
            font.bold = weight >= 700;
            font.name = std::move(name);
            raw.fonts.push_back(std::move(font));
            break;
        }
        case rec::Fill: {
            std::uint32_t fls = 0;
            xlsx::RawFill fill;
            if (!f.u32(fls) || !readColor(f, fill.fg) || !readColor(f, fill.bg)) rr.fail(r, "bad fill");
            fill.pattern = patternOf(fls);
            if (fill.pattern == FillPattern::Gradient) {
                // The two colours just read give way to those of the stops. The second reset is
                // needed because a failure at a later stop comes after the first has already set
                // them.
                fill.fg = fill.bg = {};
                // a gradient without readable stops keeps its kind, not its colours
                if (!readGradientStops(f, fill)) fill.fg = fill.bg = {};
            }
            raw.fills.push_back(std::move(fill));
            break;
        }
        case rec::Border: {
            std::uint8_t diagonals = 0;
            xlsx::RawBorder border;
            if (!f.u8(diagonals) || !readBorderLine(f, border.top) || !readBorderLine(f, border.bottom) ||
                !readBorderLine(f, border.left) || !readBorderLine(f, border.right) ||
                !readBorderLine(f, border.diagonal))
                rr.fail(r, "bad border");
            border.diagonalDown = diagonals & 1;
            border.diagonalUp = diagonals & 2;
            raw.borders.push_back(border);
            break;
        }
        case rec::Xf: {
            if (!inCellXfs) break;  // the cell style formats
            std::uint16_t parent = 0, numFmt = 0, font = 0, fill = 0, border = 0, flags = 0;
            std::uint8_t rotation = 0, indent = 0;
            // The parent is read only to move past it. Without these four numbers there is no
            // format to keep, so the read stops.
            if (!f.u16(parent) || !f.u16(numFmt) || !f.u16(font) || !f.u16(fill)) rr.fail(r, "bad cell format");
            xlsx::RawXf xf{numFmt, font, fill, 0, {}};
            // the border and alignment follow; a short record leaves them unset
            if (f.u16(border) && f.u8(rotation) && f.u8(indent) && f.u16(flags)) {
                xf.border = border;
                Alignment& a = xf.alignment;
                a.rotation = xlsx::rotationOf(rotation);
                a.indent = indent;
                // Three bits each: flags 0x51 give h = 1 and v = 2, with the wrap bit 0x40 set.
                // The horizontal value is cast as it is, while a vertical one above 4 falls back
                // to Bottom.
                const unsigned h = flags & 7, v = (flags >> 3) & 7;
                a.horizontal = static_cast<HorizontalAlignment>(h);
                a.vertical = v <= 4 ? static_cast<VerticalAlignment>(v) : VerticalAlignment::Bottom;
                a.wrap = flags & 0x40;
                a.shrink = flags & 0x100;
            }
            // Added even when the record was short, as cells refer to formats by their position in
            // this list.
            raw.xfs.push_back(xf);
            break;
        }
        case rec::IndexedColor: {
            std::uint8_t red = 0, green = 0, blue = 0;
            if (inPalette && f.u8(red) && f.u8(green) && f.u8(blue)) raw.palette.push_back(rgb(red, green, blue));
            break;
        }
        default: break;
        }
    }
    // Runs after the last record because colours can refer to the palette, which has to be
    // complete by then.
    xlsx::buildStyles(std::move(raw), themeColors, styles);
}

}  // namespace soronea::excel::xlsb
