// How long the comparison window takes to show a large pair, against what any reader of
// the sheets must do.
//
// Writes the benches' 1,000,000-cell table (50,000 rows x 20 columns) with libxlsxwriter
// and opens it twice, as the two sides of a run. 10,000 cells of each side are painted
// and listed as the run's differences, as a comparison would leave them (one every fifth
// row, in a column that moves along). Then, in this process, times (a) visiting every
// cell's value and font once through the model and (b) opening the comparison window:
// both grids and the list built, shown and one screen of each rendered, the first
// difference framed. Scrolling is timed as the jump to the middle difference through the
// list and a page down of both grids. Prints "visit_ms=", "comparison_window_open_ms=",
// "comparison_window_open_ratio=<b/a>", "comparison_window_jump_ms=",
// "comparison_window_page_ms=", "worst_page_ms=" (the slowest page down) and, last,
// "peak_rss_mb=".
#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "bench/support/bench_support.h"
#include "excel/application.h"
#include "excel/open_error.h"
#include "ui/compare/comparison_window.h"

using namespace soronea;

namespace {

const int kRows = bench::sized(50'000, 500);
const int kDifferences = bench::sized(10'000, 100);
const int kRepeats = bench::sized(3, 1);
const int kPages = bench::sized(30, 2);

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::ScratchDir scratch("comparison-window");
    const std::string path = (scratch.path() / "million.xlsx").string();
    // The writer holds every cell in memory; a child keeps that out of the peak measured here.
    if (!bench::inChildProcess([&] {
            bench::writeTableXlsx(path, kRows);
            return true;
        })) {
        std::fprintf(stderr, "comparison_window: could not write %s\n", path.c_str());
        return 1;
    }

    QApplication qapp(argc, argv);
    auto app = excel::Application::Create();
    excel::Workbook* one = nullptr;
    excel::Workbook* two = nullptr;
    try {
        one = &app->Workbooks().Open(path);
        two = &app->Workbooks().Open(path);
    } catch (const excel::OpenError& e) {
        std::fprintf(stderr, "comparison_window: %s\n", e.what());
        return 1;
    }

    const auto kRed = static_cast<excel::Rgb>(engine::ComparisonSettings{}.gHighlightColor);
    ui::ComparisonResults results;
    results.app = app;
    results.book1 = one;
    results.book2 = two;
    results.pairs = {{{1, "Sheet1"}, {1, "Sheet1"}}};
    results.pairResults.resize(1);
    for (int k = 0; k < kDifferences; ++k) {
        const auto row = static_cast<std::uint32_t>(1 + (k * 5) % kRows);
        const auto col = static_cast<std::uint32_t>(1 + k % bench::kTableCols);
        const excel::PaintRect cell{row, row, col, col, kRed};
        for (excel::Workbook* b : {one, two}) b->data().sheets[0]->paint(row, col, kRed);
        results.pairResults[0].found.push_back({engine::Found::Kind::Cells, cell, cell});
        results.pairResults[0].cells1 += 1;
        results.pairResults[0].cells2 += 1;
    }

    double sink = 0;
    std::size_t cells = 0;
    const double visit = 1000 * bench::best(kRepeats, [&] {
        const auto t0 = Clock::now();
        sink += bench::visitCells(one->data(), cells);
        return bench::secondsSince(t0);
    });

    double open = 1e9, firstOpen = 0, jump = 1e9, page = 1e9, worst = 0;
    for (int i = 0; i < kRepeats; ++i) {
        const auto t0 = Clock::now();
        auto window = std::make_unique<ui::ComparisonWindow>(results, nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        settle();
        (void)window->grab();
        const double ms = msSince(t0);
        if (i == 0) firstOpen = ms;
        open = std::min(open, ms);

        const auto t1 = Clock::now();
        window->list()->setCurrentIndex(window->list()->model()->index(kDifferences / 2, 0));
        settle();
        (void)window->grab();
        jump = std::min(jump, msSince(t1));

        QScrollBar* bar = window->grid(engine::Side::One)->verticalScrollBar();
        double total = 0;
        for (int p = 0; p < kPages; ++p) {
            const auto t2 = Clock::now();
            bar->setValue(bar->value() + bar->pageStep());
            (void)window->grab();
            const double step = msSince(t2);
            total += step;
            worst = std::max(worst, step);
            settle();
        }
        page = std::min(page, total / kPages);
    }

    std::printf("cells=%zu differences=%d checksum=%.0f\n", cells, kDifferences, sink);
    std::printf("visit_ms=%.1f comparison_window_first_open_ms=%.1f\n", visit, firstOpen);
    std::printf("comparison_window_open_ms=%.1f\n", open);
    std::printf("comparison_window_open_ratio=%.3f\n", open / visit);
    std::printf("comparison_window_jump_ms=%.1f\n", jump);
    std::printf("comparison_window_page_ms=%.1f\n", page);
    std::printf("worst_page_ms=%.1f\n", worst);
    std::printf("peak_rss_mb=%.1f\n", bench::peakRssMb());
    return 0;
}
