/*
 * Reduces each attribute of a cell to a text, so that one comparison of texts can serve values,
 * fonts, formats and places alike. An entry ties the setting that switches a criterion on to the
 * function that makes its text from a CellSubject. Those functions read the value and font handed
 * to them, the workbook's styles by format index, or the sheet by row and column. Code that has an
 * id reaches an entry by index, and code that has a spelling goes through criterionByKey.
 */
#include "engine/criteria_table.h"

#include "engine/drawn_borders.h"
#include "engine/format_texts.h"

namespace soronea::engine {
namespace {

using Source = CriterionSource;
using Place = CriterionPlace;

// The font the styles give for the subject's format. Size, weight and name use c.font instead,
// which comes with the subject.
const excel::Font& fontOf(const CellSubject& c) { return c.book.styles.fontOf(c.format); }
const excel::CellFormat& formatOf(const CellSubject& c) { return c.book.styles.format(c.format); }

}  // namespace

// Entries must stand in the order of CriterionId, because criterion() uses the id as an index
// without checking it: Formula is 4, so it has to be the fifth entry. An entry left out would
// still compile and leave a last one with null setting and textOf. The four values after the
// function are source, fromFont, quoted and place, then isFormat. A lambda names AttrText as its
// return type where its expression may have another type, since it converts to textOf only if the
// return types are the same.
const std::array<Criterion, kCriterionCount> kCriteria{{
    {CriterionId::Value, "value", "テキスト", &ComparisonSettings::gCompareText,
     [](const CellSubject& c) -> AttrText { return textForm(c.value); }, Source::Cell, false, true, Place::Options,
     false},
    {CriterionId::Size, "size", "サイズ", &ComparisonSettings::gCompareSize,
     [](const CellSubject& c) { return sizeText(c.font.size); }, Source::Format, true, false, Place::Options, false},
    {CriterionId::Bold, "bold", "太さ", &ComparisonSettings::gCompareBold,
     [](const CellSubject& c) { return boldText(c.font.bold); }, Source::Format, true, false, Place::Options, false},
    {CriterionId::Font, "font", "フォント", &ComparisonSettings::gCompareFont,
     [](const CellSubject& c) { return nameText(c.font.name); }, Source::Format, true, true, Place::Options, false},
    {CriterionId::Formula, "formula", "数式", &ComparisonSettings::compareFormula,
     [](const CellSubject& c) -> AttrText { return c.sheet.formulaAt(c.row, c.col).value_or(std::string()); },
     Source::Cell, false, true, Place::Details, false},
    {CriterionId::Stored, "stored", "保存値", &ComparisonSettings::compareStored,
     [](const CellSubject& c) -> AttrText { return storedText(c.value); }, Source::Cell, false, true, Place::Details,
     false},
    {CriterionId::NumberFormat, "number_format", "表示形式", &ComparisonSettings::compareNumberFormat,
     [](const CellSubject& c) -> AttrText { return c.book.styles.numFmtCode(formatOf(c).numFmt); }, Source::Format,
     false, true, Place::Details, true},
    {CriterionId::FontColor, "font_color", "文字色", &ComparisonSettings::compareFontColor,
     [](const CellSubject& c) -> AttrText { return colorText(fontOf(c).color); }, Source::Format, false, false,
     Place::Details, true},
    {CriterionId::Fill, "fill", "塗りつぶし", &ComparisonSettings::compareFill,
     [](const CellSubject& c) -> AttrText { return fillText(formatOf(c).patternFill); }, Source::Format, false, false,
     Place::Details, true},
    {CriterionId::Italic, "italic", "斜体", &ComparisonSettings::compareItalic,
     [](const CellSubject& c) -> AttrText { return flagText(fontOf(c).italic); }, Source::Format, false, false,
     Place::Details, true},
    {CriterionId::Underline, "underline", "下線", &ComparisonSettings::compareUnderline,
     [](const CellSubject& c) -> AttrText { return underlineText(fontOf(c).underline); }, Source::Format, false, false,
     Place::Details, true},
    {CriterionId::Strike, "strike", "取り消し線", &ComparisonSettings::compareStrike,
     [](const CellSubject& c) -> AttrText { return flagText(fontOf(c).strike); }, Source::Format, false, false,
     Place::Details, true},
    {CriterionId::Border, "border", "罫線", &ComparisonSettings::compareBorder,
     [](const CellSubject& c) -> AttrText { return bordersText(drawnBorders(c.book, c.sheet, c.row, c.col)); },
     Source::Place, false, false, Place::Details, true},
    {CriterionId::Alignment, "alignment", "配置", &ComparisonSettings::compareAlignment,
     [](const CellSubject& c) -> AttrText { return alignmentText(formatOf(c).alignment); }, Source::Format, false,
     false, Place::Details, true},
    {CriterionId::Comment, "comment", "コメント", &ComparisonSettings::compareComment,
     [](const CellSubject& c) -> AttrText { return noteText(c.sheet.noteAt(c.row, c.col)); }, Source::Place, false,
     true, Place::Details, true},
    {CriterionId::Merge, "merge", "セル結合", &ComparisonSettings::compareMerge,
     [](const CellSubject& c) -> AttrText { return mergeText(c.sheet, c.row, c.col); }, Source::Place, false, false,
     Place::Details, true},
    {CriterionId::Hidden, "hidden", "非表示", &ComparisonSettings::compareHidden,
     [](const CellSubject& c) -> AttrText { return hiddenText(c.sheet.rowHidden(c.row), c.sheet.colHidden(c.col)); },
     Source::Place, false, false, Place::Details, true},
}};

// Matches the whole key with case, so "font" does not find "font_color". The result points into
// kCriteria and stays valid while the program runs.
const Criterion* criterionByKey(std::string_view key) {
    for (const Criterion& c : kCriteria)
        if (c.key == key) return &c;
    return nullptr;
}

}  // namespace soronea::engine
