#include "engine/criteria_table.h"

namespace soronea::engine {

const std::array<Criterion, kCriterionCount> kCriteria{{
    {CriterionId::Value, "value", "テキスト", &ComparisonSettings::gCompareText,
     [](const excel::Value& v, const excel::EffectiveFont&) -> AttrText { return textForm(v); }, false, true},
    {CriterionId::Size, "size", "サイズ", &ComparisonSettings::gCompareSize,
     [](const excel::Value&, const excel::EffectiveFont& f) { return sizeText(f.size); }, true, false},
    {CriterionId::Bold, "bold", "太さ", &ComparisonSettings::gCompareBold,
     [](const excel::Value&, const excel::EffectiveFont& f) { return boldText(f.bold); }, true, false},
    {CriterionId::Font, "font", "フォント", &ComparisonSettings::gCompareFont,
     [](const excel::Value&, const excel::EffectiveFont& f) { return nameText(f.name); }, true, true},
}};

const Criterion* criterionByKey(std::string_view key) {
    for (const Criterion& c : kCriteria)
        if (c.key == key) return &c;
    return nullptr;
}

}  // namespace soronea::engine
