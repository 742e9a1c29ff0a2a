#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/difference_report.h"

namespace soronea::engine {

// One difference as a row of the comparison window's list, column by column (ListColumn).
std::vector<std::string> listRow(const ReportPair& pair, const ReportDifference& d);
// The list's headers, in its order.
std::vector<std::string> listHeaders();

// The window's saved .csv: the list's headers, then a row of the list for each difference,
// appended to `into`; `soronea-diff --format csv` keeps its machine keys instead.
std::unique_ptr<ReportWriter> makeListCsvWriter(std::string& into);

}  // namespace soronea::engine
