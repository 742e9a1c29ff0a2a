#pragma once
#include <string>

#include "engine/side.h"
#include "excel/open_error.h"

namespace soronea::engine {

// The status line when nothing runs.
inline const std::string kIdleText = "待機中";
// While the workbooks of a run are read.
inline const std::string kOpeningText = "ファイルを開いています";

// "ファイル1が存在しません。": a typed path matches no file.
std::string missingFileText(Side side);
// "ファイル1を開けません：ファイルが壊れています": a workbook could not be opened.
std::string openFailedText(Side side, excel::OpenFailure failure);
// "一時ファイルを作成できません：…": the copy of a workbook open elsewhere failed.
std::string cannotCopyText(const std::string& reason);
// "ファイル1のシート「…」が見つかりません。": a listed sheet is gone from the workbook.
std::string sheetGoneText(Side side, const std::string& sheetName);
// "ファイル1のシートが一覧と違います。一覧を読み直しました。": a listed sheet's position holds
// another sheet now, and the list is read again.
std::string sheetListChangedText(Side side);
// "[Sheet1]と[Sheet2]を比較中": the pair being compared.
std::string comparingPairText(const std::string& name1, const std::string& name2);

inline const std::string kSelectSheetsText = "比較するシートを選択してください。";
inline const std::string kNameFilesText = "比較ファイルを指定してください。";
inline const std::string kOutOfMemoryText = "比較中にメモリが足りなくなりました。";

}  // namespace soronea::engine
