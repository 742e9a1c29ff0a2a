// Loads one 800,000-cell table (40,000 rows x 20 columns, half numbers, half text,
// four fonts) saved as .ods in LibreOffice's shapes (automatic cell styles, text:p,
// calcext types, rows closed by a run of empty cells to column 1024) and as .xlsx
// (libxlsxwriter); each is opened with the engine and every cell's value and font
// visited. Prints, measured in the same run:
//   ods_load_ratio=<ods load / inflating its content.xml>
//   ods_vs_xlsx=<ods load / xlsx load>
//   peak_rss_mb=<peak resident memory of the whole run>
// LibreOffice's XML takes some 140 bytes a cell, so content.xml is parsed as it inflates.
// Usage: ods_load [ROWS] [REPEATS]
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/bench_support.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "excel/container/zip_archive.h"

namespace fs = std::filesystem;
using namespace soronea::excel;
using namespace soronea::bench;

namespace {

// Builds the whole document as one string: font faces, four cell styles, the filled rows, then a
// single repeated empty row for the rest of the sheet. The caller keeps rows below 1048576, so
// that the closing repeat count stays positive.
std::string contentXml(int rows) {
    std::string x =
        R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content)"
        R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
        R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
        R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
        R"( xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" office:version="1.3">)"
        R"(<office:font-face-decls><style:font-face style:name="Arial" svg:font-family="Arial"/><style:font-face style:name="Calibri" svg:font-family="Calibri"/>)"
        R"(<style:font-face style:name="Times New Roman" svg:font-family="&apos;Times New Roman&apos;"/></office:font-face-decls><office:automatic-styles>)";
    // Styles are named ce1 to ce4. Only index 1, ce2, is bold, the same font that writeTableXlsx
    // makes bold, so both files ask for the same fonts.
    for (int i = 0; i < 4; ++i) {
        x += R"(<style:style style:name="ce)" + std::to_string(i + 1) +
             R"(" style:family="table-cell" style:parent-style-name="Default"><style:text-properties style:font-name=")" +
             kTableFontNames[i] + R"(" fo:font-size=")" + std::to_string(int(kTableFontSizes[i])) + "pt\"" +
             (i == 1 ? R"( fo:font-weight="bold")" : "") + "/></style:style>";
    }
    x += R"(</office:automatic-styles><office:body><office:spreadsheet><table:table table:name="Data">)"
         R"(<table:table-column table:number-columns-repeated="1024"/>)";
    char num[64];
    for (int r = 0; r < rows; ++r) {
        // Fonts cycle by row: row 5 gives 5 % 4 + 1 = 2, so all its filled cells use ce2.
        const std::string style = " table:style-name=\"ce" + std::to_string(r % 4 + 1) + "\"";
        x += R"(<table:table-row table:style-name="ro1">)";
        for (int c = 0; c < kTableCols; ++c) {
            if (c % 2 == 0) {
                // Fifteen digits write these halves exactly: row 3, column 2 gives 3 * 0.5 + 2 =
                // 3.5. The same characters serve as the value attribute and the shown paragraph.
                std::snprintf(num, sizeof num, "%.15g", tableNumber(r, c));
                x += "<table:table-cell" + style + R"( office:value-type="float" office:value=")" + num +
                     R"(" calcext:value-type="float"><text:p>)" + num + "</text:p></table:table-cell>";
            } else {
                // The text goes in unescaped, which holds as long as tableText yields only
                // letters, digits and single spaces.
                x += "<table:table-cell" + style +
                     R"( office:value-type="string" calcext:value-type="string"><text:p>)" + tableText(r, c) +
                     "</text:p></table:table-cell>";
            }
        }
        // The 1004 empty cells complete the 20 filled ones to 1024, the count the column
        // declaration gives; a change of kTableCols has to change this number too.
        x += R"(<table:table-cell table:number-columns-repeated="1004"/></table:table-row>)";
    }
    // One row element stands for the remainder of the sheet: with 40,000 rows written, it repeats
    // 1,008,576 times.
    x += R"(<table:table-row table:number-rows-repeated=")" + std::to_string(1048576 - rows) +
         R"("><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
         "</table:table></office:spreadsheet></office:body></office:document-content>";
    return x;
}

// Packs the two entries with libzip and ends the process on failure, since nothing can be measured
// without the file.
void writeOds(const std::string& path, int rows) {
    const std::string mimetype = "application/vnd.oasis.opendocument.spreadsheet";
    const std::string content = contentXml(rows);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    bool ok = z != nullptr;
    if (ok) {
        // The mimetype goes in first and uncompressed, as the OpenDocument package format expects.
        // The 0 passed to zip_source_buffer leaves the buffer with the caller, and libzip reads it
        // only in zip_close, so both strings must outlive that call.
        const zip_int64_t m = zip_file_add(z, "mimetype", zip_source_buffer(z, mimetype.data(), mimetype.size(), 0), 0);
        ok = m >= 0 && zip_set_file_compression(z, zip_uint64_t(m), ZIP_CM_STORE, 0) == 0;
        const zip_int64_t c = zip_file_add(z, "content.xml", zip_source_buffer(z, content.data(), content.size(), 0), 0);
        // The test of c comes before the cast, so a failed add, which returns a negative index,
        // never reaches the unsigned conversion.
        ok = ok && c >= 0 && zip_set_file_compression(z, zip_uint64_t(c), ZIP_CM_DEFAULT, 6) == 0;
        // zip_close stands on the left so that it runs even when an earlier step failed.
        ok = zip_close(z) == 0 && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "writing the .ods failed\n");
        std::exit(1);
    }
}

// Gives the floor that the .ods load is held against: opening the archive and inflating
// content.xml, with no parsing.
double inflateSeconds(const std::string& path) {
    MappedFile file(path);
    // The clock starts after the file is mapped, so setting up the mapping is not counted, while
    // opening the archive is.
    const auto start = std::chrono::steady_clock::now();
    ZipArchive zip(file.source());
    const std::string content = zip.read("content.xml");
    const double s = secondsSince(start);
    // Using the result keeps the read from being dropped as dead work.
    if (content.empty()) std::printf("unlikely\n");
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : sized(40000, 400);
    const int repeats = argc > 2 ? std::atoi(argv[2]) : sized(3, 1);
    const ScratchDir dir("ods");
    const std::string ods = dir.file("table.ods"), xlsx = dir.file("table.xlsx");
    // Both files are written in this process, so the XML string built here counts towards the peak
    // printed at the end.
    writeOds(ods, rows);
    writeTableXlsx(xlsx, rows);
    std::printf("cells=%d\nsizes: ods=%ju xlsx=%ju bytes\n", rows * kTableCols, std::uintmax_t(fs::file_size(ods)),
                std::uintmax_t(fs::file_size(xlsx)));
    int status = 0;
    try {
        // loadSeconds resets its counter on each call, so these hold the count of one load, not
        // the sum over the repeats.
        std::size_t nOds = 0, nXlsx = 0;
        const double tInflate = best(repeats, [&] { return inflateSeconds(ods); });
        const double tOds = best(repeats, [&] { return loadSeconds(ods, nOds); });
        const double tXlsx = best(repeats, [&] { return loadSeconds(xlsx, nXlsx); });
        std::printf("inflate_content_s=%.3f\nods_load_s=%.3f (%zu cells)\nxlsx_load_s=%.3f (%zu cells)\n", tInflate,
                    tOds, nOds, tXlsx, nXlsx);
        std::printf("ods_vs_xlsx=%.3f\nods_load_ratio=%.3f\n", tOds / tXlsx, tOds / tInflate);
    } catch (const OpenError& e) {
        // A workbook that cannot be opened sets the exit status, yet the peak memory is still
        // printed.
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    std::printf("peak_rss_mb=%.1f\n", peakRssMb());
    return status;
}
