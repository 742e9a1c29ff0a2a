// Plumbing the benchmark executables share: the generated table they load, timing,
// and the peak resident set they all report last.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace soronea::excel {
struct WorkbookData;
}

namespace soronea::bench {

// The generated table: kTableCols columns, even ones numbers and odd ones texts, each
// row in one of four fonts (the second bold).
inline constexpr int kTableCols = 20;
inline constexpr const char* kTableFontNames[4] = {"Arial", "Arial", "Calibri", "Times New Roman"};
inline constexpr double kTableFontSizes[4] = {10, 10, 11, 12};

std::string tableText(int row, int col);
double tableNumber(int row, int col);

// Writes the table with libxlsxwriter; exits the process when that fails.
void writeTableXlsx(const std::string& path, int rows);
// The same table as a formatted report is: every cell bordered, rows banded by a fill,
// font colours, italic and underlined columns, wrapped and centred texts, a note every
// thousand cells, a merged pair of cells every hundred rows and every hundredth row hidden.
void writeStyledTableXlsx(const std::string& path, int rows);

double secondsSince(std::chrono::steady_clock::time_point since);

// A short run (SORONEA_BENCH_SHORT set, as ctest does): the bench only shows that it runs
// to its end, on a small input and once; its figures mean nothing then.
bool shortRun();
// `full` in a measuring run, `small` in a short one: sizes and repeats.
int sized(int full, int small);

// The fastest of `repeats` runs of f, which returns its own seconds.
template <typename F>
double best(int repeats, F f) {
    double b = 1e100;
    for (int i = 0; i < repeats; ++i) b = std::min(b, f());
    return b;
}

// Opens the file and reads every cell's value and font, as a comparison does; returns
// the seconds that took and sets cells to how many were visited.
double loadSeconds(const std::string& path, std::size_t& cells);

// Reads every cell's value and font of a workbook once, as a comparison does; returns a
// checksum of what was read and sets cells to how many were visited.
double visitCells(const excel::WorkbookData& data, std::size_t& cells);

double peakRssMb();

// Runs work in a child process, so that its memory (a writer holding every cell) is
// not counted in this process's peak; false when the child did not succeed.
bool inChildProcess(const std::function<bool()>& work);
// Each work in a child process of its own, all at once (forked from this thread: a child
// forked while another thread holds an allocator's lock would wait on it for ever); false
// unless every child succeeded.
bool inChildProcesses(const std::vector<std::function<bool()>>& works);

// What a child process cost, measured from the outside.
struct ChildCost {
    double ms = 0;
    double peakMb = 0;
    int status = -1;  // its exit code; -1 when it did not exit
};
// Runs child in a forked process, which exits with child's result (a program it
// execs in its place is measured alike).
ChildCost measureChild(const std::function<int()>& child);
// Runs `program` with `args` in a child process, its stdout sent to /dev/null.
ChildCost measureProgram(const std::string& program, const std::vector<std::string>& args);

// A fresh folder under the temporary one, removed with what it holds when it goes.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace soronea::bench
