#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace soronea::tools {

// A workbook as stable text for git's textconv: per sheet a heading, then a line per cell
// that holds a value or a font of its own, in reading order.
int printTextconv(const std::string& path, std::FILE* out, std::FILE* errors);

// git's external diff: path old-file old-hex old-mode new-file new-hex new-mode. The report
// goes to standard output and the exit code is always 0, as git wants of a diff driver.
int runGitDiff(const std::vector<std::string>& args, std::FILE* out);

}  // namespace soronea::tools
