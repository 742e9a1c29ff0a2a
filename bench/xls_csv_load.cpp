// Loads one 1,000,000-cell table (50,000 rows x 20 columns, half numbers, half text,
// four fonts) saved as .xlsx (libxlsxwriter), .xls (python3-xlwt) and .csv, each
// opened with the engine and every cell's value and font visited, and prints each
// load time as a ratio to the .xlsx load time measured in the same run:
//   xls_vs_xlsx=<xls/xlsx>  csv_vs_xlsx=<csv/xlsx>  (goal: both <= 1.0)
// Usage: xls_csv_load [ROWS] [REPEATS]
#include <sys/resource.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "excel/open_error.h"
#include "excel/workbook_reader.h"

namespace fs = std::filesystem;
using namespace soronea::excel;

namespace {

constexpr int kCols = 20;

std::string textAt(int r, int c) { return "text " + std::to_string(r % 1000) + " " + std::to_string(c); }
double numberAt(int r, int c) { return r * 0.5 + c; }

void writeXlsx(const std::string& path, int rows) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    lxw_format* formats[4];
    const char* names[4] = {"Arial", "Arial", "Calibri", "Times New Roman"};
    const double sizes[4] = {10, 10, 11, 12};
    for (int i = 0; i < 4; ++i) {
        formats[i] = workbook_add_format(wb);
        format_set_font_name(formats[i], names[i]);
        format_set_font_size(formats[i], sizes[i]);
        if (i == 1) format_set_bold(formats[i]);
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kCols; ++c) {
            lxw_format* f = formats[r % 4];
            if (c % 2 == 0) worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), numberAt(r, c), f);
            else worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), textAt(r, c).c_str(), f);
        }
    if (workbook_close(wb) != LXW_NO_ERROR) {
        std::fprintf(stderr, "libxlsxwriter failed\n");
        std::exit(1);
    }
}

void writeXls(const std::string& path, int rows) {
    const fs::path script = fs::path(path).replace_extension(".py");
    std::ofstream(script) << R"PY(
import sys, xlwt
out, rows, cols = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Data')
styles = [xlwt.easyxf('font: name Arial, height 200'), xlwt.easyxf('font: name Arial, bold on, height 200'),
          xlwt.easyxf('font: name Calibri, height 220'), xlwt.easyxf('font: name Times New Roman, height 240')]
for r in range(rows):
    row = ws.row(r)
    st = styles[r % 4]
    for c in range(cols):
        if c % 2 == 0:
            row.write(c, r * 0.5 + c, st)
        else:
            row.write(c, 'text %d %d' % (r % 1000, c), st)
    if r % 1000 == 999:
        ws.flush_row_data()
wb.save(out)
)PY";
    const std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + path + "' " + std::to_string(rows) + " " +
                            std::to_string(kCols);
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "python3-xlwt failed\n");
        std::exit(1);
    }
}

void writeCsv(const std::string& path, int rows) {
    std::ofstream out(path, std::ios::binary);
    char buf[64];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            if (c) out << ',';
            if (c % 2 == 0) {
                std::snprintf(buf, sizeof buf, "%.15g", numberAt(r, c));
                out << buf;
            } else {
                out << textAt(r, c);
            }
        }
        out << "\r\n";
    }
}

// Opens the file and reads every cell's value and font, as a comparison does.
double loadSeconds(const std::string& path, std::size_t& cells) {
    const auto start = std::chrono::steady_clock::now();
    const auto wb = readWorkbook(path);
    double sink = 0;
    cells = 0;
    for (const auto& sheet : wb->sheets)
        for (const Cell& c : sheet->cells()) {
            const Value v = wb->value(c);
            const EffectiveFont f = wb->font(*sheet, c.row, c.col);
            sink += v.number + double(v.text.size()) + f.size.value_or(0) + (f.bold.value_or(false) ? 1 : 0);
            ++cells;
        }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (sink == -1) std::printf("unlikely\n");
    return s;
}

double best(const std::string& path, int repeats, std::size_t& cells) {
    double b = 1e100;
    for (int i = 0; i < repeats; ++i) b = std::min(b, loadSeconds(path, cells));
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    const fs::path dir = fs::temp_directory_path() / ("soronea-bench-xls-csv-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string xlsx = (dir / "table.xlsx").string(), xls = (dir / "table.xls").string(),
                      csv = (dir / "table.csv").string();
    writeXlsx(xlsx, rows);
    writeXls(xls, rows);
    writeCsv(csv, rows);
    std::printf("cells=%d\n", rows * kCols);
    std::printf("sizes: xlsx=%ju xls=%ju csv=%ju bytes\n", std::uintmax_t(fs::file_size(xlsx)),
                std::uintmax_t(fs::file_size(xls)), std::uintmax_t(fs::file_size(csv)));

    int status = 0;
    try {
        std::size_t nXlsx = 0, nXls = 0, nCsv = 0;
        const double tXls = best(xls, repeats, nXls);
        const double tCsv = best(csv, repeats, nCsv);
        std::printf("xls_load_s=%.3f (%zu cells)\ncsv_load_s=%.3f (%zu cells)\n", tXls, nXls, tCsv, nCsv);
        const double tXlsx = best(xlsx, repeats, nXlsx);
        std::printf("xlsx_load_s=%.3f (%zu cells)\n", tXlsx, nXlsx);
        std::printf("xls_vs_xlsx=%.3f\ncsv_vs_xlsx=%.3f\n", tXls / tXlsx, tCsv / tXlsx);
    } catch (const OpenError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak_rss_mb=%.1f\n", ru.ru_maxrss / 1024.0);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
