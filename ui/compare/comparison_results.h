#pragma once
#include <memory>
#include <vector>

#include "engine/comparison_request.h"
#include "engine/comparison_settings.h"
#include "engine/pair_result.h"
#include "excel/application.h"

namespace soronea::ui {

// What a run that ended shown leaves for its comparison window: the painted workbooks (kept
// alive by their instance), the pairs compared and what the run found in each, alignment
// included; the window reads them and compares nothing again.
struct ComparisonResults {
    std::shared_ptr<excel::Application> app;
    excel::Workbook* book1 = nullptr;
    // The same as book1 when both sides named one file: its copy is closed by then.
    excel::Workbook* book2 = nullptr;
    std::vector<engine::SheetPair> pairs;
    std::vector<engine::PairResult> pairResults;  // by pair
    engine::ComparisonSettings settings;
    // What the run says of itself beyond its pairs: selected sheets that no pair held.
    std::vector<std::string> notes = {};

    const excel::Sheet& sheet1(std::size_t pair) const;
    const excel::Sheet& sheet2(std::size_t pair) const;
};

}  // namespace soronea::ui
