#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/comparison_settings.h"
#include "engine/difference_report.h"

namespace soronea::tools {

using OutputFormat = engine::ReportFormat;
enum class Mode { Compare, Git, Textconv, Help, Version };

// A --sheets entry: a sheet of each side by number or name, as typed.
struct SheetChoice {
    std::string side1, side2;
};

// What the command line asks for.
struct DiffOptions {
    Mode mode = Mode::Compare;
    std::vector<std::string> files;  // two, or git's seven, or the one of --textconv
    std::vector<SheetChoice> sheets;  // empty: pair by name
    engine::ComparisonSettings settings;
    OutputFormat format = OutputFormat::Text;
    bool quiet = false;
    std::optional<std::string> paintDir;
    std::optional<std::string> passwordFile;  // passwords of protected inputs, one a line
    // Of two folders: pair a workbook left on one side with the most similar name on the other.
    bool similarNames = false;
    int jobs = 0;  // pairs compared at once; 0: one per core
};

// Parses argv; on a mistake returns nothing and says why in `error` (in Japanese).
std::optional<DiffOptions> parseDiffOptions(int argc, char** argv, std::string& error);

// The --help text.
const char* diffUsage();

}  // namespace soronea::tools
