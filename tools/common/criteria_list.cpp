#include "tools/common/criteria_list.h"

#include "engine/criteria_table.h"

namespace soronea::tools {
namespace {

// soronea-dump's first spelling of the value criterion.
constexpr std::string_view kValueAlias = "text";

}  // namespace

bool parseCriteria(std::string_view list, engine::ComparisonSettings& s) {
    engine::ComparisonSettings parsed = s;
    for (const engine::Criterion& c : engine::kCriteria) parsed.*(c.setting) = false;
    // Every word must name a criterion: an empty list, or an empty word between commas,
    // would compare less than was asked for without saying so.
    while (true) {
        const auto comma = list.find(',');
        std::string_view word = list.substr(0, comma);
        if (word == kValueAlias) word = engine::criterion(engine::CriterionId::Value).key;
        const engine::Criterion* c = engine::criterionByKey(word);
        if (!c) return false;
        parsed.*(c->setting) = true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    s = parsed;
    return true;
}

std::string criteriaErrorText(std::string_view list) {
    std::string names;
    for (const engine::Criterion& c : engine::kCriteria) {
        if (!names.empty()) names += "、";
        names += c.key;
        if (c.id == engine::CriterionId::Value) names += "（" + std::string(kValueAlias) + " とも書けます）";
    }
    return "比較対象の指定「" + std::string(list) + "」が正しくありません。比較対象は " + names +
           " から1つ以上をコンマで区切って指定してください。";
}

}  // namespace soronea::tools
