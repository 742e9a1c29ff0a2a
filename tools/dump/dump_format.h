#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "excel/open_error.h"
#include "excel/workbook_data.h"

// The text soronea-dump writes: tab-separated UTF-8 lines that tests and scripts read.
namespace soronea::dump {

// A font attribute that varies between the runs of a cell's text.
inline constexpr std::string_view kMixed = "(mixed)";

// One name a line.
void writeSheetNames(const std::vector<std::string>& names, std::FILE* out);

// Per sheet: "sheet" index name firstRow firstCol rows cols, then per cell present:
// "cell" sheet row col kind text font size bold fill formula; the formula in A1 form with
// its "=" ("-" for a cell without one, #FORMULA? for one that did not decode).
void writeWorkbook(const excel::WorkbookData& data, std::FILE* out);
// What --styles adds, per sheet: "format" sheet row col attribute value, per cell present
// and attribute that differs from an unformatted cell's (the tokens of
// excel::formatTokens); "note" sheet row col author text, then "reply" lines alike for a
// thread's later comments; "merge" sheet A1:B2; "hidden" sheet row|column first last.
void writeStyles(const excel::WorkbookData& data, std::FILE* out);
// Per formula that did not decode: "formula" sheet row col reason.
void writeFormulaProblems(const excel::WorkbookData& data, std::FILE* out);

std::string_view kindName(excel::ValueKind kind);

// The status line text for a workbook that cannot be opened.
std::string failureText(excel::OpenFailure failure);

}  // namespace soronea::dump
