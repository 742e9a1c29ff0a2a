// A reader given a watch tells it how much of the file it has taken as it goes, whatever
// the format, so that the window's bar moves while a big file opens; and a stop asked for
// ends the reading where it is.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "excel/read_watch.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;
namespace fs = std::filesystem;

namespace {

constexpr int kRows = 100000, kCols = 10;

fs::path writeXlsx(const fs::path& dir) {
    const fs::path p = dir / "watched.xlsx";
    lxw_workbook* wb = workbook_new(p.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    for (lxw_row_t r = 0; r < kRows; ++r)
        for (lxw_col_t c = 0; c < kCols; ++c) worksheet_write_number(ws, r, c, double(r) * 10 + c, nullptr);
    return workbook_close(wb) == LXW_NO_ERROR ? p : fs::path();
}

fs::path writeCsv(const fs::path& dir) {
    const fs::path p = dir / "watched.csv";
    std::ofstream out(p, std::ios::binary);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) out << (c ? "," : "") << r * 10 + c;
        out << "\r\n";
    }
    return out ? p : fs::path();
}

// Written by python3-xlwt, an independent BIFF8 writer.
fs::path writeXls(const fs::path& dir) {
    const fs::path p = dir / "watched.xls";
    const std::string script = "import sys, xlwt\n"
                               "wb = xlwt.Workbook()\n"
                               "ws = wb.add_sheet('Sheet1')\n"
                               "for r in range(" + std::to_string(kRows / 8) + "):\n"
                               "    for c in range(" + std::to_string(kCols) + "):\n"
                               "        ws.write(r, c, r * 10.5 + c)\n"
                               "wb.save(sys.argv[1])\n";
    return soronea::test::runPython(script, {p.string()}) == 0 ? p : fs::path();
}

// Written by npm xlsx (SheetJS), an independent BIFF12 writer, which is slow with many
// cells: fewer rows, each with a long text, and the package stored.
fs::path writeXlsb(const fs::path& dir) {
    const fs::path p = dir / "watched.xlsb";
    const std::string script = "const XLSX = require('xlsx');\n"
                               "const rows = [];\n"
                               "for (let r = 0; r < 2000; ++r) rows.push([r, ('row ' + r + ' ').repeat(40)]);\n"
                               "const wb = XLSX.utils.book_new();\n"
                               "XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(rows), 'Sheet1');\n"
                               "XLSX.writeFile(wb, process.argv[2], {bookType: 'xlsb'});\n";
    return soronea::test::runNode(script, {p.string()}) == 0 ? p : fs::path();
}

struct Format {
    const char* what;
    fs::path (*write)(const fs::path&);
};
const Format kFormats[] = {{".xlsx", writeXlsx}, {".csv", writeCsv}, {".xls", writeXls}, {".xlsb", writeXlsb}};

}  // namespace

TEST(ReadWatch, EveryReaderTellsTheBytesItTookAndStopsWhenAsked) {
    const fs::path dir = soronea::test::scratchDir();
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.what);
        const fs::path path = f.write(dir);
        ASSERT_FALSE(path.empty());
        const auto size = fs::file_size(path);
        ASSERT_GT(size, 1u << 20) << "too small to show progress on the way";
        {
            ReadWatch watch;
            OpenOptions options;
            options.watch = &watch;
            const auto wb = readWorkbook(path.string(), options);
            ASSERT_EQ(wb->sheets.size(), 1u);
            // Told along the way, never more than the file.
            EXPECT_GT(watch.bytes(), size / 2);
            EXPECT_LE(watch.bytes(), size);
        }
        {
            ReadWatch watch;
            watch.stop();
            OpenOptions options;
            options.watch = &watch;
            EXPECT_THROW(readWorkbook(path.string(), options), ReadStopped);
        }
    }
}
