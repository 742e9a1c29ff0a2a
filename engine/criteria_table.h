#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/comparison_settings.h"
#include "engine/text_form.h"
#include "excel/workbook_data.h"

namespace soronea::engine {

// The criteria a comparison can apply, in the order it applies them and every output lists
// them. A new criterion is one entry here (and an id) plus what the readers store.
enum class CriterionId : std::size_t {
    Value, Size, Bold, Font, Formula, Stored, NumberFormat, FontColor, Fill, Italic, Underline, Strike, Border,
    Alignment, Comment, Merge, Hidden
};
inline constexpr std::size_t kCriterionCount = 17;

inline constexpr std::size_t indexOf(CriterionId id) { return static_cast<std::size_t>(id); }

// What a criterion's text is made from: one cell, absent or not, of a sheet, with the
// format that governs it.
struct CellSubject {
    const excel::Value& value;
    const excel::EffectiveFont& font;
    const excel::WorkbookData& book;
    const excel::Sheet& sheet;
    std::uint32_t row, col;
    std::uint32_t format;
};

// What a criterion's text depends on. A Format criterion's text follows from the cell's
// format alone (and, for the font's size, weight and name, from a rich text's runs), so
// cells of one format compare alike and empty cells compare as runs of their row's or
// column's format; a Place criterion's depends on where the cell stands (its neighbours'
// borders, a note, a merged area, a hidden row or column) and is compared where the sheets
// state such a thing.
enum class CriterionSource { Cell, Format, Place };

// Where the window sets a criterion: the options dialog holds the first four, the detail
// dialog opened from it the rest.
enum class CriterionPlace { Options, Details };

struct Criterion {
    CriterionId id;
    std::string_view key;    // as --criteria and JSON spell it
    std::string_view label;  // as the list of differences, the report and the text output show it
    bool ComparisonSettings::*setting;
    // The text a cell is compared by, made from what the cell stores; empty where the
    // attribute varies inside the cell's text.
    AttrText (*textOf)(const CellSubject& cell);
    CriterionSource source;
    // Made from the font: a cell's font is looked up only when such a text is wanted, so a
    // million differences by value need no font.
    bool fromFont;
    // Shown in quotes in the text output, so that an empty or spaced text can be seen.
    bool quoted;
    CriterionPlace place;
    // Switched by the detail dialog's "書式すべて".
    bool isFormat;
};

extern const std::array<Criterion, kCriterionCount> kCriteria;

inline const Criterion& criterion(CriterionId id) { return kCriteria[indexOf(id)]; }
inline bool isOn(const ComparisonSettings& s, const Criterion& c) { return s.*(c.setting); }

// The criterion spelled `key`, or null.
const Criterion* criterionByKey(std::string_view key);

}  // namespace soronea::engine
