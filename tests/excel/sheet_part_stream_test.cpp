// A sheet part painted as it inflates, a window of rows at a time, comes out byte for byte
// as the walk over its whole text makes it, wherever the windows fall; a part the window
// cannot take is left to that walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "excel/workbook_data.h"
#include "excel/writer/package_paint.h"

using namespace soronea::excel;

namespace {

// A sheet of `rows` rows of cells A, B, D and E (every tenth row missing), in the main namespace
// or under the prefix "x".
std::string sheetXml(std::uint32_t rows, const std::string& prefix, const std::string& insideSheetData = {},
                     const std::string& head = {}) {
    const std::string p = prefix.empty() ? "" : prefix + ":";
    std::string xml = head + "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + p + "worksheet xmlns" +
                      (prefix.empty() ? "" : ":" + prefix) +
                      "=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><" + p +
                      "dimension ref=\"A1:E" + std::to_string(rows) + "\"/><" + p + "sheetData>" + insideSheetData;
    for (std::uint32_t r = 1; r <= rows; ++r) {
        if (r % 10 == 0) continue;
        xml += "<" + p + "row r=\"" + std::to_string(r) + "\" spans=\"1:5\">";
        for (char c : {'A', 'B', 'D', 'E'})
            xml += "<" + p + "c r=\"" + std::string(1, c) + std::to_string(r) + "\" s=\"1\"><" + p + "v>" +
                   std::to_string(r * 7 + c) + "</" + p + "v></" + p + "c>";
        xml += "</" + p + "row>";
    }
    return xml + "</" + p + "sheetData><" + p + "pageMargins left=\"0.7\"/></" + p + "worksheet>";
}

struct Case {
    const char* name;
    std::string xml;
    std::vector<PaintRect> marks;
    bool streams;  // else left to the walk over the whole text
};

}  // namespace

TEST(SheetPartStream, WindowsPaintAsTheWholeTextDoes) {
    const Rgb red = rgb(255, 0, 0), blue = rgb(0, 0, 255);
    std::vector<PaintRect> scattered;
    for (std::uint32_t r = 3; r <= 60000; r += 97) scattered.push_back({r, r, 2, 2, red});
    scattered.push_back({51, 51, 3, 3, blue});      // a cell the row lacks
    scattered.push_back({40, 40, 1, 3, blue});      // a row the part lacks
    scattered.push_back({59999, 59999, 5, 5, red});  // in the last window
    const std::vector<Case> cases = {
        {"rows across many windows", sheetXml(60000, ""), scattered, true},
        {"prefixed names", sheetXml(60000, "x"), scattered, true},
        {"a column painted in most rows", sheetXml(3000, ""), {{1, kMaxRows, 3, 3, red}}, true},
        {"a mark past the used range widens it", sheetXml(3000, ""), {{5000, 5000, 2, 2, red}}, false},
        {"a comment among the rows", sheetXml(3000, "", "<!-- </sheetData> -->"), scattered, false},
        {"a byte-order mark", sheetXml(3000, "", {}, "\xEF\xBB\xBF"), scattered, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbookData wb;
        wb.addSheet("S").finish();
        for (const PaintRect& m : c.marks) wb.sheets[0]->paint(m);
        // each format numbered where it is first used, as the copy numbers them
        auto numbering = [](std::map<writer::PaintedFormat, std::uint32_t>& seen) {
            return [&seen](const writer::PaintedFormat& f) {
                return seen.emplace(f, static_cast<std::uint32_t>(seen.size() + 10)).first->second;
            };
        };
        std::map<writer::PaintedFormat, std::uint32_t> wholeSeen;
        const std::string whole = writer::paintSheetPart(c.xml, *wb.sheets[0], numbering(wholeSeen));
        for (const std::size_t piece : {std::size_t(1) << 20, std::size_t(7777)}) {
            std::map<writer::PaintedFormat, std::uint32_t> seen;
            std::size_t at = 0;
            std::string out;
            const bool streamed = writer::paintSheetStream(
                [&](char* buf, std::size_t n) {
                    const std::size_t k = std::min({n, piece, c.xml.size() - at});
                    std::copy_n(c.xml.data() + at, k, buf);
                    at += k;
                    return k;
                },
                *wb.sheets[0], numbering(seen), [&](std::string_view s) { out.append(s); });
            EXPECT_EQ(streamed, c.streams) << piece;
            if (streamed) {
                EXPECT_TRUE(out == whole) << piece << ": " << out.size() << " bytes, the whole text's " << whole.size();
                EXPECT_EQ(seen, wholeSeen);
            }
        }
        EXPECT_NE(whole, c.xml);  // something was painted
    }
}
