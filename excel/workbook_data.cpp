/*
 * Answers what a cell holds and how it looks by combining its stored entry with the workbook's
 * string pool and style table. The font and fill calls by position use the sheet's effective
 * format where no cell is stored. Text values and font names are views, so the pool and the styles
 * must outlive them.
 */
#include "excel/workbook_data.h"

namespace soronea::excel {

// The reference stays good when more sheets are added, since a growing vector moves only the
// owning pointers.
Sheet& WorkbookData::addSheet(std::string name, SheetKind kind) {
    auto sheet = std::make_unique<Sheet>();
    sheet->name = std::move(name);
    sheet->kind = kind;
    sheets.push_back(std::move(sheet));
    return *sheets.back();
}

Value WorkbookData::value(const Cell& cell) const {
    Value v;
    v.kind = cell.kind();
    // Only the field that the kind uses is filled; the others keep their defaults.
    switch (cell.kind()) {
    case ValueKind::Empty: break;
    case ValueKind::Number:
    case ValueKind::Date:
    case ValueKind::Boolean: v.number = cell.number; break;
    case ValueKind::Text: v.text = strings.get(cell.string); break;
    case ValueKind::Error: v.errorCode = cell.error; break;
    }
    return v;
}

Value WorkbookData::value(const Sheet& sheet, std::uint32_t row, std::uint32_t col) const {
    if (const Cell* c = sheet.find(row, col)) return value(*c);
    return Value{};
}

EffectiveFont WorkbookData::font(const Sheet& sheet, std::uint32_t row, std::uint32_t col) const {
    if (const Cell* cell = sheet.find(row, col)) return font(*cell);
    const Font& base = styles.fontOf(sheet.effectiveFormat(row, col));
    return EffectiveFont{base.name, base.size, base.bold};
}

EffectiveFont WorkbookData::font(const Cell& c) const {
    const Cell* cell = &c;
    const Font& base = styles.fontOf(cell->format());
    EffectiveFont f{base.name, base.size, base.bold};
    if (cell->kind() != ValueKind::Text) return f;
    const auto* runs = strings.runs(cell->string);
    if (!runs || runs->empty()) return f;

    // Runs are compared by their final values, their own or the cell font's, so over an 11 point
    // base a run that states 11 agrees with one that states no size, while 11 and 14 leave the
    // size empty.
    const RunFont& first = runs->front();
    const std::string_view baseName = base.name;
    auto nameOf = [&](const RunFont& r) { return r.name ? std::string_view(*r.name) : baseName; };
    const std::string_view firstName = nameOf(first);
    const double firstSize = first.size.value_or(base.size);
    const bool firstBold = first.bold.value_or(base.bold);
    bool sameName = true, sameSize = true, sameBold = true;
    for (const RunFont& r : *runs) {
        sameName = sameName && nameOf(r) == firstName;
        sameSize = sameSize && r.size.value_or(base.size) == firstSize;
        sameBold = sameBold && r.bold.value_or(base.bold) == firstBold;
    }
    f.name = sameName ? std::optional<std::string_view>(firstName) : std::nullopt;
    f.size = sameSize ? std::optional<double>(firstSize) : std::nullopt;
    f.bold = sameBold ? std::optional<bool>(firstBold) : std::nullopt;
    return f;
}

std::optional<Rgb> WorkbookData::fill(const Sheet& sheet, std::uint32_t row, std::uint32_t col) const {
    if (auto p = sheet.painted(row, col)) return p;
    return styles.format(sheet.effectiveFormat(row, col)).fill;
}

}  // namespace soronea::excel
