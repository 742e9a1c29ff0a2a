#pragma once
#include <optional>
#include <string>

#include "engine/comparison_settings.h"
#include "engine/difference_report.h"
#include "engine/folder_entry.h"
#include "engine/run_passwords.h"
#include "engine/run_progress.h"

namespace soronea::engine {

// How each pair of a folder run is compared: as the single-pair run compares two files.
struct FolderPairOptions {
    ComparisonSettings settings;
    ReportFormat format = ReportFormat::Text;
    bool wantReport = true;  // keep the pair's own report in the outcome
    // Where the painted copies of a differing pair go ("1_" and "2_" + the name), or none.
    std::optional<std::string> paintDir;
};

// The one place a folder run reaches the comparison: compares the workbooks at `file1` and
// `file2` with their sheets paired by name, the pair's report written as the single-pair
// run writes it. Passwords are asked of `passwords` (none: a protected workbook stays
// closed); the stop of `progress` ends the run. The workbooks are closed when it returns.
PairOutcome compareFolderPair(const std::string& file1, const std::string& file2, const FolderPairOptions& options,
                              RunProgress& progress, RunPasswords* passwords = nullptr);

}  // namespace soronea::engine
