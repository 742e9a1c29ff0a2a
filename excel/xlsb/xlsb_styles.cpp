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
    if (!f.u8(kind) || !f.u8(index) || !f.u16(tint) || !f.u8(red) || !f.u8(green) || !f.u8(blue) || !f.u8(alpha))
        return false;
    c.tint = static_cast<std::int16_t>(tint) / 32767.0;
    switch (kind >> 1) {
    case 0: c.kind = ColorRef::Kind::Auto; break;
    case 1:
        c.kind = ColorRef::Kind::Indexed;
        c.value = index;
        break;
    case 2:
        c.kind = ColorRef::Kind::Argb;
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

// The fill patterns by their number, as the XML names them: the resolver only tells
// none and solid from the others.
std::string patternName(std::uint32_t fls) {
    if (fls == 0) return "none";
    if (fls == 1) return "solid";
    if (fls == 0x28) return {};  // a gradient: no pattern colour
    return "pattern";
}

}  // namespace

void readStyles(Bytes part, const std::string& path, const std::string& partName,
                const std::vector<Rgb>& themeColors, StyleTable& styles) {
    xlsx::RawStyles raw;
    RecordReader rr(part, path, partName);
    Record r;
    bool inCellXfs = false, inPalette = false;
    while (rr.next(r)) {
        Fields f(r.body);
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
            xlsx::RawFont font;
            std::string name;
            if (!f.u16(height) || !f.u16(flags) || !f.u16(weight) || !f.skip(2 + 4) || !readColor(f, font.color) ||
                !f.skip(1) || !f.wideString(name))
                rr.fail(r, "bad font");
            font.size = height / 20.0;
            font.italic = flags & 2;
            font.bold = weight >= 700;
            font.name = std::move(name);
            raw.fonts.push_back(std::move(font));
            break;
        }
        case rec::Fill: {
            std::uint32_t fls = 0;
            xlsx::RawFill fill;
            if (!f.u32(fls) || !readColor(f, fill.fg) || !readColor(f, fill.bg)) rr.fail(r, "bad fill");
            fill.pattern = patternName(fls);
            raw.fills.push_back(std::move(fill));
            break;
        }
        case rec::Xf: {
            if (!inCellXfs) break;  // the cell style formats
            std::uint16_t parent = 0, numFmt = 0, font = 0, fill = 0;
            if (!f.u16(parent) || !f.u16(numFmt) || !f.u16(font) || !f.u16(fill)) rr.fail(r, "bad cell format");
            raw.xfs.push_back(xlsx::RawXf{numFmt, font, fill});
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
    xlsx::buildStyles(std::move(raw), themeColors, styles);
}

}  // namespace soronea::excel::xlsb
