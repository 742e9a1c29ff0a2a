// How long a comparison of two million-cell workbooks takes, as a ratio against merely
// inflating every part of both files, measured in this same process. Also the time of a
// pair whose used ranges are the whole grid but hold a few cells.
//
// Prints inflate_ms, compare_ms, sparse_ms, compare_ratio and peak_rss_mb, that last.
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/comparison_settings.h"
#include "engine/run_comparison.h"
#include "engine/status_texts.h"
#include "excel/application.h"
#include "excel/source.h"
#include "excel/container/zip_archive.h"

using namespace soronea;

namespace {

constexpr int kCols = 50;
const int kRows = bench::sized(20000, 200);  // 1,000,000 cells

// Numbers, repeated texts and unique texts; the second book differs in 1% of the cells:
// 0.7% by value, 0.3% by font.
void writeDense(const std::string& path, bool second) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* big = workbook_add_format(wb);
    format_set_font_size(big, 14);
    char text[64];
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            const long i = long(r) * kCols + c;
            lxw_format* format = nullptr;
            bool changed = false;
            if (second && i % 100 == 37) {
                const long k = i / 100 % 10;
                if (k < 7)
                    changed = true;
                else
                    format = k == 7 ? big : bold;
            }
            switch (i % 4) {
            case 0:
            case 1:
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), double(i) * 0.25 + (changed ? 1 : 0), format);
                break;
            case 2:
                std::snprintf(text, sizeof text, "item %ld%s", i % 500, changed ? "x" : "");
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text, format);
                break;
            default:
                std::snprintf(text, sizeof text, "unique text %ld%s", i, changed ? "x" : "");
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text, format);
                break;
            }
        }
    }
    if (workbook_close(wb) != LXW_NO_ERROR) _exit(1);
}

// A1 and XFD1048576 filled, and a few cells between.
void writeSparse(const std::string& path, bool second) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sparse");
    worksheet_write_string(ws, 0, 0, "first", nullptr);
    worksheet_write_number(ws, 500000, 200, second ? 2 : 1, nullptr);
    worksheet_write_string(ws, 777777, 9000, "middle", nullptr);
    worksheet_write_number(ws, 1048575, 16383, 3, nullptr);
    if (workbook_close(wb) != LXW_NO_ERROR) _exit(1);
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::size_t inflateAll(const std::string& path) {
    excel::MappedFile file(path);
    excel::ZipArchive zip(file.source());
    std::size_t bytes = 0;
    for (std::uint64_t i = 0; i < zip.names().size(); ++i) bytes += zip.read(i).size();
    return bytes;
}

// Times the pairs of a run: from the first pair's status text to the last status text.
class PairClock : public engine::NoProgress {
public:
    void setStatusText(const std::string& text) override {
        const auto now = std::chrono::steady_clock::now();
        if (!started_ && !text.empty() && text != engine::kOpeningText) {
            started_ = true;
            first_ = now;
        }
        last_ = now;
    }
    double ms() const { return std::chrono::duration<double, std::milli>(last_ - first_).count(); }

private:
    bool started_ = false;
    std::chrono::steady_clock::time_point first_{}, last_{};
};

// A run over both that compares sheet 1 with sheet 1 by all four criteria and paints;
// `compareMs` gets the time of the comparison alone. Returns the cells painted in
// workbook 1, or exits the process when the run fails.
std::size_t openAndCompare(const std::string& a, const std::string& b, double& compareMs) {
    engine::ComparisonSettings settings;
    settings.gCompareText = settings.gCompareSize = settings.gCompareBold = settings.gCompareFont = true;
    PairClock clock;
    const auto result = engine::RunComparison({a, b, {{{1, "1"}, {1, "1"}}}}, settings, clock);
    if (result.end != engine::RunEnd::Shown) {
        std::fprintf(stderr, "compare bench: %s %s\n", result.failure.c_str(), result.detail.c_str());
        std::exit(1);
    }
    compareMs = clock.ms();
    return static_cast<std::size_t>(result.shown->Workbooks().Item(1).Sheets().Item(1).data().marks().cellCount());
}

}  // namespace

int main() {
    const bench::ScratchDir dir("compare");
    const std::string dense1 = dir.file("dense1.xlsx"), dense2 = dir.file("dense2.xlsx");
    const std::string sparse1 = dir.file("sparse1.xlsx"), sparse2 = dir.file("sparse2.xlsx");
    // In a child process, so that the writer's memory is not counted in ours.
    const bool written = bench::inChildProcess([&] {
        writeDense(dense1, false);
        writeDense(dense2, true);
        writeSparse(sparse1, false);
        writeSparse(sparse2, true);
        return true;
    });
    if (!written) {
        std::fprintf(stderr, "compare bench: writing the workbooks failed\n");
        return 1;
    }

    try {
        // Best of five of each, taken in turn so that both see the same machine.
        double inflate = 1e300, compare = 1e300, sparse = 1e300, compareOnly = 1e300, sparseOnly = 1e300;
        std::size_t inflated = 0, painted = 0, sparsePainted = 0;
        for (int round = 0, rounds = bench::sized(5, 1); round < rounds; ++round) {
            auto t0 = std::chrono::steady_clock::now();
            inflated = inflateAll(dense1) + inflateAll(dense2);
            inflate = std::min(inflate, msSince(t0));

            t0 = std::chrono::steady_clock::now();
            double only = 0;
            painted = openAndCompare(dense1, dense2, only);
            compare = std::min(compare, msSince(t0));
            compareOnly = std::min(compareOnly, only);

            t0 = std::chrono::steady_clock::now();
            sparsePainted = openAndCompare(sparse1, sparse2, only);
            sparse = std::min(sparse, msSince(t0));
            sparseOnly = std::min(sparseOnly, only);
        }
        std::printf("cells=%d inflated_bytes=%zu painted=%zu sparse_painted=%zu\n", kRows * kCols, inflated, painted,
                    sparsePainted);
        std::printf("dense_compare_only_ms=%.1f sparse_compare_only_ms=%.1f\n", compareOnly, sparseOnly);
        std::printf("inflate_ms=%.1f\ncompare_ms=%.1f\nsparse_ms=%.1f\n", inflate, compare, sparse);
        std::printf("compare_ratio=%.2f\n", compare / inflate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "compare bench: %s\n", e.what());
        return 1;
    }
    std::printf("peak_rss_mb=%.1f\n", bench::peakRssMb());
    return 0;
}
