#include "tools/common/criteria_list.h"

#include "engine/criteria_table.h"

namespace soronea::tools {

bool parseCriteria(std::string_view list, engine::ComparisonSettings& s) {
    for (const engine::Criterion& c : engine::kCriteria) s.*(c.setting) = false;
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view word = list.substr(0, comma);
        // soronea-dump's first spelling of the value criterion
        if (word == "text") word = "value";
        if (const engine::Criterion* c = engine::criterionByKey(word))
            s.*(c->setting) = true;
        else if (!word.empty())
            return false;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return true;
}

}  // namespace soronea::tools
