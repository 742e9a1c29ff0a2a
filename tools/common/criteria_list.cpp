#include "tools/common/criteria_list.h"

namespace soronea::tools {

bool parseCriteria(std::string_view list, engine::ComparisonSettings& s) {
    engine::ComparisonSettings parsed = s;
    parsed.gCompareText = parsed.gCompareSize = parsed.gCompareBold = parsed.gCompareFont = false;
    while (true) {
        const auto comma = list.find(',');
        const std::string_view word = list.substr(0, comma);
        if (word == "value" || word == "text")
            parsed.gCompareText = true;
        else if (word == "size")
            parsed.gCompareSize = true;
        else if (word == "bold")
            parsed.gCompareBold = true;
        else if (word == "font")
            parsed.gCompareFont = true;
        else
            return false;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    s = parsed;
    return true;
}

std::string criteriaErrorText(std::string_view list) {
    return "比較する項目が正しくありません：「" + std::string(list) +
           "」。項目は value（text とも書けます）、size、bold、font から一つ以上をコンマで区切って指定します。";
}

}  // namespace soronea::tools
