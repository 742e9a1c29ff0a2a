// Loads one 800,000-cell table (40,000 rows x 20 columns, half numbers, half text,
// four fonts) saved as .ods in LibreOffice's shapes (automatic cell styles, text:p,
// calcext types, rows closed by a run of empty cells to column 1024) and as .xlsx
// (libxlsxwriter); each is opened with the engine and every cell's value and font
// visited. Prints, measured in the same run:
//   ods_load_ratio=<ods load / inflating its content.xml>
//   ods_vs_xlsx=<ods load / xlsx load>
//   peak_rss_mb=<peak resident memory of the whole run>
// LibreOffice's XML takes some 140 bytes a cell, so a million cells would pass the
// 128 MiB bound on one inflated part.
// Usage: ods_load [ROWS] [REPEATS]
#include <sys/resource.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "excel/zip/zip_archive.h"

namespace fs = std::filesystem;
using namespace soronea::excel;

namespace {

constexpr int kCols = 20;
const char* kNames[4] = {"Arial", "Arial", "Calibri", "Times New Roman"};
const double kSizes[4] = {10, 10, 11, 12};

std::string textAt(int r, int c) { return "text " + std::to_string(r % 1000) + " " + std::to_string(c); }
double numberAt(int r, int c) { return r * 0.5 + c; }

std::string contentXml(int rows) {
    std::string x =
        R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content)"
        R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
        R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
        R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
        R"( xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" office:version="1.3">)"
        R"(<office:font-face-decls><style:font-face style:name="Arial" svg:font-family="Arial"/><style:font-face style:name="Calibri" svg:font-family="Calibri"/>)"
        R"(<style:font-face style:name="Times New Roman" svg:font-family="&apos;Times New Roman&apos;"/></office:font-face-decls><office:automatic-styles>)";
    for (int i = 0; i < 4; ++i) {
        x += R"(<style:style style:name="ce)" + std::to_string(i + 1) +
             R"(" style:family="table-cell" style:parent-style-name="Default"><style:text-properties style:font-name=")" +
             kNames[i] + R"(" fo:font-size=")" + std::to_string(int(kSizes[i])) + "pt\"" +
             (i == 1 ? R"( fo:font-weight="bold")" : "") + "/></style:style>";
    }
    x += R"(</office:automatic-styles><office:body><office:spreadsheet><table:table table:name="Data">)"
         R"(<table:table-column table:number-columns-repeated="1024"/>)";
    char num[64];
    for (int r = 0; r < rows; ++r) {
        const std::string style = " table:style-name=\"ce" + std::to_string(r % 4 + 1) + "\"";
        x += R"(<table:table-row table:style-name="ro1">)";
        for (int c = 0; c < kCols; ++c) {
            if (c % 2 == 0) {
                std::snprintf(num, sizeof num, "%.15g", numberAt(r, c));
                x += "<table:table-cell" + style + R"( office:value-type="float" office:value=")" + num +
                     R"(" calcext:value-type="float"><text:p>)" + num + "</text:p></table:table-cell>";
            } else {
                x += "<table:table-cell" + style +
                     R"( office:value-type="string" calcext:value-type="string"><text:p>)" + textAt(r, c) +
                     "</text:p></table:table-cell>";
            }
        }
        x += R"(<table:table-cell table:number-columns-repeated="1004"/></table:table-row>)";
    }
    x += R"(<table:table-row table:number-rows-repeated=")" + std::to_string(1048576 - rows) +
         R"("><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
         "</table:table></office:spreadsheet></office:body></office:document-content>";
    return x;
}

void writeOds(const std::string& path, int rows) {
    const std::string mimetype = "application/vnd.oasis.opendocument.spreadsheet";
    const std::string content = contentXml(rows);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    bool ok = z != nullptr;
    if (ok) {
        const zip_int64_t m = zip_file_add(z, "mimetype", zip_source_buffer(z, mimetype.data(), mimetype.size(), 0), 0);
        ok = m >= 0 && zip_set_file_compression(z, zip_uint64_t(m), ZIP_CM_STORE, 0) == 0;
        const zip_int64_t c = zip_file_add(z, "content.xml", zip_source_buffer(z, content.data(), content.size(), 0), 0);
        ok = ok && c >= 0 && zip_set_file_compression(z, zip_uint64_t(c), ZIP_CM_DEFAULT, 6) == 0;
        ok = zip_close(z) == 0 && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "writing the .ods failed\n");
        std::exit(1);
    }
}

void writeXlsx(const std::string& path, int rows) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    lxw_format* formats[4];
    for (int i = 0; i < 4; ++i) {
        formats[i] = workbook_add_format(wb);
        format_set_font_name(formats[i], kNames[i]);
        format_set_font_size(formats[i], kSizes[i]);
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

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double inflateSeconds(const std::string& path) {
    MappedFile file(path);
    const auto start = std::chrono::steady_clock::now();
    ZipArchive zip(file.source());
    const std::string content = zip.read("content.xml");
    const double s = seconds(start);
    if (content.empty()) std::printf("unlikely\n");
    return s;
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
    const double s = seconds(start);
    if (sink == -1) std::printf("unlikely\n");
    return s;
}

template <typename F>
double best(int repeats, F f) {
    double b = 1e100;
    for (int i = 0; i < repeats; ++i) b = std::min(b, f());
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 40000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    const fs::path dir = fs::temp_directory_path() / ("soronea-bench-ods-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string ods = (dir / "table.ods").string(), xlsx = (dir / "table.xlsx").string();
    writeOds(ods, rows);
    writeXlsx(xlsx, rows);
    std::printf("cells=%d\nsizes: ods=%ju xlsx=%ju bytes\n", rows * kCols, std::uintmax_t(fs::file_size(ods)),
                std::uintmax_t(fs::file_size(xlsx)));
    int status = 0;
    try {
        std::size_t nOds = 0, nXlsx = 0;
        const double tInflate = best(repeats, [&] { return inflateSeconds(ods); });
        const double tOds = best(repeats, [&] { return loadSeconds(ods, nOds); });
        const double tXlsx = best(repeats, [&] { return loadSeconds(xlsx, nXlsx); });
        std::printf("inflate_content_s=%.3f\nods_load_s=%.3f (%zu cells)\nxlsx_load_s=%.3f (%zu cells)\n", tInflate,
                    tOds, nOds, tXlsx, nXlsx);
        std::printf("ods_vs_xlsx=%.3f\nods_load_ratio=%.3f\n", tOds / tXlsx, tOds / tInflate);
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
