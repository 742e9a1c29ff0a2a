#include "engine/difference_texts.h"

namespace soronea::engine {
namespace {

// The criteria whose texts are made.
struct Made {
    bool value, size, bold, font;
};

// The texts of one cell, found once, with only the texts asked for: a million differences
// by value need no font looked up.
CellTexts textsOf(const excel::WorkbookData& book, const excel::Sheet& sheet, std::uint32_t row, std::uint32_t col,
                  const Made& made) {
    CellTexts t;
    const excel::Cell* cell = sheet.find(row, col);
    if (made.value && cell) t.value = textForm(book.value(*cell));
    if (made.size || made.bold || made.font) {
        const excel::EffectiveFont f = cell ? book.font(*cell) : book.font(sheet, row, col);
        if (made.size) t.size = sizeText(f.size);
        if (made.bold) t.bold = boldText(f.bold);
        if (made.font) t.font = nameText(f.name);
    }
    return t;
}

}  // namespace

CellTexts cellTexts(const excel::WorkbookData& book, const excel::Sheet& sheet, std::uint32_t row,
                    std::uint32_t col) {
    return textsOf(book, sheet, row, col, {true, true, true, true});
}

DifferenceTexts describeDifference(const excel::WorkbookData& book1, const excel::Sheet& sheet1, std::uint32_t row1,
                                   std::uint32_t col1, const excel::WorkbookData& book2, const excel::Sheet& sheet2,
                                   std::uint32_t row2, std::uint32_t col2, const ComparisonSettings& settings,
                                   TextsWanted wanted) {
    if (wanted == TextsWanted::None) return {};
    const bool all = wanted == TextsWanted::All;
    const Made made{all || settings.gCompareText, all || settings.gCompareSize, all || settings.gCompareBold,
                    all || settings.gCompareFont};
    DifferenceTexts d{textsOf(book1, sheet1, row1, col1, made), textsOf(book2, sheet2, row2, col2, made)};
    d.value = settings.gCompareText && d.one.value != d.two.value;
    d.size = settings.gCompareSize && d.one.size != d.two.size;
    d.bold = settings.gCompareBold && d.one.bold != d.two.bold;
    d.font = settings.gCompareFont && d.one.font != d.two.font;
    return d;
}

}  // namespace soronea::engine
