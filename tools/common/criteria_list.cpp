/*
 * Turns a comma-separated list of words into the four comparison switches, reading from left to
 * right.
 */
#include "tools/common/criteria_list.h"

namespace soronea::tools {

// An empty list leaves all four off and succeeds; after a false result, the words before the
// unknown one have already been applied.
bool parseCriteria(std::string_view list, engine::ComparisonSettings& s) {
    s.gCompareText = s.gCompareSize = s.gCompareBold = s.gCompareFont = false;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view word = list.substr(0, comma);
        if (word == "value" || word == "text")
            s.gCompareText = true;
        else if (word == "size")
            s.gCompareSize = true;
        else if (word == "bold")
            s.gCompareBold = true;
        else if (word == "font")
            s.gCompareFont = true;
        else if (!word.empty())
            return false;
        // Without this break the last word would be read forever, as npos + 1 is 0.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return true;
}

}  // namespace soronea::tools
