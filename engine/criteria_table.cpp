#include "engine/criteria_table.h"

namespace soronea::engine {

const std::array<Criterion, kCriterionCount> kCriteria{{
    {CriterionId::Value, "value", "テキスト", &ComparisonSettings::gCompareText,
     [](const CellSubject& c) -> AttrText { return textForm(c.value); }, false, true, CriterionPlace::Options},
    {CriterionId::Size, "size", "サイズ", &ComparisonSettings::gCompareSize,
     [](const CellSubject& c) { return sizeText(c.font.size); }, true, false, CriterionPlace::Options},
    {CriterionId::Bold, "bold", "太さ", &ComparisonSettings::gCompareBold,
     [](const CellSubject& c) { return boldText(c.font.bold); }, true, false, CriterionPlace::Options},
    {CriterionId::Font, "font", "フォント", &ComparisonSettings::gCompareFont,
     [](const CellSubject& c) { return nameText(c.font.name); }, true, true, CriterionPlace::Options},
    {CriterionId::Formula, "formula", "数式", &ComparisonSettings::compareFormula,
     [](const CellSubject& c) -> AttrText { return c.sheet.formulaAt(c.row, c.col).value_or(std::string()); }, false,
     true, CriterionPlace::Details},
    {CriterionId::Stored, "stored", "保存値", &ComparisonSettings::compareStored,
     [](const CellSubject& c) -> AttrText { return storedText(c.value); }, false, true, CriterionPlace::Details},
}};

const Criterion* criterionByKey(std::string_view key) {
    for (const Criterion& c : kCriteria)
        if (c.key == key) return &c;
    return nullptr;
}

}  // namespace soronea::engine
