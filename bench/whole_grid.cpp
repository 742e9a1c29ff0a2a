// Two sheets whose used ranges are the whole grid and which differ in every cell through
// a bold style on every column (a stray cell at XFD1048576 on each side): the time and
// memory of opening, comparing and painting them, then their painted copies opened by
// python3-openpyxl.
//
// Prints whole_grid_ms, cells_painted, copies_open (1 when openpyxl opened both painted
// copies and saw the column fills) and peak_rss_mb, that last.
#include <unistd.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/comparison_settings.h"
#include "engine/run_comparison.h"
#include "excel/writer/painted_copy.h"

using namespace soronea;

namespace {

void writeSide(const std::string& path, bool boldColumns) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    if (boldColumns) worksheet_set_column(ws, 0, 16383, LXW_DEF_COL_WIDTH, bold);
    worksheet_write_number(ws, 1048575, 16383, 1, bold);
    if (workbook_close(wb) != LXW_NO_ERROR) _exit(1);
}

// Every column of the copy carries the highlight's fill.
constexpr const char* kOpenCopies = R"PY(
import sys, openpyxl
for path in sys.argv[1:]:
    ws = openpyxl.load_workbook(path).active
    filled = sum(d.max - d.min + 1 for d in ws.column_dimensions.values()
                 if d.fill is not None and d.fill.fill_type == "solid")
    if filled != 16384:
        sys.exit("%s: %d columns filled" % (path, filled))
)PY";

}  // namespace

int main() {
    const bench::ScratchDir dir("whole_grid");
    const std::string left = dir.file("left.xlsx"), right = dir.file("right.xlsx");
    if (!bench::inChildProcess([&] {
            writeSide(left, true);
            writeSide(right, false);
            return true;
        })) {
        std::fprintf(stderr, "whole_grid bench: writing the workbooks failed\n");
        return 1;
    }
    engine::ComparisonSettings bold;
    bold.gCompareText = false;
    bold.gCompareBold = true;
    engine::NoProgress quiet;
    const auto t0 = std::chrono::steady_clock::now();
    const auto result = engine::RunComparison({left, right, {{{1, "1"}, {1, "1"}}}}, bold, quiet);
    const double ms = bench::secondsSince(t0) * 1000;
    if (result.end != engine::RunEnd::Shown) {
        std::fprintf(stderr, "whole_grid bench: %s %s\n", result.failure.c_str(), result.detail.c_str());
        return 1;
    }
    unsigned long long painted = 0;
    std::string copies;
    for (int i = 1; i <= 2; ++i) {
        const auto& book = result.shown->Workbooks().Item(i);
        painted += book.data().sheets.at(0)->marks().cellCount();
        const std::string copy = dir.file("painted" + std::to_string(i) + ".xlsx");
        excel::savePaintedCopy(book.data(), copy);
        copies += " '" + copy + "'";
    }
    const std::string script = dir.file("open_copies.py");
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(kOpenCopies, f);
        std::fclose(f);
    }
    const bool opened = std::system(("/usr/bin/python3 '" + script + "'" + copies).c_str()) == 0;
    std::printf("whole_grid_ms=%.1f\ncells_painted=%llu\ncopies_open=%d\n", ms, painted, opened ? 1 : 0);
    std::printf("peak_rss_mb=%.1f\n", bench::peakRssMb());
    return 0;
}
