/*
 * Makes the texts that describe a cell and decides which criteria tell two cells apart. textsOf
 * makes one cell's texts for a chosen set of criteria. cellTexts asks it for all of them, while
 * describeDifference runs it on both cells with the same set, compares the results and then lets
 * the noise settings take back differences of value.
 */
#include "engine/difference_texts.h"

#include "engine/value_noise.h"

namespace soronea::engine {
namespace {

// The texts of one cell, found once, with only the texts of the criteria `made` names.
CellTexts textsOf(const excel::WorkbookData& book, const excel::Sheet& sheet, std::uint32_t row, std::uint32_t col,
                  const std::array<bool, kCriterionCount>& made) {
    const excel::Cell* cell = sheet.find(row, col);
    const excel::Value value = cell ? book.value(*cell) : excel::Value{};
    bool fontWanted = false;
    // The font is looked up only if a wanted criterion reads it. A position without a cell still
    // gets a font and a format, both found from the sheet, row and column.
    for (const Criterion& c : kCriteria) fontWanted = fontWanted || (made[indexOf(c.id)] && c.fromFont);
    const excel::EffectiveFont font =
        !fontWanted ? excel::EffectiveFont{} : cell ? book.font(*cell) : book.font(sheet, row, col);
    const std::uint32_t format = cell ? cell->format() : sheet.effectiveFormat(row, col);
    CellTexts t;
    for (const Criterion& c : kCriteria)
        if (made[indexOf(c.id)]) t.texts[indexOf(c.id)] = c.textOf({value, font, book, sheet, row, col, format});
    if (made[indexOf(CriterionId::Value)]) t.shownValue = shownText(value);
    return t;
}

}  // namespace

CellTexts cellTexts(const excel::WorkbookData& book, const excel::Sheet& sheet, std::uint32_t row,
                    std::uint32_t col) {
    std::array<bool, kCriterionCount> all;
    all.fill(true);
    return textsOf(book, sheet, row, col, all);
}

DifferenceTexts describeDifference(const excel::WorkbookData& book1, const excel::Sheet& sheet1, std::uint32_t row1,
                                   std::uint32_t col1, const excel::WorkbookData& book2, const excel::Sheet& sheet2,
                                   std::uint32_t row2, std::uint32_t col2, const ComparisonSettings& settings,
                                   TextsWanted wanted) {
    // No criterion is marked in this result, so any() is false even for cells that differ.
    if (wanted == TextsWanted::None) return {};
    std::array<bool, kCriterionCount> made;
    for (const Criterion& c : kCriteria) made[indexOf(c.id)] = wanted == TextsWanted::All || isOn(settings, c);
    DifferenceTexts d{textsOf(book1, sheet1, row1, col1, made), textsOf(book2, sheet2, row2, col2, made)};
    // A criterion that is switched off is not marked, even when All had its texts made.
    for (const Criterion& c : kCriteria)
        d.differs[indexOf(c.id)] = isOn(settings, c) && d.one[c.id] != d.two[c.id];
    // The texts stay the files' own; only whether they count as different follows the noise left out.
    if (settings.noise.changesValues()) {
        ValueNoise noise(settings.noise);
        const excel::Value a = book1.value(sheet1, row1, col1), b = book2.value(sheet2, row2, col2);
        // Only marks already set are asked about, so leaving out noise can clear a difference but
        // never add one.
        for (const CriterionId id : {CriterionId::Value, CriterionId::Stored})
            if (d.differs[indexOf(id)]) d.differs[indexOf(id)] = noise.stillDiffer(id, a, nullptr, b, nullptr);
    }
    return d;
}

}  // namespace soronea::engine
