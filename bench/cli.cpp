// soronea-diff --format json on two million-cell workbooks that differ in 1% of their cells,
// against the engine's comparison of the same pair, each in a process of its own in this
// same run: wall time and peak resident set of each.
//
// Prints engine_ms, cli_ms, cli_ratio, engine_peak_mb, cli_peak_mb, cli_memory_ratio, and
// peak_rss_mb last.
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/run_comparison.h"

using namespace soronea;

namespace {

constexpr int kCols = 10;
const int kRows = bench::sized(100000, 500);

void write(const std::string& path, bool second) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    char text[64];
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const long i = long(r) * kCols + c;
            const bool changed = second && i % 100 == 37;
            if (c % 2 == 0) {
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), double(i) + (changed ? 0.5 : 0), nullptr);
            } else {
                std::snprintf(text, sizeof text, "text %ld%s", i % 5000, changed ? "x" : "");
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text, nullptr);
            }
        }
    if (workbook_close(wb) != LXW_NO_ERROR) _exit(1);
}

}  // namespace

int main() {
    const bench::ScratchDir dir("cli");
    const std::string a = dir.file("one.xlsx"), b = dir.file("two.xlsx");
    if (!bench::inChildProcess([&] {
            write(a, false);
            write(b, true);
            return true;
        })) {
        std::fprintf(stderr, "cli bench: writing the workbooks failed\n");
        return 1;
    }

    bench::ChildCost engine, cli;
    engine.ms = cli.ms = 1e300;
    for (int round = 0, rounds = bench::sized(5, 1); round < rounds; ++round) {
        const bench::ChildCost e = bench::measureChild([&] {
            engine::NoProgress quiet;
            const auto result = engine::RunComparison({a, b, {{{1, "Data"}, {1, "Data"}}}}, engine::ComparisonSettings{}, quiet);
            return result.end == engine::RunEnd::Shown ? 0 : 3;
        });
        const bench::ChildCost c = bench::measureProgram(SORONEA_DIFF_EXE, {"--format", "json", a, b});
        // soronea-diff exits 1: the workbooks differ.
        if (e.status != 0 || c.status != 1) {
            std::fprintf(stderr, "cli bench: the comparison (%d) or soronea-diff (%d) failed\n", e.status, c.status);
            return 1;
        }
        // Both workbooks load side by side, so how far their peaks overlap varies from run to
        // run: the least of each is compared, as is the fastest.
        engine.ms = std::min(engine.ms, e.ms);
        cli.ms = std::min(cli.ms, c.ms);
        engine.peakMb = round == 0 ? e.peakMb : std::min(engine.peakMb, e.peakMb);
        cli.peakMb = round == 0 ? c.peakMb : std::min(cli.peakMb, c.peakMb);
    }
    std::printf("cells=%d\nengine_ms=%.1f\ncli_ms=%.1f\ncli_ratio=%.2f\n", kRows * kCols, engine.ms, cli.ms,
                cli.ms / engine.ms);
    std::printf("engine_peak_mb=%.1f\ncli_peak_mb=%.1f\ncli_memory_ratio=%.2f\n", engine.peakMb, cli.peakMb,
                cli.peakMb / engine.peakMb);
    std::printf("peak_rss_mb=%.1f\n", bench::peakRssMb());
    return 0;
}
