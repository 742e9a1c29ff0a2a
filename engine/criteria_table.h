#pragma once
#include <array>
#include <cstddef>
#include <string_view>

#include "engine/comparison_settings.h"
#include "engine/text_form.h"
#include "excel/workbook_data.h"

namespace soronea::engine {

// The criteria a comparison can apply, in the order it applies them and every output lists
// them. A new criterion is one entry here (and an id) plus what the readers store.
enum class CriterionId : std::size_t { Value, Size, Bold, Font };
inline constexpr std::size_t kCriterionCount = 4;

inline constexpr std::size_t indexOf(CriterionId id) { return static_cast<std::size_t>(id); }

struct Criterion {
    CriterionId id;
    std::string_view key;    // as --criteria and JSON spell it
    std::string_view label;  // as the list of differences, the report and the text output show it
    bool ComparisonSettings::*setting;
    // The text a cell is compared by, made from what the cell stores; empty where the
    // attribute varies inside the cell's text.
    AttrText (*textOf)(const excel::Value& value, const excel::EffectiveFont& font);
    // Made from the font: a cell's font is looked up only when such a text is wanted, so a
    // million differences by value need no font.
    bool fromFont;
    // Shown in quotes in the text output, so that an empty or spaced text can be seen.
    bool quoted;
};

extern const std::array<Criterion, kCriterionCount> kCriteria;

inline const Criterion& criterion(CriterionId id) { return kCriteria[indexOf(id)]; }
inline bool isOn(const ComparisonSettings& s, const Criterion& c) { return s.*(c.setting); }

// The criterion spelled `key`, or null.
const Criterion* criterionByKey(std::string_view key);

}  // namespace soronea::engine
