// Loads one 1,000,000-cell table (50,000 rows x 20 columns, half numbers, half text,
// four fonts) saved as .xlsx (libxlsxwriter), .xls (python3-xlwt) and .csv, each
// opened with the engine and every cell's value and font visited, and prints each
// load time as a ratio to the .xlsx load time measured in the same run:
//   xls_vs_xlsx=<xls/xlsx>  csv_vs_xlsx=<csv/xlsx>  (goal: both <= 1.0)
// and the .csv load against reading the same file as a program reads a text file of
// values: line by line (std::getline from an ifstream), each line split at its commas
// and every field visited once, as its number (std::from_chars) where it is one:
//   csv_load_ratio=<csv load / reading the .csv's lines and fields>
// That is the least a program does to have the values of a text file. Reading the bytes
// alone (a millisecond from the system's cache, also printed) leaves out finding and
// converting the million fields, which no reader can leave out; against it the ratio
// measured the million cells' visit more than the reading.
// Usage: xls_csv_load [ROWS] [REPEATS]

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "bench/support/bench_support.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"

namespace fs = std::filesystem;
using namespace soronea::excel;
using namespace soronea::bench;

namespace {

void writeXls(const std::string& path, int rows) {
    const fs::path script = fs::path(path).replace_extension(".py");
    // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
    // closed before Python reads it.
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
                            std::to_string(kTableCols);
    // An exception in the script, such as a missing xlwt module, makes Python exit with a nonzero
    // status and ends the bench here.
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "python3-xlwt failed\n");
        std::exit(1);
    }
}

// Fields go out unquoted, which works because neither the numbers nor the texts hold a comma, a
// quote or a line break. Row 3 starts "1.5,text 3 1,3.5".
void writeCsv(const std::string& path, int rows) {
    // Binary mode keeps the explicit "\r\n" as written on any platform.
    std::ofstream out(path, std::ios::binary);
    char buf[64];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kTableCols; ++c) {
            if (c) out << ',';
            if (c % 2 == 0) {
                // Fifteen significant digits print these halves exactly, without trailing zeros:
                // 2.5, not 2.500000.
                std::snprintf(buf, sizeof buf, "%.15g", tableNumber(r, c));
                out << buf;
            } else {
                out << tableText(r, c);
            }
        }
        out << "\r\n";
    }
}

// The whole file read into memory in one call, as fast as the system hands it out.
double readBytesSeconds(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    std::string bytes(fs::file_size(path), '\0');
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const std::size_t got = f ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
    if (f) std::fclose(f);
    const double s = secondsSince(start);
    if (got != bytes.size()) {
        std::fprintf(stderr, "reading %s failed\n", path.c_str());
        std::exit(1);
    }
    return s;
}

// The file read as a text file of values: lines, their fields, each field's number.
double readFieldsSeconds(const std::string& path, std::size_t& fields) {
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(path, std::ios::binary);
    std::string line;
    double sum = 0;
    fields = 0;
    while (std::getline(in, line)) {
        std::string_view rest(line);
        if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
        for (;;) {
            const std::size_t comma = rest.find(',');
            const std::string_view field = rest.substr(0, comma);
            double v = 0;
            const auto got = std::from_chars(field.data(), field.data() + field.size(), v);
            sum += got.ec == std::errc() && got.ptr == field.data() + field.size() ? v : double(field.size());
            ++fields;
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    const double s = secondsSince(start);
    if (sum == -1) std::printf("unlikely\n");
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : sized(50000, 500);
    const int repeats = argc > 2 ? std::atoi(argv[2]) : sized(3, 1);
    const ScratchDir dir("xls-csv");
    const std::string xlsx = dir.file("table.xlsx"), xls = dir.file("table.xls"), csv = dir.file("table.csv");
    writeTableXlsx(xlsx, rows);
    writeXls(xls, rows);
    writeCsv(csv, rows);
    std::printf("cells=%d\n", rows * kTableCols);
    std::printf("sizes: xlsx=%ju xls=%ju csv=%ju bytes\n", std::uintmax_t(fs::file_size(xlsx)),
                std::uintmax_t(fs::file_size(xls)), std::uintmax_t(fs::file_size(csv)));

    int status = 0;
    try {
        std::size_t nXlsx = 0, nXls = 0, nCsv = 0;
        const double tXls = best(repeats, [&] { return loadSeconds(xls, nXls); });
        const double tCsv = best(repeats, [&] { return loadSeconds(csv, nCsv); });
        const double tCsvBytes = best(repeats, [&] { return readBytesSeconds(csv); });
        std::size_t fields = 0;
        const double tCsvFields = best(repeats, [&] { return readFieldsSeconds(csv, fields); });
        std::printf("xls_load_s=%.3f (%zu cells)\ncsv_load_s=%.3f (%zu cells)\ncsv_read_bytes_s=%.4f\n"
                    "csv_read_fields_s=%.4f (%zu fields)\n",
                    tXls, nXls, tCsv, nCsv, tCsvBytes, tCsvFields, fields);
        const double tXlsx = best(repeats, [&] { return loadSeconds(xlsx, nXlsx); });
        std::printf("xlsx_load_s=%.3f (%zu cells)\n", tXlsx, nXlsx);
        std::printf("xls_vs_xlsx=%.3f\ncsv_vs_xlsx=%.3f\ncsv_load_ratio=%.2f\n", tXls / tXlsx, tCsv / tXlsx,
                    tCsv / tCsvFields);
    } catch (const OpenError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    std::printf("peak_rss_mb=%.1f\n", peakRssMb());
    return status;
}
