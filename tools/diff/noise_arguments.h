#pragma once
#include <string>

#include "engine/comparison_settings.h"

namespace soronea::tools {

enum class Taken { No, Yes, Failed };

// Takes argv[i] (and the value after it, moving i on) when it is one of the options of what
// not to count or --settings, into `settings`; Failed says why in `error`.
Taken takeNoiseArgument(int& i, int argc, char** argv, engine::ComparisonSettings& settings, std::string& error);

}  // namespace soronea::tools
