#pragma once
#include <cstdio>

#include "tools/diff/diff_options.h"

namespace soronea::tools {

// The exit codes of diff(1): nothing differs, something differs, the comparison failed.
constexpr int kSame = 0;
constexpr int kDifferent = 1;
constexpr int kTrouble = 2;

// Compares the two files of `options`, writes the report to `out` (nothing when null) and
// the painted copies where asked; errors go to `errors` as the window's status texts.
int compareWorkbooks(const DiffOptions& options, std::FILE* out, std::FILE* errors);

}  // namespace soronea::tools
