// Rows matched by a key column against the positional comparison of the same pair, in this
// same process: 1,048,576 rows by 10 columns, sheet 2 holding sheet 1's rows shuffled
// (key_ratio). By position every row differs; by key none does.
//
// Prints rows, positional_ms, keyed_ms, key_ratio, and peak_rss_mb last.
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "engine/compare_sheets.h"
#include "excel/gcc_false_positive.h"
#include "excel/application.h"

using namespace soronea;

namespace {

constexpr int kCols = 10;
const int kRows = bench::sized(1048576, 2000);

// Row 1 holds the headers, then every row's key in column A and values after it; sheet 2
// writes the same rows in a shuffled order.
void write(const std::string& path, bool shuffled) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    char text[64];
    for (int c = 0; c < kCols; ++c) {
        std::snprintf(text, sizeof text, "列%d", c);
        worksheet_write_string(ws, 0, lxw_col_t(c), text, nullptr);
    }
    std::vector<int> order(std::size_t(kRows - 1));
    std::iota(order.begin(), order.end(), 0);
    if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(42));
    for (std::size_t r = 0; r < order.size(); ++r) {
        const long key = order[r];
        const auto row = lxw_row_t(r + 1);
        worksheet_write_number(ws, row, 0, double(key), nullptr);
        for (int c = 1; c < kCols; ++c) {
            if (c % 2) {
                std::snprintf(text, sizeof text, "text %ld", key * kCols + c);
                worksheet_write_string(ws, row, lxw_col_t(c), text, nullptr);
            } else {
                worksheet_write_number(ws, row, lxw_col_t(c), double(key * kCols + c) / 4, nullptr);
            }
        }
    }
    if (workbook_close(wb) != LXW_NO_ERROR) _exit(1);
}

double compareMs(excel::Workbook& a, excel::Workbook& b, bool keyed) {
    engine::ComparisonSettings s;
    SORONEA_GCC_FALSE_POSITIVE_BEGIN
    if (keyed) s.keyColumns = "A";
    SORONEA_GCC_FALSE_POSITIVE_END
    engine::NoProgress quiet;
    const auto t0 = std::chrono::steady_clock::now();
    engine::CompareSheets(a, b, 1, 1, s, quiet);
    return bench::secondsSince(t0) * 1000;
}

}  // namespace

int main() {
    const bench::ScratchDir dir("keys");
    const std::string one = dir.file("one.xlsx"), two = dir.file("two.xlsx");
    if (!bench::inChildProcess([&] {
            write(one, false);
            write(two, true);
            return true;
        })) {
        std::fprintf(stderr, "keys bench: writing the workbooks failed\n");
        return 1;
    }
    try {
        double positional = 1e300, keyed = 1e300;
        for (int round = 0, rounds = bench::sized(2, 1); round < rounds; ++round) {
            // Fresh workbooks each time, so that no comparison finds the marks of another.
            {
                auto app = excel::Application::Create();
                positional = std::min(positional, compareMs(app->Workbooks().Open(one), app->Workbooks().Open(two), false));
            }
            auto app = excel::Application::Create();
            keyed = std::min(keyed, compareMs(app->Workbooks().Open(one), app->Workbooks().Open(two), true));
        }
        std::printf("rows=%d\npositional_ms=%.1f\nkeyed_ms=%.1f\nkey_ratio=%.2f\n", kRows, positional, keyed,
                    keyed / positional);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "keys bench: %s\n", e.what());
        return 1;
    }
    std::printf("peak_rss_mb=%.1f\n", bench::peakRssMb());
    return 0;
}
