#pragma once
#include <string_view>

#include "engine/comparison_settings.h"

namespace soronea::tools {

// Sets the four criteria from a comma-separated list of "value" (or "text"), "size", "bold"
// and "font"; the ones not named are off. False for a word that names no criterion.
bool parseCriteria(std::string_view list, engine::ComparisonSettings& settings);

}  // namespace soronea::tools
