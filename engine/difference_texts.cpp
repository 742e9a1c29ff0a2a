/*
 * Takes the texts of two cells and marks which of the enabled criteria tell them apart; both sides
 * go through the same conversion, so equality is decided on these texts and not on the raw values.
 */
#include "engine/difference_texts.h"

namespace soronea::engine {

CellTexts cellTexts(const excel::WorkbookData& book, const excel::Sheet& sheet, std::uint32_t row,
                    std::uint32_t col) {
    const excel::EffectiveFont f = book.font(sheet, row, col);
    return {textForm(book.value(sheet, row, col)), sizeText(f.size), boldText(f.bold), nameText(f.name)};
}

DifferenceTexts describeDifference(const excel::WorkbookData& book1, const excel::Sheet& sheet1, std::uint32_t row1,
                                   std::uint32_t col1, const excel::WorkbookData& book2, const excel::Sheet& sheet2,
                                   std::uint32_t row2, std::uint32_t col2, const ComparisonSettings& settings) {
    DifferenceTexts d{cellTexts(book1, sheet1, row1, col1), cellTexts(book2, sheet2, row2, col2)};
    // A criterion switched off stays false even when its texts differ, yet both texts remain
    // filled in for display.
    d.value = settings.gCompareText && d.one.value != d.two.value;
    d.size = settings.gCompareSize && d.one.size != d.two.size;
    d.bold = settings.gCompareBold && d.one.bold != d.two.bold;
    d.font = settings.gCompareFont && d.one.font != d.two.font;
    return d;
}

}  // namespace soronea::engine
