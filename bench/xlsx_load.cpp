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
// Then 1,000,000 cells in 240 distinct formats (font colours, italic, underlines, strike,
// pattern fills, borders of every edge, alignments, number formats) against the same
// cells unformatted, each opened and visited (values and every format attribute) in a
// child: "styled_load_ratio=<formatted / unformatted>" (held to 1.3) and
// "styled_peak_mb=" and "unstyled_peak_mb=".
//
// Usage: xlsx_load [FILE]          with FILE, that workbook is measured instead
//        xlsx_load --write FILE  only writes the workbook (for profiling the load alone)
//        xlsx_load --write-formulas FILE  only writes the sheet of formulas
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// The cells of the value sheet, in formats that vary every attribute the comparison reads,
// or in none.
bool writeStyledWorkbook(const std::string& path, bool styled) {
    lxw_workbook* wb = workbook_new(path.c_str());
    if (!wb) return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Formats");
    constexpr int kFormats = 240;
    std::vector<lxw_format*> formats;
    static const std::uint8_t underlines[] = {LXW_UNDERLINE_NONE, LXW_UNDERLINE_SINGLE, LXW_UNDERLINE_DOUBLE,
                                              LXW_UNDERLINE_SINGLE_ACCOUNTING, LXW_UNDERLINE_DOUBLE_ACCOUNTING};
    static const char* codes[] = {"0.00", "#,##0", "0.0%", "yyyy/mm/dd", "0.000\"kg\""};
    for (int i = 0; styled && i < kFormats; ++i) {
        lxw_format* f = workbook_add_format(wb);
        format_set_font_color(f, static_cast<lxw_color_t>(0x102030 * (i % 7 + 1)));
        if (i % 2) format_set_italic(f);
        format_set_underline(f, underlines[i % 5]);
        if (i % 11 == 0) format_set_font_strikeout(f);
        format_set_pattern(f, static_cast<std::uint8_t>(1 + i % 18));
        format_set_bg_color(f, static_cast<lxw_color_t>(0x00FF00 + i * 3));
        format_set_fg_color(f, static_cast<lxw_color_t>(0xFF0000 + i * 5));
        format_set_border(f, static_cast<std::uint8_t>(1 + i % 13));
        format_set_border_color(f, static_cast<lxw_color_t>(0x0000FF + i));
        if (i % 3 == 0) format_set_diag_type(f, LXW_DIAGONAL_BORDER_UP_DOWN);
        format_set_align(f, static_cast<std::uint8_t>(1 + i % 7));
        format_set_align(f, static_cast<std::uint8_t>(LXW_ALIGN_VERTICAL_TOP + i % 4));
        if (i % 4 == 0) format_set_text_wrap(f);
        if (i % 5 == 0) format_set_rotation(f, static_cast<std::int16_t>(i % 90));
        format_set_num_format(f, codes[i % 5]);
        formats.push_back(f);
    }
    char text[64];
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            lxw_format* f = styled ? formats[static_cast<std::size_t>(r * 7 + c) % formats.size()] : nullptr;
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            if (c % 2 == 0) {
                worksheet_write_number(ws, row, col, r * 1.25 + c, f);
            } else {
                std::snprintf(text, sizeof text, "text %d/%d", r, c);
                worksheet_write_string(ws, row, col, text, f);
            }
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Opens and visits a workbook: every cell's value and each attribute of its format.
int visitWithFormats(const std::string& path) {
    const auto data = readWorkbook(path);
    double sink = 0;
    for (const auto& sheet : data->sheets) {
        for (const Cell& cell : sheet->cells()) {
            const Value v = data->value(cell);
            const CellFormat& f = data->styles.format(cell.format());
            const Font& font = data->styles.fontOf(cell.format());
            sink += v.number + static_cast<double>(v.text.size()) + font.color.value_or(0) % 7 +
                    static_cast<double>(font.underline) + static_cast<double>(f.patternFill.pattern) +
                    static_cast<double>(f.borders.left.style) + static_cast<double>(f.borders.diagonalUp.style) +
                    static_cast<double>(f.alignment.horizontal) + f.alignment.rotation + f.numFmt;
        }
    }
    return sink > 0 ? 0 : 1;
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
    if (argc > 2 && std::string(argv[1]) == "--write-formulas") return writeFormulaWorkbook(argv[2], true) ? 0 : 1;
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

    soronea::bench::ScratchDir styleDir("xlsx_styles");
    const std::string unstyled = styleDir.file("unstyled.xlsx"), styled = styleDir.file("styled.xlsx");
    if (!soronea::bench::inChildProcesses({[&] { return writeStyledWorkbook(unstyled, false); },
                                           [&] { return writeStyledWorkbook(styled, true); }})) {
        std::fprintf(stderr, "xlsx_load: could not write the formatted workbooks\n");
        return 1;
    }
    soronea::bench::ChildCost bare{1e18, 0, -1}, formatted{1e18, 0, -1};
    for (int i = 0; i < kRepeats; ++i) {
        const auto a = soronea::bench::measureChild([&] { return visitWithFormats(unstyled); });
        const auto b = soronea::bench::measureChild([&] { return visitWithFormats(styled); });
        if (a.status != 0 || b.status != 0) {
            std::fprintf(stderr, "xlsx_load: a formatted workbook did not load\n");
            return 1;
        }
        if (a.ms < bare.ms) bare = a;
        if (b.ms < formatted.ms) formatted = b;
    }
    std::printf("unstyled_load_ms=%.0f styled_load_ms=%.0f\n", bare.ms, formatted.ms);
    std::printf("styled_load_ratio=%.2f\n", formatted.ms / bare.ms);
    std::printf("unstyled_peak_mb=%.1f styled_peak_mb=%.1f\n", bare.peakMb, formatted.peakMb);
    return 0;
}
