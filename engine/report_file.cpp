/*
 * Settles where a report goes and in which format, then writes it there. The suffix is looked at
 * once, in reportFileFor; saveReport follows the format it is handed and does not check it against
 * the path. A save error comes back as text, while other exceptions pass through to the caller.
 */
#include "engine/report_file.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>

#include "engine/list_report.h"
#include "engine/xlsx_report.h"
#include "excel/writer/file_commit.h"
#include "excel/writer/painted_copy.h"

namespace soronea::engine {
namespace {

// The local date and time, as the summary sheet shows it.
std::string now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local));
}

// What follows the file name's last dot; empty without one.
std::string suffixOf(const std::string& path) {
    // Cutting to the file name first keeps a dot in a folder name out of it: "/data.v2/list" has
    // no suffix.
    const std::string name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    std::string suffix = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
    return suffix;
}

}  // namespace

ReportFile reportFileFor(const std::string& chosen) {
    const std::string suffix = suffixOf(chosen);
    if (suffix == "csv") return {chosen, ReportFileFormat::Csv};
    // Another extension is kept, so "list.txt" is written as a workbook under that name.
    return {suffix.empty() ? chosen + ".xlsx" : chosen, ReportFileFormat::Xlsx};
}

std::string saveReport(const ReportInput& input, const ReportFile& file) {
    try {
        if (file.format == ReportFileFormat::Csv) {
            std::string bytes = "\xEF\xBB\xBF";
            writeReport(*makeListCsvWriter(bytes), input);
            // Reached only once the whole text is in memory, so an exception from the report
            // writer leaves the path untouched.
            excel::writer::commitFile(file.path, bytes);
        } else {
            excel::saveModelCopy(*reportWorkbook(input, now()), file.path);
        }
    } catch (const excel::SaveError& e) {
        return excel::saveReasonText(e.failure());
    }
    return {};
}

}  // namespace soronea::engine
