#pragma once
#include <string>

#include "engine/difference_report.h"

namespace soronea::engine {

// The saved list of differences: a workbook (.xlsx) or, for a name ending in .csv, CSV in
// UTF-8 with a byte order mark, which makes the office suite read it as UTF-8.
enum class ReportFileFormat { Xlsx, Csv };

struct ReportFile {
    std::string path;  // the name chosen, with ".xlsx" added when it has no extension
    ReportFileFormat format = ReportFileFormat::Xlsx;
};

ReportFile reportFileFor(const std::string& chosen);

// Writes the report whole or not at all (a file already there is left as it was unless
// the new one is complete). Empty when it is written, else why not.
std::string saveReport(const ReportInput& input, const ReportFile& file);

}  // namespace soronea::engine
