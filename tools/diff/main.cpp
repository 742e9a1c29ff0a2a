// soronea-diff: compares two workbooks, or every workbook of two folders, from the command
// line, for scripts, CI and git.
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/diff/compare_folders.h"
#include "tools/diff/compare_workbooks.h"
#include "tools/diff/diff_options.h"
#include "tools/diff/textconv.h"

using namespace soronea::tools;

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::string error;
    const auto options = parseDiffOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "soronea-diff: %s\n%s", error.c_str(), diffUsage());
        return kTrouble;
    }
    switch (options->mode) {
    case Mode::Help: std::fputs(diffUsage(), stdout); return kSame;
    case Mode::Version: std::puts("soronea-diff " SORONEA_VERSION); return kSame;
    case Mode::Textconv: return printTextconv(options->files[0], stdout, stderr);
    case Mode::Git: return runGitDiff(options->files, stdout);
    case Mode::Compare: break;
    }
    std::error_code ec;
    const bool folders = std::filesystem::is_directory(options->files[0], ec) &&
                         std::filesystem::is_directory(options->files[1], ec);
    if (folders && !options->sheets.empty()) {
        // each pair's sheets are paired by name: one list of sheets fits no whole folder
        std::fputs("soronea-diff: --sheets はフォルダーの比較には使えません\n", stderr);
        return kTrouble;
    }
    if (folders) return compareFolders(*options, stdout, stderr);
    return compareWorkbooks(*options, stdout, stderr);
}
