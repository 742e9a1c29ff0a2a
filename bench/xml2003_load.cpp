// How the XML Spreadsheet 2003 reader compares with the .xlsx reader on the same
// workbook.
//
// Writes the bench table (1,000,000 cells: 50,000 rows x 20 columns, half numbers, half
// texts, four fonts) as an .xlsx with libxlsxwriter and as an XML spreadsheet in the
// office suite's shapes (a style per font, every cell with its style and data type), then
// opens each with the engine and visits every cell's value and font. Prints, measured in
// the same run:
//   xml2003_load_ratio=<XML spreadsheet load / xlsx load>
//   peak_rss_mb=<peak resident memory of the whole run>
// Usage: xml2003_load
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/support/bench_support.h"
#include "excel/gcc_false_positive.h"

using namespace soronea::bench;

namespace {

const int kRows = sized(50'000, 500);
const int kRepeats = sized(3, 1);

void writeTableXml(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
           "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""
           " xmlns:x=\"urn:schemas-microsoft-com:office:excel\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\""
           " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n <Styles>\n"
           "  <Style ss:ID=\"Default\" ss:Name=\"Normal\"><Font ss:FontName=\"Calibri\" ss:Size=\"11\"/></Style>\n";
    for (int i = 0; i < 4; ++i)
        out << "  <Style ss:ID=\"s" << i + 1 << "\"><Font ss:FontName=\"" << kTableFontNames[i] << "\" ss:Size=\""
            << kTableFontSizes[i] << "\"" << (i == 1 ? " ss:Bold=\"1\"" : "") << "/></Style>\n";
    out << " </Styles>\n <Worksheet ss:Name=\"Data\">\n  <Table>\n";
    char number[32];
    for (int r = 0; r < kRows; ++r) {
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        const std::string style = "s" + std::to_string(r % 4 + 1);
        SORONEA_GCC_FALSE_POSITIVE_END
        out << "   <Row>\n";
        for (int c = 0; c < kTableCols; ++c) {
            out << "    <Cell ss:StyleID=\"" << style << "\">";
            if (c % 2 == 0) {
                std::snprintf(number, sizeof number, "%.15g", tableNumber(r, c));
                out << "<Data ss:Type=\"Number\">" << number << "</Data>";
            } else {
                out << "<Data ss:Type=\"String\">" << tableText(r, c) << "</Data>";
            }
            out << "</Cell>\n";
        }
        out << "   </Row>\n";
    }
    out << "  </Table>\n </Worksheet>\n</Workbook>\n";
}

}  // namespace

int main() {
    ScratchDir scratch("xml2003");
    const std::string xlsx = scratch.file("table.xlsx"), xml = scratch.file("table.xml");
    if (!inChildProcess([&] {
            writeTableXlsx(xlsx, kRows);
            writeTableXml(xml);
            return true;
        })) {
        std::fprintf(stderr, "xml2003_load: could not write the workbooks\n");
        return 1;
    }
    std::size_t xlsxCells = 0, xmlCells = 0;
    const double xlsxSeconds = best(kRepeats, [&] { return loadSeconds(xlsx, xlsxCells); });
    const double xmlSeconds = best(kRepeats, [&] { return loadSeconds(xml, xmlCells); });
    if (xlsxCells != xmlCells) {
        std::fprintf(stderr, "xml2003_load: %zu cells in the .xlsx, %zu in the XML spreadsheet\n", xlsxCells, xmlCells);
        return 1;
    }
    std::printf("cells=%zu xlsx_s=%.3f xml_s=%.3f\n", xmlCells, xlsxSeconds, xmlSeconds);
    std::printf("xml2003_load_ratio=%.2f\n", xmlSeconds / xlsxSeconds);
    std::printf("peak_rss_mb=%.1f\n", peakRssMb());
    return 0;
}
