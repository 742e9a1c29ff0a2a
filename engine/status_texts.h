#pragma once
#include <string>

#include "engine/side.h"
#include "excel/open_error.h"

namespace soronea::engine {

// The status line when nothing runs.
inline const std::string kIdleText = "待機中";

// "ファイル1が存在しません。": a typed path matches no file.
std::string missingFileText(Side side);
// "ファイル1を開けません：ファイルが壊れています": a workbook could not be opened.
std::string openFailedText(Side side, excel::OpenFailure failure);

}  // namespace soronea::engine
