// The aligned comparison against the positional one of the same pair, in this same process:
// two workbooks of 100,000 rows by 10 columns, 100 rows deleted, 100 inserted and one column
// inserted (align_ratio); two unrelated sheets of a million cells, where nothing anchors
// the alignment (align_worst_ratio); and two identical sheets of a million rows, whose equal
// ends are all there is to align (align_identical_ratio).
//
// Prints positional_ms, aligned_ms, align_ratio, unrelated_positional_ms, unrelated_aligned_ms,
// align_worst_ratio, identical_positional_ms, identical_aligned_ms, align_identical_ratio, and
// peak_rss_mb last.
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/compare_sheets.h"
#include "excel/application.h"

using namespace soronea;

namespace {

constexpr int kCols = 10;
const int kRows = bench::sized(100000, 2000);

// Sheet 1 is the original; sheet 2 loses every 1000th row, gains a row after every 1000th
// + 500, and gains a column at C. `unrelated` writes other values altogether.
void write(const std::string& path, bool second, bool unrelated) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    char text[64];
    lxw_row_t out = 0;
    auto row = [&](long key, bool fresh) {
        lxw_col_t c = 0;
        for (int k = 0; k < kCols; ++k) {
            if (second && !unrelated && k == 2)
                worksheet_write_string(ws, out, c++, fresh ? "新" : "追加", nullptr);
            const long v = key * kCols + k + (unrelated && second ? 7'000'000'000L : 0);
            if (k % 2 == 0) {
                worksheet_write_number(ws, out, c++, double(v), nullptr);
            } else {
                std::snprintf(text, sizeof text, "%s %ld", fresh ? "inserted" : "text", v);
                worksheet_write_string(ws, out, c++, text, nullptr);
            }
        }
        ++out;
    };
    for (long r = 0; r < kRows; ++r) {
        if (second && !unrelated && r % 1000 == 999) continue;
        row(r, false);
        if (second && !unrelated && r % 1000 == 500) row(900'000'000 + r, true);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) _exit(1);
}

// A million rows of numbers, texts and dates, in libxlsxwriter's constant-memory mode.
const int kLongRows = bench::sized(1000000, 2000);
void writeLong(const std::string& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy/mm/dd");
    char text[32];
    for (int r = 0; r < kLongRows; ++r) {
        worksheet_write_number(ws, lxw_row_t(r), 0, double(r) / 7.0, nullptr);
        std::snprintf(text, sizeof text, "row %d", r % 50000);
        worksheet_write_string(ws, lxw_row_t(r), 1, text, nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 2, 40000 + r % 3000, date);
        worksheet_write_number(ws, lxw_row_t(r), 3, double(r % 977) * 1.5, nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) _exit(1);
}

double compareMs(excel::Workbook& a, excel::Workbook& b, bool align) {
    engine::ComparisonSettings s;
    s.alignRowsAndColumns = align;
    engine::NoProgress quiet;
    const auto t0 = std::chrono::steady_clock::now();
    engine::CompareSheets(a, b, 1, 1, s, quiet);
    return bench::secondsSince(t0) * 1000;
}

struct Times {
    double positional = 1e300, aligned = 1e300;
};

Times timePair(const std::string& p1, const std::string& p2) {
    Times t;
    for (int round = 0, rounds = bench::sized(3, 1); round < rounds; ++round) {
        // Fresh workbooks each round, so that no comparison finds the marks of another.
        auto app = excel::Application::Create();
        excel::Workbook& a = app->Workbooks().Open(p1);
        excel::Workbook& b = app->Workbooks().Open(p2);
        t.positional = std::min(t.positional, compareMs(a, b, false));
        auto again = excel::Application::Create();
        excel::Workbook& c = again->Workbooks().Open(p1);
        excel::Workbook& d = again->Workbooks().Open(p2);
        t.aligned = std::min(t.aligned, compareMs(c, d, true));
    }
    return t;
}

}  // namespace

int main() {
    const bench::ScratchDir dir("align");
    const std::string one = dir.file("one.xlsx"), two = dir.file("two.xlsx");
    const std::string other1 = dir.file("other1.xlsx"), other2 = dir.file("other2.xlsx");
    const std::string long1 = dir.file("long1.xlsx"), long2 = dir.file("long2.xlsx");
    if (!bench::inChildProcess([&] {
            write(one, false, false);
            write(two, true, false);
            write(other1, false, true);
            write(other2, true, true);
            writeLong(long1);
            return true;
        })) {
        std::fprintf(stderr, "align bench: writing the workbooks failed\n");
        return 1;
    }
    try {
        const Times edited = timePair(one, two);
        const Times unrelated = timePair(other1, other2);
        // Two files, so that each is read as a workbook of its own.
        std::filesystem::copy_file(long1, long2);
        const Times identical = timePair(long1, long2);
        std::printf("cells=%d\npositional_ms=%.1f\naligned_ms=%.1f\nalign_ratio=%.2f\n", kRows * kCols,
                    edited.positional, edited.aligned, edited.aligned / edited.positional);
        std::printf("unrelated_positional_ms=%.1f\nunrelated_aligned_ms=%.1f\nalign_worst_ratio=%.2f\n",
                    unrelated.positional, unrelated.aligned, unrelated.aligned / unrelated.positional);
        std::printf("identical_positional_ms=%.1f\nidentical_aligned_ms=%.1f\nalign_identical_ratio=%.2f\n",
                    identical.positional, identical.aligned, identical.aligned / identical.positional);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "align bench: %s\n", e.what());
        return 1;
    }
    std::printf("peak_rss_mb=%.1f\n", bench::peakRssMb());
    return 0;
}
