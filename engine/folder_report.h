#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/folder_entry.h"
#include "excel/workbook_data.h"

namespace soronea::engine {

// One written line of a folder run.
struct FolderLine {
    FolderEntry entry;
    PairOutcome outcome;
};

// The state as the list and the text output show it: 同じ, 相違 N 件, ファイル1だけ,
// ファイル2だけ, 開けません：理由, 比較しません.
std::string folderStateText(const PairOutcome& outcome);
// The state as JSON and CSV name it: same, different, only_in_1, only_in_2, error, not_compared.
const char* folderStateToken(FolderState state);

// The path as the list shows it: "a/見積書_v2.xlsx → a/見積書_v3.xlsx" for a similar-name pair.
std::string folderPathText(const FolderEntry& entry);

// The text output's lines for one path: the path, a tab and the state; then, for a pair
// that differs, its own report indented.
std::string folderTextLines(const FolderEntry& entry, const PairOutcome& outcome);
// One JSON Lines object: path, state, error, paired_with, then the pair's own report's
// fields (outcome.report, a JSON object) for a compared pair.
std::string folderJsonLine(const FolderEntry& entry, const PairOutcome& outcome);
// The CSV output: its header and one row per path.
std::string folderCsvHeader();
std::string folderCsvRow(const FolderEntry& entry, const PairOutcome& outcome);

// The list as a workbook: one sheet "フォルダー比較" with the two folders on top, then the
// paths, states and counts under a bold header row with an autofilter.
std::unique_ptr<excel::WorkbookData> folderListWorkbook(const std::string& folder1, const std::string& folder2,
                                                        const std::vector<FolderLine>& lines);

}  // namespace soronea::engine
