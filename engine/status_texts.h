#pragma once
#include <string>

#include "engine/side.h"
#include "excel/open_error.h"

namespace soronea::engine {

// The status line when nothing runs.
inline const std::string kIdleText = "待機中";
// While the workbooks of a run are read.
inline const std::string kOpeningText = "ファイル読み込み中";

// "ファイル1が存在しません。": a typed path matches no file.
std::string missingFileText(Side side);
// "ファイル1を開けません。ファイルが破損しています。": a workbook could not be opened.
std::string openFailedText(Side side, excel::OpenFailure failure);
// "一時ファイルを作成できません。…。": the copy of a workbook open elsewhere failed.
std::string cannotCopyText(const std::string& reason);
// "ファイル1のシート「…」が見つかりません。": a listed sheet is gone from the workbook.
std::string sheetGoneText(Side side, const std::string& sheetName);
// "ファイル1のシート構成が一覧と異なります。シート一覧を再読み込みしました。": a listed sheet's position holds
// another sheet now, and the list is read again.
std::string sheetListChangedText(Side side);
// "[Sheet1]と[Sheet2]を比較中": the pair being compared.
std::string comparingPairText(const std::string& name1, const std::string& name2);

inline const std::string kSelectSheetsText = "比較するシートを選択してください。";
inline const std::string kNameFilesText = "比較ファイルを指定してください。";
inline const std::string kOutOfMemoryText = "メモリが不足したため、比較を中止しました。";

}  // namespace soronea::engine
