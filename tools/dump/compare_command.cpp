/*
 * Runs one comparison of two sheets without a window and prints the cells it would paint as
 * tab-separated lines, followed by their total. runCompareCommand turns the arguments into
 * settings and a request, then hands RunComparison a listener that counts the cells and buffers
 * the lines. The buffer has to be flushed before the total is printed, because both go to standard
 * output.
 */
#include "tools/dump/compare_command.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/comparison_settings.h"
#include "engine/run_comparison.h"
#include "tools/common/command_line_passwords.h"
#include "tools/common/criteria_list.h"
#include "tools/common/password_file.h"

namespace {

using namespace soronea;

constexpr const char* kUsage =
    "使い方：soronea-dump --compare ファイル1 ファイル2 シート1 シート2 [--criteria text,size,bold,font,formula,stored] [--same-file]\n"
    "        [--summary] [--align] [--password-file ファイル]\n";

// A line per cell painted, or with `summary` only their number.
class PrintPaintings : public engine::PaintListener {
public:
    explicit PrintPaintings(bool summary) : summary_(summary) {}
    ~PrintPaintings() override { flush(); }
    // A rectangle's bounds are inclusive: rows 2 to 3 and columns 1 to 2 add 4 to the count and
    // give 4 lines. The count comes before the summary check, so the total is the same with or
    // without the lines.
    void painted(int workbook, int sheet, const excel::PaintRect& cells) override {
        count_ += cells.cellCount();
        if (summary_) return;
        const std::string head = "painted\t" + std::to_string(workbook) + '\t' + std::to_string(sheet) + '\t';
        for (std::uint32_t row = cells.firstRow; row <= cells.lastRow; ++row)
            for (std::uint32_t col = cells.firstCol; col <= cells.lastCol; ++col) {
                out_ += head + std::to_string(row) + '\t' + std::to_string(col) + '\n';
                // Checked per cell, not per rectangle, since one rectangle can cover a whole
                // sheet.
                if (out_.size() > (1u << 16)) flush();
            }
    }
    void flush() {
        std::fwrite(out_.data(), 1, out_.size(), stdout);
        out_.clear();
    }
    std::uint64_t count() const { return count_; }

private:
    bool summary_;
    std::string out_;
    std::uint64_t count_ = 0;
};

// Takes the text only if all of it is a number of at least 1. "3x" stops at the x and fails the
// end test, "0" fails the range test, and an empty or overflowing text sets ec.
bool parseSheet(std::string_view text, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 1;
}

int usage(const std::string& why) {
    std::cerr << "soronea-dump: " << why << '\n' << kUsage;
    return 2;
}

}  // namespace

int runCompareCommand(int argc, char** argv) {
    engine::ComparisonSettings settings;
    bool sameFile = false;
    bool summary = false;
    std::optional<std::string> passwordFile;
    std::vector<std::string> positional;
    // Starts at 1 because argv[0] is "--compare" itself.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--same-file") {
            sameFile = true;
        } else if (arg == "--align") {
            settings.alignRowsAndColumns = true;
        } else if (arg == "--summary") {
            summary = true;
        } else if (arg == "--password-file") {
            if (i + 1 >= argc) return usage("--password-file にはファイルを指定してください。");
            passwordFile = argv[++i];
        } else if (arg == "--criteria") {
            if (i + 1 >= argc) return usage("--criteria には比較対象を指定してください。");
            // The increment has already happened when the error text is built, so argv[i] there is
            // the rejected list and not the option.
            if (!tools::parseCriteria(argv[++i], settings)) return usage(tools::criteriaErrorText(argv[i]));
        } else if (arg.starts_with("--criteria=")) {
            // 11 is the length of "--criteria=", so the rest is the list.
            if (!tools::parseCriteria(arg.substr(11), settings)) return usage(tools::criteriaErrorText(arg.substr(11)));
        } else if (arg.starts_with("--") && arg.size() > 2) {
            return usage("不明なオプションです：" + std::string(arg) + "。");
        } else {
            positional.emplace_back(arg);
        }
    }
    // Four are needed even with --same-file, where the second file name is then not used.
    if (positional.size() != 4) return usage("--compare にはファイルを2つとシート番号を2つ指定してください。");
    int sheet1 = 0, sheet2 = 0;
    if (!parseSheet(positional[2], sheet1) || !parseSheet(positional[3], sheet2))
        return usage("シート番号は1から始まります。");

    // As the run does when both boxes name FILE1: the second side is a copy of it.
    // Without --same-file a file named twice is opened twice.
    engine::ComparisonRequest request{positional[0], sameFile ? positional[0] : positional[1],
                                      {{{sheet1, positional[2]}, {sheet2, positional[3]}}}, sameFile};
    tools::CommandLinePasswords passwords;
    if (passwordFile) {
        try {
            passwords.readPasswordFile(*passwordFile);
        } catch (const std::exception& e) {
            std::cerr << tools::passwordFileFailureText(e) << '\n';
            return 2;
        }
    }
    engine::NoProgress quiet;
    PrintPaintings out(summary);
    const engine::RunResult result = engine::RunComparison(request, settings, quiet, {.painted = &out}, &passwords);
    // Without this the destructor would write the last lines after the cells_painted line.
    out.flush();
    if (result.end != engine::RunEnd::Shown) {
        // The status line's text first, as for a single workbook.
        std::cerr << result.failure << '\n';
        if (!result.detail.empty()) std::cerr << result.detail << '\n';
        return 2;
    }
    std::printf("cells_painted=%llu\n", static_cast<unsigned long long>(out.count()));
    // Standard output is buffered, so a full disk may show only at this flush; it then gives exit
    // code 2.
    return std::fflush(stdout) == 0 ? 0 : 2;
}
