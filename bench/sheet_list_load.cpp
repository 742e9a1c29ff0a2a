// Lists the sheets of a large .xlsx (libxlsxwriter, about 30 MB, three sheets) the way
// the main window does, and prints the time as a ratio to opening the whole workbook
// in the same run:
//   names_vs_open=<list/open>  (goal: <= 0.01: a listing never reads the cells)
// The default size keeps the workbook inside the readers' bounds (excel/limits.h), so
// that it opens.
// Usage: sheet_list_load [MEGABYTES]
#include <xlsxwriter.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/bench_support.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"

namespace fs = std::filesystem;

namespace {

// Text that deflate cannot shrink much, so that the file on disk is large.
std::string noise(std::uint64_t& state) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s(24, ' ');
    for (char& c : s) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        c = digits[(state >> 33) % 36];
    }
    return s;
}

void writeXlsx(const std::string& path, std::uintmax_t bytes) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheets[3] = {workbook_add_worksheet(wb, "Sheet1"), workbook_add_worksheet(wb, "Data"),
                                workbook_add_worksheet(wb, "Sheet3")};
    // About 17 bytes of compressed text a cell.
    const std::uintmax_t cells = bytes / 17;
    const int cols = 10;
    std::uint64_t state = 42;
    for (std::uintmax_t r = 0; r * cols < cells; ++r)
        for (int c = 0; c < cols; ++c)
            worksheet_write_string(sheets[1], lxw_row_t(r), lxw_col_t(c), noise(state).c_str(), nullptr);
    worksheet_write_string(sheets[0], 0, 0, "a", nullptr);
    worksheet_write_string(sheets[2], 0, 0, "b", nullptr);
    if (workbook_close(wb) != LXW_NO_ERROR) {
        std::fprintf(stderr, "libxlsxwriter failed\n");
        std::exit(1);
    }
}

template <class F>
double seconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::uintmax_t megabytes =
        argc > 1 ? std::strtoull(argv[1], nullptr, 10) : std::uintmax_t(soronea::bench::sized(25, 1));
    const soronea::bench::ScratchDir dir("sheet-list");
    const std::string path = dir.file("large.xlsx");
    writeXlsx(path, megabytes * 1024 * 1024);

    std::size_t names = 0;
    double list = 0, open = 0;
    try {
        list = seconds([&] { names = soronea::excel::readSheetNames(path).size(); });
        open = seconds([&] { soronea::excel::readWorkbook(path); });
    } catch (const soronea::excel::OpenError& e) {
        std::fprintf(stderr, "sheet_list_load: %s\n", e.what());
        return 1;
    }
    std::printf("file_mb=%.1f sheets=%zu list_s=%.4f open_s=%.3f names_vs_open=%.5f\n",
                double(fs::file_size(path)) / (1024 * 1024), names, list, open, list / open);
    return names == 3 ? 0 : 1;
}
