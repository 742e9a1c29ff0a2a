#include "engine/difference_texts.h"

namespace soronea::engine {

CellTexts cellTexts(const excel::WorkbookData& book, const excel::Sheet& sheet, std::uint32_t row,
                    std::uint32_t col) {
    const excel::Value value = book.value(sheet, row, col);
    const excel::EffectiveFont font = book.font(sheet, row, col);
    CellTexts t;
    for (const Criterion& c : kCriteria) t.texts[indexOf(c.id)] = c.textOf(value, font);
    return t;
}

DifferenceTexts describeDifference(const excel::WorkbookData& book1, const excel::Sheet& sheet1, std::uint32_t row1,
                                   std::uint32_t col1, const excel::WorkbookData& book2, const excel::Sheet& sheet2,
                                   std::uint32_t row2, std::uint32_t col2, const ComparisonSettings& settings) {
    DifferenceTexts d{cellTexts(book1, sheet1, row1, col1), cellTexts(book2, sheet2, row2, col2)};
    for (const Criterion& c : kCriteria)
        d.differs[indexOf(c.id)] = isOn(settings, c) && d.one[c.id] != d.two[c.id];
    return d;
}

}  // namespace soronea::engine
