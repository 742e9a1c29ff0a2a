#pragma once
#include <string>
#include <string_view>

#include "engine/comparison_settings.h"

namespace soronea::tools {

// Sets the four criteria from a comma-separated list of "value" (or "text"), "size", "bold"
// and "font"; the ones not named are off. False, the settings untouched, for a list that is
// empty or holds an empty word or one that names no criterion: a list that switched every
// criterion off would report any two workbooks as equal.
bool parseCriteria(std::string_view list, engine::ComparisonSettings& settings);

// Why a list was refused, with the names a list takes.
std::string criteriaErrorText(std::string_view list);

}  // namespace soronea::tools
