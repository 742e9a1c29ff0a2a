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

std::string tableText(int row, int col) {
    return "text " + std::to_string(row % 1000) + " " + std::to_string(col);
}

double tableNumber(int row, int col) { return row * 0.5 + col; }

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

double secondsSince(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double loadSeconds(const std::string& path, std::size_t& cells) {
    const auto start = std::chrono::steady_clock::now();
    const auto wb = readWorkbook(path);
    double sink = 0;
    cells = 0;
    for (const auto& sheet : wb->sheets)
        for (const Cell& c : sheet->cells()) {
            const Value v = wb->value(c);
            const EffectiveFont f = wb->font(*sheet, c.row(), c.col());
            sink += v.number + double(v.text.size()) + f.size.value_or(0) + (f.bold.value_or(false) ? 1 : 0);
            ++cells;
        }
    const double s = secondsSince(start);
    // Keeps the visit from being optimised away.
    if (sink == -1) std::printf("unlikely\n");
    return s;
}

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

bool shortRun() {
    const char* flag = std::getenv("SORONEA_BENCH_SHORT");
    return flag && *flag;
}

int sized(int full, int small) { return shortRun() ? small : full; }

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

bool inChildProcess(const std::function<bool()>& work) { return inChildProcesses({work}); }

bool inChildProcesses(const std::vector<std::function<bool()>>& works) {
    std::vector<pid_t> children;
    for (const auto& work : works) {
        const pid_t child = fork();
        if (child == 0) _exit(work() ? 0 : 1);
        children.push_back(child);
    }
    bool ok = true;
    for (const pid_t child : children) {
        int status = 0;
        ok = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

ChildCost measureChild(const std::function<int()>& child) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    rusage usage{};
    ChildCost m;
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        m.ms = secondsSince(t0) * 1000;
        m.peakMb = double(usage.ru_maxrss) / 1024.0;
        m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return m;
}

ChildCost measureProgram(const std::string& program, const std::vector<std::string>& args) {
    return measureChild([&] {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        return 127;
    });
}

ScratchDir::ScratchDir(const std::string& tag)
    : path_(std::filesystem::temp_directory_path() / ("soronea-bench-" + tag + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace soronea::bench
