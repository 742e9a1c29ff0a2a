#pragma once
#include <cstdio>

#include "tools/diff/diff_options.h"

namespace soronea::tools {

// Compares every workbook below the two folders of `options`, pairs in parallel, and
// writes one line (text), object (JSON Lines) or row (CSV) per path to `out` in path order;
// the painted copies of differing pairs go below the --paint folder as their paths lie.
// Returns 0 all same, 1 something differs or is on one side only, 2 a pair failed.
int compareFolders(const DiffOptions& options, std::FILE* out, std::FILE* errors);

}  // namespace soronea::tools
