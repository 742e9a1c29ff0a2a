// How the .xlsx reader compares with the least any reader must do: inflating the parts.
//
// Writes a 1,000,000-cell workbook (50,000 rows x 20 columns, half numbers, half texts,
// a few fonts) with libxlsxwriter, then times (a) inflating every part of it and (b)
// opening it with the engine and visiting every cell's value and font. The last lines
// are "xlsx_load_ratio=<b/a>" and "peak_rss_mb=<peak resident set of this process>".
//
// Then a sheet of formulas against the same sheet of values: 1,000,000 cells, each a
// formula filled across its row ("=A1+1+0*$A$1", as a model fills them) with its cached
// result, against a workbook of those results alone; each opened and visited (values,
// and the formulas as a comparison reads them) in a child process of its own. It prints
// "formula_load_ratio=<time with formulas / time without>" (held to 1.5),
// "formula_peak_mb=" and "values_peak_mb=" (each child's peak resident set) and
// "formula_memory_ratio=" of the two.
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

// The results of a sheet of filled formulas, with the formulas or without them.
bool writeFormulaWorkbook(const std::string& path, bool formulas) {
    lxw_workbook* wb = workbook_new(path.c_str());
    if (!wb) return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Model");
    char text[64];
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            const double value = r * 1.25 + c;
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            if (!formulas) {
                worksheet_write_number(ws, row, col, value, nullptr);
                continue;
            }
            if (c == 0) std::snprintf(text, sizeof text, "=ROW()*1.25-1.25");
            else std::snprintf(text, sizeof text, "=%c%d+1+0*$A$1", 'A' + c - 1, r + 1);
            worksheet_write_formula_num(ws, row, col, text, nullptr, value);
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Opens and visits a workbook, the formulas with the values, as a comparison reads them:
// in their relative form.
int visitWithFormulas(const std::string& path) {
    const auto data = readWorkbook(path);
    double sink = 0;
    for (const auto& sheet : data->sheets) {
        const SheetFormulas& formulas = sheet->formulas();
        for (const Cell& cell : sheet->cells()) {
            sink += data->value(cell).number;
            if (const auto f = formulas.at(cell.row(), cell.col()))
                sink += static_cast<double>(formulas.relative(*f).size());
        }
    }
    return sink > 0 ? 0 : 1;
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

    // The formula sheet, measured in children so that neither load sees the other's memory.
    soronea::bench::ScratchDir formulaDir("xlsx_formulas");
    const std::string values = formulaDir.file("values.xlsx"), formulas = formulaDir.file("formulas.xlsx");
    if (!soronea::bench::inChildProcesses({[&] { return writeFormulaWorkbook(values, false); },
                                           [&] { return writeFormulaWorkbook(formulas, true); }})) {
        std::fprintf(stderr, "xlsx_load: could not write the formula workbooks\n");
        return 1;
    }
    soronea::bench::ChildCost plain{1e18, 0, -1}, withFormulas{1e18, 0, -1};
    for (int i = 0; i < kRepeats; ++i) {
        const auto a = soronea::bench::measureChild([&] { return visitWithFormulas(values); });
        const auto b = soronea::bench::measureChild([&] { return visitWithFormulas(formulas); });
        if (a.status != 0 || b.status != 0) {
            std::fprintf(stderr, "xlsx_load: a formula workbook did not load\n");
            return 1;
        }
        if (a.ms < plain.ms) plain = a;
        if (b.ms < withFormulas.ms) withFormulas = b;
    }
    std::printf("values_load_ms=%.0f formula_load_ms=%.0f\n", plain.ms, withFormulas.ms);
    std::printf("formula_load_ratio=%.2f\n", withFormulas.ms / plain.ms);
    std::printf("values_peak_mb=%.1f formula_peak_mb=%.1f\n", plain.peakMb, withFormulas.peakMb);
    std::printf("formula_memory_ratio=%.2f\n", withFormulas.peakMb / plain.peakMb);
    return 0;
}
