// soronea-diff on two folders of 200 pairs of 10,000-cell workbooks, each pair differing in
// 1% of its cells, with --jobs at the cores used, against the single-pair runs of the same
// pairs one after another, divided by those cores: what the folder run's parallelism and
// ordered output cost over perfectly spread single runs, in this same run.
//
// Prints pairs, jobs, single_sum_ms, folder_ms, folders_ratio (folder_ms / (single_sum_ms /
// jobs)), folder_peak_mb, and peak_rss_mb last. The cores used are the machine's, at most
// SORONEA_BENCH_JOBS when set.
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/support/bench_support.h"

using namespace soronea;
namespace fs = std::filesystem;

namespace {

constexpr int kCols = 10;
const int kRows = bench::sized(1000, 50);
const int kPairs = bench::sized(200, 6);

void write(const std::string& path, int pair, bool second) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    char text[64];
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const long i = long(r) * kCols + c;
            const bool changed = second && (i + pair) % 100 == 37;
            if (c % 2 == 0) {
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), double(i + pair) + (changed ? 0.5 : 0), nullptr);
            } else {
                std::snprintf(text, sizeof text, "text %ld%s", (i + pair) % 700, changed ? "x" : "");
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text, nullptr);
            }
        }
    if (workbook_close(wb) != LXW_NO_ERROR) _exit(1);
}

std::string bookName(int pair) {
    char name[48];
    // nested, as a delivery is
    std::snprintf(name, sizeof name, "part%d/book%03d.xlsx", pair % 4, pair);
    return name;
}

}  // namespace

int main() {
    const bench::ScratchDir dir("folders");
    if (std::getenv("SORONEA_BENCH_KEEP")) std::printf("dir=%s\n", dir.path().c_str());
    const fs::path one = dir.file("one"), two = dir.file("two");
    for (int p = 0; p < 4; ++p) {
        fs::create_directories(one / ("part" + std::to_string(p)));
        fs::create_directories(two / ("part" + std::to_string(p)));
    }
    if (!bench::inChildProcess([&] {
            for (int p = 0; p < kPairs; ++p) {
                write((one / bookName(p)).string(), p, false);
                write((two / bookName(p)).string(), p, true);
            }
            return true;
        })) {
        std::fprintf(stderr, "folders bench: writing the workbooks failed\n");
        return 1;
    }
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (const char* cap = std::getenv("SORONEA_BENCH_JOBS")) jobs = std::clamp(std::atoi(cap), 1, jobs);

    // Rounds alternate the two, and the fastest of each is compared: on a shared machine a
    // burst of other work then weighs on neither alone.
    double singleSum = 1e300;
    bench::ChildCost folder;
    folder.ms = 1e300;
    for (int round = 0, rounds = bench::sized(3, 1); round < rounds; ++round) {
        double sum = 0;
        for (int p = 0; p < kPairs; ++p) {
            const bench::ChildCost c = bench::measureProgram(
                SORONEA_DIFF_EXE, {"--format", "json", (one / bookName(p)).string(), (two / bookName(p)).string()});
            if (c.status != 1) {
                std::fprintf(stderr, "folders bench: soronea-diff on pair %d exited %d\n", p, c.status);
                return 1;
            }
            sum += c.ms;
        }
        singleSum = std::min(singleSum, sum);
        const bench::ChildCost c = bench::measureProgram(
            SORONEA_DIFF_EXE, {"--format", "json", "--jobs", std::to_string(jobs), one.string(), two.string()});
        if (c.status != 1) {
            std::fprintf(stderr, "folders bench: soronea-diff on the folders exited %d\n", c.status);
            return 1;
        }
        if (c.ms < folder.ms) folder = c;
    }
    std::printf("pairs=%d\ncells_per_book=%d\njobs=%d\n", kPairs, kRows * kCols, jobs);
    std::printf("single_sum_ms=%.1f\nfolder_ms=%.1f\nfolders_ratio=%.2f\n", singleSum, folder.ms,
                folder.ms / (singleSum / jobs));
    std::printf("folder_peak_mb=%.1f\npeak_rss_mb=%.1f\n", folder.peakMb, bench::peakRssMb());
    return 0;
}
