#pragma once
#include <string>
#include <string_view>

#include "engine/noise_options.h"

namespace soronea::engine {

// `text` as the text options compare it: full-width and half-width forms folded to one
// (compatibility folding of the Halfwidth and Fullwidth Forms and the ideographic space,
// half-width katakana joined with their voiced marks), hiragana to katakana, case folded,
// then the spaces left out, each only where its option is on. Text that is not valid UTF-8
// is folded only by its spaces and ASCII case.
std::string foldText(std::string_view text, const NoiseOptions& options);

// The width folding alone, as foldText applies it.
std::string foldWidth(std::string_view text);

}  // namespace soronea::engine
