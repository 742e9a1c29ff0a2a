// How long a comparison of two ledgers of the whole grid's height takes (1,048,576 rows of
// 10 columns each, written by libxlsxwriter in its constant-memory mode), as a ratio
// against merely inflating every part of both packages in this same process, and how
// much memory it holds. The second ledger differs from the first in 1% of the cells:
// 0.8% by value, 0.1% by bold and 0.1% by font size; the run compares by the default
// criteria (the value alone), so it paints the value edits, in both workbooks.
//
// Prints inflate_ms, compare_ms, cells_painted, compare_large_ratio and peak_rss_mb,
// that last; exits 1 when the cells painted are not the cells edited by value.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/comparison_settings.h"
#include "engine/run_comparison.h"
#include "excel/application.h"
#include "excel/source.h"
#include "excel/container/zip_archive.h"
#include "tests/support/ledger_xlsx.h"

using namespace soronea;

namespace {

constexpr std::uint32_t kCols = 10;
const std::uint32_t kRows = std::uint32_t(bench::sized(1048576, 2000));

test::LedgerEdit editOf(std::uint32_t row, std::uint32_t col) { return test::scatteredEdit(row, col, kCols); }

// Every entry inflated piece by piece, as a reader that holds no part whole would.
std::uint64_t inflateAll(const std::string& path) {
    excel::MappedFile file(path);
    excel::ZipArchive zip(file.source());
    std::uint64_t bytes = 0;
    static char buffer[1 << 16];
    for (const std::string& name : zip.names()) {
        const auto entry = zip.open(name);
        while (const std::size_t n = entry->read(buffer, sizeof buffer)) bytes += n;
    }
    return bytes;
}

}  // namespace

int main() {
    const bench::ScratchDir dir("compare_large");
    const std::string first = dir.file("ledger1.xlsx"), second = dir.file("ledger2.xlsx");
    // In child processes, so that the writer's memory is not counted in ours; side by side.
    if (!bench::inChildProcesses({[&] { return test::writeLedgerXlsx(first, kRows, kCols); },
                                  [&] { return test::writeLedgerXlsx(second, kRows, kCols, editOf); }})) {
        std::fprintf(stderr, "compare_large bench: writing the ledgers failed\n");
        return 1;
    }
    std::uint64_t edited = 0;
    for (std::uint32_t r = 0; r < kRows; ++r)
        for (std::uint32_t c = 0; c < kCols; ++c) edited += editOf(r, c) == test::LedgerEdit::Value;

    std::uint64_t painted = 0, inflated = 0;
    double inflate = 1e300, compare = 1e300;
    try {
        // Best of each, taken in turn so that both see the same machine.
        for (int round = 0, rounds = bench::sized(3, 1); round < rounds; ++round) {
            auto t0 = std::chrono::steady_clock::now();
            inflated = inflateAll(first) + inflateAll(second);
            inflate = std::min(inflate, bench::secondsSince(t0) * 1000);

            t0 = std::chrono::steady_clock::now();
            engine::NoProgress quiet;
            const auto result = engine::RunComparison({first, second, {{{1, "元帳"}, {1, "元帳"}}}},
                                                      engine::ComparisonSettings{}, quiet);
            compare = std::min(compare, bench::secondsSince(t0) * 1000);
            if (result.end != engine::RunEnd::Shown) {
                std::fprintf(stderr, "compare_large bench: %s %s\n", result.failure.c_str(), result.detail.c_str());
                return 1;
            }
            painted = 0;
            for (int book = 1; book <= 2; ++book)
                painted += result.shown->Workbooks().Item(book).Sheets().Item(1).data().marks().cellCount();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "compare_large bench: %s\n", e.what());
        return 1;
    }
    std::printf("cells=%llu inflated_bytes=%llu cells_edited_by_value=%llu\n",
                static_cast<unsigned long long>(kRows) * kCols, static_cast<unsigned long long>(inflated),
                static_cast<unsigned long long>(edited));
    std::printf("inflate_ms=%.1f\ncompare_ms=%.1f\ncells_painted=%llu\n", inflate, compare,
                static_cast<unsigned long long>(painted));
    std::printf("compare_large_ratio=%.2f\n", compare / inflate);
    std::printf("peak_rss_mb=%.1f\n", bench::peakRssMb());
    // Each edited cell is painted in both workbooks, and nothing else is.
    if (painted != 2 * edited) {
        std::fprintf(stderr, "compare_large bench: %llu cells painted, %llu edited by value in each workbook\n",
                     static_cast<unsigned long long>(painted), static_cast<unsigned long long>(edited));
        return 1;
    }
    return 0;
}
