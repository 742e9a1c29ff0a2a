#include "engine/status_texts.h"

namespace soronea::engine {

std::string missingFileText(Side side) { return "ファイル" + std::to_string(number(side)) + "が存在しません。"; }

std::string openFailedText(Side side, excel::OpenFailure failure) {
    return "ファイル" + std::to_string(number(side)) + "を開けません：" + excel::reasonText(failure);
}

}  // namespace soronea::engine
