// How long writing the painted copies of both workbooks takes, as a ratio against the
// comparison that painted them, on two ledgers of a million cells (100,000 rows of 10
// columns, written by libxlsxwriter) that differ in 1% of the cells; and how much memory
// a run that also writes the copies holds against one that only compares.
//
// Prints compare_ms, paint_ms, paint_ratio, compare_peak_rss_mb, paint_peak_rss_mb and
// paint_peak_ratio; exits 1 when a run fails.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "engine/comparison_settings.h"
#include "engine/run_comparison.h"
#include "excel/application.h"
#include "excel/writer/painted_copy.h"
#include "tests/support/ledger_xlsx.h"

using namespace soronea;

namespace {

constexpr std::uint32_t kCols = 10;
const std::uint32_t kRows = std::uint32_t(bench::sized(100000, 2000));

test::LedgerEdit editOf(std::uint32_t row, std::uint32_t col) { return test::scatteredEdit(row, col, kCols); }

struct Paths {
    std::string first, second, copy1, copy2;
};

engine::RunResult compare(const Paths& p) {
    engine::NoProgress quiet;
    return engine::RunComparison({p.first, p.second, {{{1, "元帳"}, {1, "元帳"}}}}, engine::ComparisonSettings{},
                                 quiet);
}

void paint(const Paths& p, const engine::RunResult& result) {
    excel::savePaintedCopies({{&result.shown->Workbooks().Item(1).data(), p.copy1},
                              {&result.shown->Workbooks().Item(2).data(), p.copy2}});
}

}  // namespace

int main() {
    const bench::ScratchDir dir("paint");
    const Paths p{dir.file("ledger1.xlsx"), dir.file("ledger2.xlsx"), dir.file("copy1.xlsx"), dir.file("copy2.xlsx")};
    if (!bench::inChildProcesses({[&] { return test::writeLedgerXlsx(p.first, kRows, kCols); },
                                  [&] { return test::writeLedgerXlsx(p.second, kRows, kCols, editOf); }})) {
        std::fprintf(stderr, "paint bench: writing the ledgers failed\n");
        return 1;
    }
    // The peaks in child processes of their own, before this one starts any thread.
    const bench::ChildCost compareOnly = bench::measureChild([&] {
        try {
            return compare(p).end == engine::RunEnd::Shown ? 0 : 1;
        } catch (const std::exception&) {
            return 1;
        }
    });
    const bench::ChildCost withCopies = bench::measureChild([&] {
        try {
            const auto result = compare(p);
            if (result.end != engine::RunEnd::Shown) return 1;
            paint(p, result);
            return 0;
        } catch (const std::exception&) {
            return 1;
        }
    });
    if (compareOnly.status != 0 || withCopies.status != 0) {
        std::fprintf(stderr, "paint bench: a measured run failed\n");
        return 1;
    }

    double compareMs = 1e300, paintMs = 1e300;
    try {
        // Best of each, taken in turn so that both see the same machine.
        for (int round = 0, rounds = bench::sized(3, 1); round < rounds; ++round) {
            auto t0 = std::chrono::steady_clock::now();
            const auto result = compare(p);
            compareMs = std::min(compareMs, bench::secondsSince(t0) * 1000);
            if (result.end != engine::RunEnd::Shown) {
                std::fprintf(stderr, "paint bench: %s %s\n", result.failure.c_str(), result.detail.c_str());
                return 1;
            }
            t0 = std::chrono::steady_clock::now();
            paint(p, result);
            paintMs = std::min(paintMs, bench::secondsSince(t0) * 1000);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "paint bench: %s\n", e.what());
        return 1;
    }
    std::printf("cells=%llu\n", static_cast<unsigned long long>(kRows) * kCols);
    std::printf("compare_ms=%.1f\npaint_ms=%.1f\npaint_ratio=%.2f\n", compareMs, paintMs, paintMs / compareMs);
    std::printf("compare_peak_rss_mb=%.1f\npaint_peak_rss_mb=%.1f\npaint_peak_ratio=%.2f\n", compareOnly.peakMb,
                withCopies.peakMb, withCopies.peakMb / compareOnly.peakMb);
    return 0;
}
