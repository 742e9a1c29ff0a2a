// What not to count, every option on, against the plain comparison of the same pair in this
// same process (noise_ratio): 100,000 rows by 10 columns, a million cells a side. Sheet 2
// holds sheet 1's texts in another width or case in one row of ten, its numbers off by a
// trifle in another, and a real difference in one row of a hundred; the options fold each
// distinct text once, and only where two texts differ.
//
// Prints rows, plain_ms, noise_ms, noise_ratio, and peak_rss_mb last.
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/compare_sheets.h"
#include "excel/application.h"
#include "excel/gcc_false_positive.h"

using namespace soronea;

namespace {

constexpr int kCols = 10;
const int kRows = bench::sized(100000, 2000);
constexpr int kWords = 5000;

// A text of the vocabulary as sheet 1 writes it, and in sheet 2's other form.
std::string word(long k, bool other) {
    char text[96];
    if (!other)
        std::snprintf(text, sizeof text, "商品ＡＢＣ%ld ｶﾞｲﾄﾞ %s", k, k % 2 ? "Tokyo" : "大阪");
    else
        std::snprintf(text, sizeof text, "商品abc%ld ガイド　%s ", k, k % 2 ? "TOKYO" : "大阪");
    return text;
}

void write(const std::string& path, bool second) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    char text[32];
    for (int c = 0; c < kCols; ++c) {
        std::snprintf(text, sizeof text, "列%d", c);
        worksheet_write_string(ws, 0, lxw_col_t(c), text, nullptr);
    }
    for (long r = 1; r < kRows; ++r) {
        const auto row = lxw_row_t(r);
        const bool otherText = second && r % 10 == 3, otherNumber = second && r % 10 == 7, real = second && r % 100 == 50;
        for (int c = 0; c < kCols; ++c) {
            const long k = (r * 7 + c * 131) % kWords;
            if (c % 2) {
                const std::string t = real && c == 1 ? "変更" : word(k, otherText);
                worksheet_write_string(ws, row, lxw_col_t(c), t.c_str(), nullptr);
            } else {
                const double v = double(r * kCols + c) / 4;
                worksheet_write_number(ws, row, lxw_col_t(c), otherNumber ? v * (1 + 1e-12) : v, nullptr);
            }
        }
    }
    if (workbook_close(wb) != LXW_NO_ERROR) _exit(1);
}

double compareMs(excel::Workbook& a, excel::Workbook& b, bool noise) {
    engine::ComparisonSettings s;
    SORONEA_GCC_FALSE_POSITIVE_BEGIN
    if (noise)
        s.noise = {0.0001, 1e-9, true, engine::SpaceRule::All, true, true, "Data!XFD:XFD,見出しなし", true};
    SORONEA_GCC_FALSE_POSITIVE_END
    engine::NoProgress quiet;
    engine::PairResult result;
    const auto t0 = std::chrono::steady_clock::now();
    engine::comparePair(a, b, 1, 1, s, quiet, result);
    return bench::secondsSince(t0) * 1000;
}

}  // namespace

int main() {
    const bench::ScratchDir dir("noise");
    const std::string one = dir.file("one.xlsx"), two = dir.file("two.xlsx");
    if (!bench::inChildProcess([&] {
            write(one, false);
            write(two, true);
            return true;
        })) {
        std::fprintf(stderr, "noise bench: writing the workbooks failed\n");
        return 1;
    }
    try {
        double plain = 1e300, noise = 1e300;
        for (int round = 0, rounds = bench::sized(3, 1); round < rounds; ++round) {
            // Fresh workbooks each time, so that no comparison finds the marks of another.
            {
                auto app = excel::Application::Create();
                plain = std::min(plain, compareMs(app->Workbooks().Open(one), app->Workbooks().Open(two), false));
            }
            auto app = excel::Application::Create();
            noise = std::min(noise, compareMs(app->Workbooks().Open(one), app->Workbooks().Open(two), true));
        }
        std::printf("rows=%d\nplain_ms=%.1f\nnoise_ms=%.1f\nnoise_ratio=%.2f\n", kRows, plain, noise, noise / plain);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "noise bench: %s\n", e.what());
        return 1;
    }
    std::printf("peak_rss_mb=%.1f\n", bench::peakRssMb());
    return 0;
}
