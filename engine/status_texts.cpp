/*
 * Builds status lines by joining fixed UTF-8 Japanese pieces around a side's number, a reason or
 * sheet names; no state is kept between calls.
 */
#include "engine/status_texts.h"

namespace soronea::engine {

std::string missingFileText(Side side) { return "ファイル" + std::to_string(number(side)) + "が存在しません。"; }

std::string openFailedText(Side side, excel::OpenFailure failure) {
    // The closing "。" is added here, so the reason has to come without one.
    return "ファイル" + std::to_string(number(side)) + "を開けません。" + excel::reasonText(failure) + "。";
}

std::string cannotCopyText(const std::string& reason) { return "一時ファイルを作成できません。" + reason + "。"; }

std::string sheetGoneText(Side side, const std::string& sheetName) {
    return "ファイル" + std::to_string(number(side)) + "のシート「" + sheetName + "」が見つかりません。";
}

std::string sheetListChangedText(Side side) {
    return "ファイル" + std::to_string(number(side)) + "のシート構成が一覧と異なります。シート一覧を再読み込みしました。";
}

std::string comparingPairText(const std::string& name1, const std::string& name2) {
    return "[" + name1 + "]と[" + name2 + "]を比較中";
}

}  // namespace soronea::engine
