// How the .xlsx reader compares with the least any reader must do: inflating the parts.
//
// Writes a 1,000,000-cell workbook (50,000 rows x 20 columns, half numbers, half texts,
// a few fonts) with libxlsxwriter, then times (a) inflating every part of it and (b)
// opening it with the engine and visiting every cell's value and font. The last lines
// are "xlsx_load_ratio=<b/a>" and "peak_rss_mb=<peak resident set of this process>".
//
// Usage: xlsx_load [FILE]          with FILE, that workbook is measured instead
//        xlsx_load --write FILE  only writes the workbook (for profiling the load alone)
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/support/bench_support.h"
#include "excel/source.h"
#include "excel/workbook_reader.h"
#include "excel/container/zip_archive.h"

using namespace soronea::excel;

namespace {

const int kRows = soronea::bench::sized(50'000, 500);
constexpr int kCols = 20;
const int kRepeats = soronea::bench::sized(3, 1);

bool writeWorkbook(const std::string& path) {
    lxw_workbook* wb = workbook_new(path.c_str());
    if (!wb) return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    lxw_format* formats[4] = {nullptr, workbook_add_format(wb), workbook_add_format(wb), workbook_add_format(wb)};
    format_set_bold(formats[1]);
    format_set_font_size(formats[2], 14);
    format_set_font_name(formats[3], "Arial");
    char text[64];
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            lxw_format* f = formats[(r + c) % 4];
            if (c % 2 == 0) {
                worksheet_write_number(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), r * 1.25 + c, f);
            } else {
                std::snprintf(text, sizeof text, "text %d/%d", r, c);
                worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), text, f);
            }
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::size_t inflateAll(const std::string& path) {
    MappedFile file(path);
    ZipArchive zip(file.source());
    std::size_t bytes = 0;
    for (std::uint64_t i = 0; i < zip.names().size(); ++i) bytes += zip.read(i).size();
    return bytes;
}

double openAndVisit(const std::string& path, std::size_t& cells) {
    const auto data = readWorkbook(path);
    double sink = 0;
    cells = 0;
    for (const auto& sheet : data->sheets) {
        for (const Cell& cell : sheet->cells()) {
            const Value v = data->value(cell);
            const EffectiveFont f = data->font(cell);
            sink += v.number + static_cast<double>(v.text.size()) + f.size.value_or(0) + (f.bold.value_or(false) ? 1 : 0) +
                    static_cast<double>(f.name ? f.name->size() : 0);
            ++cells;
        }
    }
    return sink;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    std::optional<soronea::bench::ScratchDir> scratch;
    if (argc > 2 && std::string(argv[1]) == "--write") return writeWorkbook(argv[2]) ? 0 : 1;
    if (argc > 1) {
        path = argv[1];
    } else {
        scratch.emplace("xlsx");
        path = scratch->file("million.xlsx");
        // The writer holds every cell in memory; a child process keeps that out of the
        // peak resident set measured here.
        if (!soronea::bench::inChildProcess([&] { return writeWorkbook(path); })) {
            std::fprintf(stderr, "xlsx_load: could not write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("file=%s bytes=%ju\n", path.c_str(), static_cast<std::uintmax_t>(std::filesystem::file_size(path)));

    double inflate = 1e9, load = 1e9;
    std::size_t inflated = 0, cells = 0;
    double sink = 0;
    for (int i = 0; i < kRepeats; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        inflated = inflateAll(path);
        auto t1 = std::chrono::steady_clock::now();
        sink += openAndVisit(path, cells);
        auto t2 = std::chrono::steady_clock::now();
        inflate = std::min(inflate, seconds(t1 - t0));
        load = std::min(load, seconds(t2 - t1));
    }
    scratch.reset();

    std::printf("inflated_bytes=%zu cells=%zu checksum=%.0f\n", inflated, cells, sink);
    std::printf("inflate_s=%.3f load_and_visit_s=%.3f\n", inflate, load);
    std::printf("xlsx_load_ratio=%.2f\n", load / inflate);
    std::printf("peak_rss_mb=%.1f\n", soronea::bench::peakRssMb());
    return 0;
}
