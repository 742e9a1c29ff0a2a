// A pair of a million rows by three columns whose second workbook holds the rows of the first
// shuffled, so that nearly every cell differs: soronea-diff --quiet, which stops at the first
// difference, and soronea-diff --format json, which writes three million of them, against the
// engine's comparison of the same pair, each in a process of its own in this same run.
//
// Prints engine_ms, quiet_ms, quiet_ratio, json_ms, json_ratio, and peak_rss_mb last.
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/run_comparison.h"

using namespace soronea;

namespace {

const std::uint32_t kRows = std::uint32_t(bench::sized(1000000, 2000));

// The row of the first workbook that row r of the second holds: a fixed scatter, never r.
std::uint32_t shuffled(std::uint32_t r) {
    const std::uint32_t to = std::uint32_t((std::uint64_t(r) * 7919 + 13) % kRows);
    return to == r ? (r + 1) % kRows : to;
}

void write(const std::string& path, bool second) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    char text[32];
    for (std::uint32_t r = 0; r < kRows; ++r) {
        const std::uint32_t k = second ? shuffled(r) : r;
        // Numbers that take all fifteen digits to write, and a text.
        worksheet_write_number(ws, r, 0, double(k) / 7.0, nullptr);
        std::snprintf(text, sizeof text, "row %u", k);
        worksheet_write_string(ws, r, 1, text, nullptr);
        worksheet_write_number(ws, r, 2, double(k) * 1.25 + 0.001, nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) _exit(1);
}

}  // namespace

int main() {
    const bench::ScratchDir dir("quiet");
    const std::string a = dir.file("one.xlsx"), b = dir.file("two.xlsx");
    if (!bench::inChildProcesses({[&] {
                                      write(a, false);
                                      return true;
                                  },
                                  [&] {
                                      write(b, true);
                                      return true;
                                  }})) {
        std::fprintf(stderr, "quiet bench: writing the workbooks failed\n");
        return 1;
    }

    double engineMs = 1e300, quietMs = 1e300, jsonMs = 1e300;
    for (int round = 0, rounds = bench::sized(3, 1); round < rounds; ++round) {
        const bench::ChildCost e = bench::measureChild([&] {
            engine::NoProgress none;
            const auto result =
                engine::RunComparison({a, b, {{{1, "Data"}, {1, "Data"}}}}, engine::ComparisonSettings{}, none);
            return result.end == engine::RunEnd::Shown ? 0 : 3;
        });
        const bench::ChildCost q = bench::measureProgram(SORONEA_DIFF_EXE, {"--quiet", a, b});
        const bench::ChildCost j = bench::measureProgram(SORONEA_DIFF_EXE, {"--format", "json", a, b});
        // soronea-diff exits 1: the workbooks differ.
        if (e.status != 0 || q.status != 1 || j.status != 1) {
            std::fprintf(stderr, "quiet bench: the comparison (%d), --quiet (%d) or --format json (%d) failed\n",
                         e.status, q.status, j.status);
            return 1;
        }
        engineMs = std::min(engineMs, e.ms);
        quietMs = std::min(quietMs, q.ms);
        jsonMs = std::min(jsonMs, j.ms);
    }
    std::printf("cells=%u\nengine_ms=%.1f\nquiet_ms=%.1f\nquiet_ratio=%.2f\njson_ms=%.1f\njson_ratio=%.2f\n",
                kRows * 3, engineMs, quietMs, quietMs / engineMs, jsonMs, jsonMs / engineMs);
    std::printf("peak_rss_mb=%.1f\n", bench::peakRssMb());
    return 0;
}
