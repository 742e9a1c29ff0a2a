/*
 * Writes the tables that benches load, times loading and visiting them, and runs work in forked
 * children whose time and peak memory can be read apart from this process. The cell contents come
 * from two small functions, so that tables in different formats hold the same data. Children are
 * reaped before the functions that fork them return, so a workbook written in one is complete when
 * the caller goes on. Running a program is the measured child with an exec inside it. An
 * environment variable picks the small sizes for the whole process.
 */
#include "bench/support/bench_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>

#include "excel/workbook_reader.h"

namespace soronea::bench {

using namespace soronea::excel;

// Texts repeat every 1000 rows, so a large table has shared strings: rows 3 and 1003 both give
// "text 3 5" in column 5.
std::string tableText(int row, int col) {
    return "text " + std::to_string(row % 1000) + " " + std::to_string(col);
}

double tableNumber(int row, int col) { return row * 0.5 + col; }

// Without constant_memory the library holds the table in memory until workbook_close, which writes
// the file and frees the workbook with its formats.
void writeTableXlsx(const std::string& path, int rows) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    lxw_format* formats[4];
    for (int i = 0; i < 4; ++i) {
        formats[i] = workbook_add_format(wb);
        format_set_font_name(formats[i], kTableFontNames[i]);
        format_set_font_size(formats[i], kTableFontSizes[i]);
        if (i == 1) format_set_bold(formats[i]);
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kTableCols; ++c) {
            lxw_format* f = formats[r % 4];
            if (c % 2 == 0) worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), tableNumber(r, c), f);
            else worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), tableText(r, c).c_str(), f);
        }
    if (workbook_close(wb) != LXW_NO_ERROR) {
        std::fprintf(stderr, "libxlsxwriter failed\n");
        std::exit(1);
    }
}

// Adds to the plain table's values what a formatted sheet carries: borders, fills, hidden rows,
// comments and merged cells. Sixteen formats are made once and shared by the cells.
void writeStyledTableXlsx(const std::string& path, int rows) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    // four fonts by row as in the plain table, times two bands, times two column looks
    lxw_format* formats[4][2][2];
    const lxw_color_t fonts[4] = {0x000000, 0xC00000, 0x0070C0, 0x00B050};
    for (int f = 0; f < 4; ++f)
        for (int band = 0; band < 2; ++band)
            for (int look = 0; look < 2; ++look) {
                lxw_format* x = formats[f][band][look] = workbook_add_format(wb);
                format_set_font_name(x, kTableFontNames[f]);
                format_set_font_size(x, kTableFontSizes[f]);
                format_set_font_color(x, fonts[f]);
                if (f == 1) format_set_bold(x);
                format_set_border(x, LXW_BORDER_THIN);
                // Must follow format_set_border, which sets all four sides and would overwrite the
                // medium bottom edge.
                format_set_bottom(x, band ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN);
                format_set_border_color(x, 0x808080);
                if (band) format_set_bg_color(x, 0xDDEBF7);
                if (look) {
                    format_set_italic(x);
                    format_set_underline(x, LXW_UNDERLINE_SINGLE);
                    format_set_align(x, LXW_ALIGN_CENTER);
                    format_set_text_wrap(x);
                }
            }
    lxw_row_col_options hidden{};
    hidden.hidden = 1;
    for (int r = 0; r < rows; ++r) {
        // Hides rows 99, 199 and so on; their cells are still written.
        if (r % 100 == 99) worksheet_set_row_opt(ws, lxw_row_t(r), LXW_DEF_ROW_HEIGHT, nullptr, &hidden);
        for (int c = 0; c < kTableCols; ++c) {
            // Bands are three rows deep, and the second look falls on columns 1, 5, 9, 13 and 17,
            // all text. Row 7, column 5 takes formats[3][0][1].
            lxw_format* f = formats[r % 4][(r / 3) % 2][c % 4 == 1];
            if (c % 2 == 0) worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), tableNumber(r, c), f);
            else worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), tableText(r, c).c_str(), f);
            // One cell in a thousand gets a comment: with 20 columns, column 7 of rows 0, 50, 100
            // and so on.
            if ((r * kTableCols + c) % 1000 == 7) worksheet_write_comment(ws, lxw_row_t(r), lxw_col_t(c), "確認");
        }
        // Comes after the row's cells because merging writes columns 18 and 19 anew, putting text
        // where column 18 held a number.
        if (r % 100 == 50)
            worksheet_merge_range(ws, lxw_row_t(r), 18, lxw_row_t(r), 19, tableText(r, 18).c_str(),
                                  formats[r % 4][0][0]);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) {
        std::fprintf(stderr, "libxlsxwriter failed\n");
        std::exit(1);
    }
}

double secondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Times opening the workbook plus reading every cell's value and font. The clock is read before
// the workbook is destroyed, so freeing it is not counted.
double loadSeconds(const std::string& path, std::size_t& cells) {
    const auto start = std::chrono::steady_clock::now();
    const auto wb = readWorkbook(path);
    double sink = 0;
    cells = 0;
    for (const auto& sheet : wb->sheets)
        for (const Cell& c : sheet->cells()) {
            const Value v = wb->value(c);
            const EffectiveFont f = wb->font(c);  // the cell in hand, not found again
            sink += v.number + double(v.text.size()) + f.size.value_or(0) + (f.bold.value_or(false) ? 1 : 0);
            ++cells;
        }
    const double s = secondsSince(start);
    // Keeps the visit from being optimised away.
    if (sink == -1) std::printf("unlikely\n");
    return s;
}

// The same visit for a workbook already loaded, with the font name's length added. The sum is
// returned so that the caller can use it and the reads stay in.
double visitCells(const WorkbookData& data, std::size_t& cells) {
    double sink = 0;
    cells = 0;
    for (const auto& sheet : data.sheets)
        for (const Cell& cell : sheet->cells()) {
            const Value v = data.value(cell);
            const EffectiveFont f = data.font(cell);
            sink += v.number + static_cast<double>(v.text.size()) + f.size.value_or(0) +
                    (f.bold.value_or(false) ? 1 : 0) + static_cast<double>(f.name ? f.name->size() : 0);
            ++cells;
        }
    return sink;
}

// Any non-empty value turns short runs on, even "0".
bool shortRun() {
    const char* flag = std::getenv("SORONEA_BENCH_SHORT");
    return flag && *flag;
}

int sized(int full, int small) { return shortRun() ? small : full; }

// On Linux ru_maxrss is in kilobytes. It is a high-water mark that never falls, so it covers
// everything this process has done so far, but not its children.
double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

bool inChildProcess(const std::function<bool()>& work) { return inChildProcesses({work}); }

// Forks every child before waiting for the first, so the works run side by side. One failure makes
// the result false.
bool inChildProcesses(const std::vector<std::function<bool()>>& works) {
    std::vector<pid_t> children;
    for (const auto& work : works) {
        const pid_t child = fork();
        // _exit skips destructors and exit handlers, so the child neither removes the parent's
        // ScratchDir nor flushes output the parent had buffered.
        if (child == 0) _exit(work() ? 0 : 1);
        children.push_back(child);
    }
    bool ok = true;
    for (const pid_t child : children) {
        int status = 0;
        // ok comes last so that each child is still waited for after one has failed. The test of
        // child keeps a failed fork's -1 from waitpid, where it would mean any child.
        ok = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

// The time runs from before the fork until the child is reaped. If forking or waiting fails, the
// ChildCost comes back as constructed.
ChildCost measureChild(const std::function<int()>& child) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    rusage usage{};
    ChildCost m;
    // wait4 reports the usage of this one child, where RUSAGE_CHILDREN would give the largest peak
    // of all children reaped so far.
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        m.ms = secondsSince(t0) * 1000;
        m.peakMb = double(usage.ru_maxrss) / 1024.0;
        // A child ended by a signal has no exit code and gives -1.
        m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return m;
}

ChildCost measureProgram(const std::string& program, const std::vector<std::string>& args) {
    return measureChild([&] {
        // Only standard output is discarded, so the program still does its formatting and writing,
        // and its error messages stay visible.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        // execv wants a null-terminated array of non-const pointers, with the program's own path
        // first. The pointers borrow from the strings, which live on in the forked child.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; 127 is what a shell gives for a command not found.
        return 127;
    });
}

// The process id in the name keeps benches running at the same time out of each other's folders.
ScratchDir::ScratchDir(const std::string& tag)
    : path_(std::filesystem::temp_directory_path() / ("soronea-bench-" + tag + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // With an error_code, a failed removal is ignored rather than thrown out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace soronea::bench
