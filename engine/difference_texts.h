#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/comparison_settings.h"
#include "engine/criteria_table.h"
#include "engine/text_form.h"
#include "excel/workbook_data.h"

namespace soronea::engine {

// A cell's texts for each criterion, as the comparison compares them (empty where the
// attribute varies inside the cell's text).
struct CellTexts {
    std::array<AttrText, kCriterionCount> texts;
    std::string shownValue;  // the value as it is shown to people (shownText), with the value's text
    const AttrText& operator[](CriterionId id) const { return texts[indexOf(id)]; }
};

CellTexts cellTexts(const excel::WorkbookData& book, const excel::Sheet& sheet, std::uint32_t row,
                    std::uint32_t col);

// Which criteria make two compared cells differ, with both cells' texts: what a list of
// differences shows and what the command line reports.
struct DifferenceTexts {
    CellTexts one, two;
    std::array<bool, kCriterionCount> differs{};
    bool operator[](CriterionId id) const { return differs[indexOf(id)]; }
    bool any() const {
        for (const bool d : differs)
            if (d) return true;
        return false;
    }
};

// Which texts a difference is told with: none (nothing is printed), those of the criteria
// compared (the others left empty), or all of them.
enum class TextsWanted { None, Compared, All };

DifferenceTexts describeDifference(const excel::WorkbookData& book1, const excel::Sheet& sheet1, std::uint32_t row1,
                                   std::uint32_t col1, const excel::WorkbookData& book2, const excel::Sheet& sheet2,
                                   std::uint32_t row2, std::uint32_t col2, const ComparisonSettings& settings,
                                   TextsWanted wanted = TextsWanted::All);

}  // namespace soronea::engine
