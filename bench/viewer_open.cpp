// How long the viewer takes to show a large sheet, against what any reader of it must do.
//
// Writes the benches' 1,000,000-cell table (50,000 rows x 20 columns, half numbers, half texts,
// a few fonts) with libxlsxwriter and opens it with the engine once. Then, in this process,
// times (a) visiting every cell's value and font once through the model and (b) opening
// the workbook's window on it: the grid is built, shown and one screen of it rendered.
// The goal is a sheet that opens in under 200 ms and scrolls smoothly, so the scroll
// figures are the time to jump halfway down and render, and the mean and worst time of
// paging down one screen at a time (a frame at 60 Hz is 16.7 ms). Prints
// "viewer_open_ms=", "viewer_open_ratio=<b/a>", "viewer_scroll_ms=", "viewer_page_ms=",
// "viewer_page_worst_ms=", "worst_page_ms=" (the same), then the pages of the same table
// formatted as a report is (borders, bands of fill, font colours, notes, merged and hidden
// rows: what the grid draws beyond text) as "styled_page_ms=" and "styled_worst_page_ms=",
// and, last, "peak_rss_mb=".
//
// Usage: viewer_open [FILE]   with FILE, that workbook is shown instead
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/bench_support.h"
#include "excel/application.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "ui/viewer/viewer_dialogs.h"
#include "ui/viewer/workbook_window.h"

using namespace soronea;

namespace {

const int kRows = bench::sized(50'000, 500);
const int kRepeats = bench::sized(3, 1);
const int kPages = bench::sized(50, 2);

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The viewer must never put up a dialog here; any request for one is an answer of "no".
ui::ViewerDialogs silentDialogs() {
    ui::ViewerDialogs d;
    d.saveFileName = [](QWidget*, const QString&, const QString&) { return QString(); };
    d.openUrl = [](const QUrl&) { return false; };
    d.warn = [](QWidget*, const QString&, const QString&) {};
    d.ask = [](QWidget*, const QString&, const QString&) { return false; };
    return d;
}

// Lets the shown window lay itself out, as the event loop would before the first frame.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Pixels that are not the background: a grab that rendered no cell text has few.
long inkedPixels(const QPixmap& shot) {
    const QImage img = shot.toImage().convertToFormat(QImage::Format_RGB32);
    long n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qGray(line[x]) < 128) ++n;
    }
    return n;
}

struct Pages {
    double mean, worst;
};

// One screen at a time, as Page Down does. A step is timed up to one rendering of the
// window; the repaint the event loop would make as well is left out of it.
Pages pageDown(ui::WorkbookWindow& window) {
    QScrollBar* bar = window.view(0)->verticalScrollBar();
    double total = 0, worst = 0;
    for (int p = 0; p < kPages; ++p) {
        const auto t2 = Clock::now();
        bar->setValue(bar->value() + bar->pageStep());
        (void)window.grab();
        const double step = msSince(t2);
        settle();
        total += step;
        worst = std::max(worst, step);
    }
    return {total / kPages, worst};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    std::string path;
    std::filesystem::path scratch;
    if (argc > 1) {
        path = argv[1];
    } else {
        scratch = std::filesystem::temp_directory_path() / ("soronea-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(scratch);
        path = (scratch / "million.xlsx").string();
        // The writer holds every cell in memory; a child process keeps that out of the
        // peak resident set measured here. It runs before QApplication, so no Qt thread
        // is forked with it.
        const pid_t child = fork();
        if (child == 0) {
            bench::writeTableXlsx(path, kRows);
            bench::writeStyledTableXlsx((scratch / "styled.xlsx").string(), kRows);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "viewer_open: could not write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("file=%s bytes=%ju\n", path.c_str(), static_cast<std::uintmax_t>(std::filesystem::file_size(path)));

    QApplication qapp(argc, argv);
    auto app = excel::Application::Create();
    excel::Workbook* workbook = nullptr;
    try {
        workbook = &app->Workbooks().Open(path);
    } catch (const excel::OpenError& e) {
        std::fprintf(stderr, "viewer_open: %s\n", e.what());
        return 1;
    }
    excel::Workbook* styled = nullptr;
    if (!scratch.empty()) {
        try {
            styled = &app->Workbooks().Open((scratch / "styled.xlsx").string());
        } catch (const excel::OpenError& e) {
            std::fprintf(stderr, "viewer_open: %s\n", e.what());
            return 1;
        }
        std::filesystem::remove_all(scratch);
    }

    double sink = 0;
    std::size_t cells = 0;
    const double visit = 1000 * bench::best(kRepeats, [&] {
        const auto t0 = Clock::now();
        sink += bench::visitCells(workbook->data(), cells);
        return bench::secondsSince(t0);
    });

    // The first window pays for what Qt sets up once (fonts, styles); the user waits for
    // that too, so it is reported beside the best of the later ones.
    const ui::ViewerDialogs dialogs = silentDialogs();
    double open = 1e9, firstOpen = 0, scroll = 1e9, pageMean = 1e9, pageWorst = 0;
    long inkTop = 0, inkMiddle = 0;
    int gridRows = 0;
    for (int i = 0; i < kRepeats; ++i) {
        const auto t0 = Clock::now();
        auto window = std::make_unique<ui::WorkbookWindow>(*workbook, dialogs);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        settle();
        const QPixmap top = window->grab();
        const double ms = msSince(t0);
        if (i == 0) firstOpen = ms;
        open = std::min(open, ms);

        QTableView* view = window->view(0);
        gridRows = view->model()->rowCount();
        const auto t1 = Clock::now();
        view->scrollTo(view->model()->index(kRows / 2 - 1, 0), QAbstractItemView::PositionAtTop);
        settle();
        const QPixmap middle = window->grab();
        scroll = std::min(scroll, msSince(t1));

        // One screen at a time, as Page Down does. A step is timed up to one rendering of
        // the screen; the repaint the event loop would make as well is left out of it.
        const Pages pages = pageDown(*window);
        pageMean = std::min(pageMean, pages.mean);
        pageWorst = std::max(pageWorst, pages.worst);

        if (i == 0) {
            inkTop = inkedPixels(top);
            inkMiddle = inkedPixels(middle);
        }
    }

    std::printf("cells=%zu checksum=%.0f grid_rows=%d inked_px_top=%ld inked_px_middle=%ld\n", cells, sink, gridRows,
                inkTop, inkMiddle);
    std::printf("visit_ms=%.1f viewer_first_open_ms=%.1f\n", visit, firstOpen);
    std::printf("viewer_open_ms=%.1f\n", open);
    std::printf("viewer_open_ratio=%.3f\n", open / visit);
    std::printf("viewer_scroll_ms=%.1f\n", scroll);
    std::printf("viewer_page_ms=%.1f viewer_page_worst_ms=%.1f\n", pageMean, pageWorst);
    std::printf("worst_page_ms=%.1f\n", pageWorst);
    if (styled) {
        double mean = 1e9, worst = 0;
        for (int i = 0; i < kRepeats; ++i) {
            auto window = std::make_unique<ui::WorkbookWindow>(*styled, dialogs);
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            window->show();
            settle();
            window->view(0)->scrollTo(window->view(0)->model()->index(kRows / 2 - 1, 0), QAbstractItemView::PositionAtTop);
            settle();
            const Pages pages = pageDown(*window);
            mean = std::min(mean, pages.mean);
            worst = std::max(worst, pages.worst);
        }
        std::printf("styled_page_ms=%.1f styled_worst_page_ms=%.1f\n", mean, worst);
    }
    std::printf("peak_rss_mb=%.1f\n", bench::peakRssMb());
    return 0;
}
