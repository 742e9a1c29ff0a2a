// How the .xlsb reader compares with the .xlsx reader on the same workbook.
//
// Writes the bench table (1,000,000 cells: 50,000 rows x 20 columns, half numbers, half
// texts, four fonts) as an .xlsx with libxlsxwriter and as an .xlsb in the records the
// office suite writes (shared strings, cell formats, a row header per row), then opens
// each with the engine and visits every cell's value and font. Prints, measured in the
// same run:
//   xlsb_load_ratio=<xlsb load / xlsx load>
//   xlsb_peak_rss_mb=<peak resident memory once the .xlsb was loaded, before the .xlsx>
//   peak_rss_mb=<peak resident memory of the whole run>
// Usage: xlsb_load
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/support/bench_support.h"
#include "excel/xlsb/biff12_records.h"
#include "excel/gcc_false_positive.h"
#include "excel/container/zip_memory.h"

using namespace soronea::bench;

namespace {

const int kRows = sized(50'000, 500);
const int kRepeats = sized(3, 1);

std::string record(std::uint32_t type, const std::string& body) {
    return soronea::excel::xlsb::encodeRecord(type, body);
}

std::string u16(unsigned v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string u32(std::uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); }
std::string f64(double d) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &d, 8);
    return s;
}
std::string wide(const std::string& ascii) {
    std::string s = u32(static_cast<std::uint32_t>(ascii.size()));
    for (char c : ascii) s += std::string{c, '\0'};
    return s;
}

std::string stylesPart() {
    const std::string autoColor = std::string("\x00\x00\x00\x00\x00\x00\x00\xFF", 8);
    auto font = [&](const std::string& name, double size, bool bold) {
        return record(0x2B, u16(unsigned(size * 20)) + u16(0) + u16(bold ? 700 : 400) + u16(0) + std::string(4, '\0') +
                                autoColor + std::string(1, '\0') + wide(name));
    };
    std::string s = record(0x263, u32(5)) + font("Calibri", 11, false);
    for (int i = 0; i < 4; ++i) s += font(kTableFontNames[i], kTableFontSizes[i], i == 1);
    s += record(0x264, "");
    s += record(0x25B, u32(2)) + record(0x2D, u32(0) + autoColor + autoColor) + record(0x2D, u32(17) + autoColor + autoColor) +
         record(0x25C, "");
    s += record(0x269, u32(5));
    for (unsigned i = 0; i < 5; ++i) s += record(0x2F, u16(0) + u16(0) + u16(i) + u16(0) + u16(0) + std::string(6, '\0'));
    return s + record(0x26A, "");
}

// Texts as the table has them: the row modulo 1000 and the column, ten a row.
std::uint32_t textIndex(int row, int col) { return std::uint32_t((row % 1000) * 10 + col / 2); }

std::string sharedStringsPart() {
    std::string s = record(0x9F, u32(std::uint32_t(kRows) * 10) + u32(10'000));
    SORONEA_GCC_FALSE_POSITIVE_BEGIN
    for (int r = 0; r < 1000; ++r)
        for (int c = 1; c < kTableCols; c += 2) s += record(0x13, std::string(1, '\0') + wide(tableText(r, c)));
    SORONEA_GCC_FALSE_POSITIVE_END
    return s + record(0xA0, "");
}

std::string sheetPart() {
    std::string s = record(0x81, "") + record(0x91, "");
    for (int r = 0; r < kRows; ++r) {
        s += record(0x00, u32(std::uint32_t(r)) + u32(0) + u16(300) + u16(0) + std::string(1, '\0') + u32(0));
        const std::uint32_t style = std::uint32_t(r % 4 + 1);
        for (int c = 0; c < kTableCols; ++c) {
            if (c % 2 == 0) s += record(0x05, u32(std::uint32_t(c)) + u32(style) + f64(tableNumber(r, c)));
            else s += record(0x07, u32(std::uint32_t(c)) + u32(style) + u32(textIndex(r, c)));
        }
    }
    return s + record(0x92, "") + record(0x82, "");
}

void writeTableXlsb(const std::string& path) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string relsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
    const std::string bytes = soronea::excel::zipInMemory(
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-excel.sheet.binary.macroEnabled.main\"/>"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/></Types>"},
         {"_rels/.rels", "<Relationships xmlns=\"" + relsNs + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                             "/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>"},
         {"xl/workbook.bin",
          record(0x83, "") + record(0x9C, u32(0) + u32(1) + wide("rId1") + wide("Data")) + record(0x84, "")},
         {"xl/_rels/workbook.bin.rels",
          "<Relationships xmlns=\"" + relsNs + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
              "/worksheet\" Target=\"worksheets/sheet1.bin\"/><Relationship Id=\"rId2\" Type=\"" + rel +
              "/styles\" Target=\"styles.bin\"/><Relationship Id=\"rId3\" Type=\"" + rel +
              "/sharedStrings\" Target=\"sharedStrings.bin\"/></Relationships>"},
         {"xl/styles.bin", stylesPart()},
         {"xl/sharedStrings.bin", sharedStringsPart()},
         {"xl/worksheets/sheet1.bin", sheetPart()}},
        6);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

int main() {
    ScratchDir scratch("xlsb");
    const std::string xlsx = scratch.file("table.xlsx"), xlsb = scratch.file("table.xlsb");
    if (!inChildProcess([&] {
            writeTableXlsx(xlsx, kRows);
            writeTableXlsb(xlsb);
            return true;
        })) {
        std::fprintf(stderr, "xlsb_load: could not write the workbooks\n");
        return 1;
    }
    std::size_t xlsxCells = 0, xlsbCells = 0;
    // The .xlsb first, so that the peak up to then is what it costs alone.
    const double xlsbSeconds = best(kRepeats, [&] { return loadSeconds(xlsb, xlsbCells); });
    const double xlsbPeakMb = peakRssMb();
    const double xlsxSeconds = best(kRepeats, [&] { return loadSeconds(xlsx, xlsxCells); });
    if (xlsxCells != xlsbCells) {
        std::fprintf(stderr, "xlsb_load: %zu cells in the .xlsx, %zu in the .xlsb\n", xlsxCells, xlsbCells);
        return 1;
    }
    std::printf("cells=%zu xlsx_s=%.3f xlsb_s=%.3f\n", xlsbCells, xlsxSeconds, xlsbSeconds);
    std::printf("xlsb_load_ratio=%.2f\n", xlsbSeconds / xlsxSeconds);
    std::printf("xlsb_peak_rss_mb=%.1f\n", xlsbPeakMb);
    std::printf("peak_rss_mb=%.1f\n", peakRssMb());
    return 0;
}
