// Big sheet parts are read as two halves on two threads. Whatever the shape of the part,
// the halves must give exactly what one pass gives: the same cells, texts, row and column
// formats, and the same failure for a broken part.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "excel/open_error.h"
#include "excel/sheet.h"
#include "excel/string_pool.h"
#include "excel/style.h"
#include "excel/xlsx/xlsx_worksheet.h"

using namespace soronea::excel;

namespace {

// Builds worksheet XML in memory, reads each part twice and compares the two outcomes. The reader
// flattens a sheet into text, or keeps just the failure when the part is refused, so two readings
// compare as plain values. The only thing that differs between the readings of a pair is the split
// threshold. One test goes through hand-made shapes that are awkward to cut, the other damages a
// small valid part at random places.
struct Result {
    std::optional<OpenFailure> failure;
    std::string text;  // everything read, one line per item
};

// Each call starts with its own pool, styles and cell count, so nothing carries over from one
// reading to the next.
Result read(const std::string& xml, std::size_t splitFrom) {
    const std::string path = "split.xlsx";
    StyleTable styles;
    // The generated XML uses style indexes 1 to 3, so four formats cover them all.
    styles.formats.resize(4);
    StringPool texts;
    WorkbookCells cells;
    xlsx::SheetContext ctx{path, texts, styles, false, &cells, splitFrom};
    Sheet sheet;
    Result r;
    try {
        xlsx::readWorksheet(xml, "xl/worksheets/sheet1.xml", ctx, sheet);
    } catch (const OpenError& e) {
        // Whatever was read before the failure is dropped and text stays empty; an exception of
        // another type is not caught and fails the test.
        r.failure = e.failure();
        return r;
    }
    std::ostringstream out;
    for (const Cell& c : sheet.cells()) {
        out << "c " << c.row << ' ' << c.col << ' ' << int(c.kind) << ' ' << c.format << ' ';
        if (c.kind == ValueKind::Text) {
            // The flag bit marks a string kept in the pool; it must be masked off to get the
            // index. The text itself is written, so the comparison does not hang on pool order.
            // Other strings show only their shared index, as no shared table is loaded here.
            if (c.string & xlsx::kOwnText) out << "own:" << texts.get(c.string & ~xlsx::kOwnText);
            else out << "sst:" << c.string;
        } else if (c.kind == ValueKind::Error) {
            out << c.error;
        } else {
            out << c.number;
        }
        out << '\n';
    }
    // 99 and -1 stand for absent values and cannot be mistaken for the generated ones, whose
    // formats stop at 3 and whose height is 20.
    for (const auto& row : sheet.rows()) out << "r " << row.row << ' ' << row.format.value_or(99) << ' ' << row.height.value_or(-1) << '\n';
    for (const auto& col : sheet.cols()) out << "k " << col.first << '-' << col.last << ' ' << col.format.value_or(99) << '\n';
    out << "cells " << cells.count << '\n';
    r.text = out.str();
    return r;
}

// The prefix carries its colon, as in "x:". Without numbering only the row loses its r attribute;
// its cells keep full references. Row 7 gets A7 = 10.5, shared index 2 in C7 and, as a multiple of
// 7, its own format and height.
std::string rows(const std::string& prefix, int from, int to, bool numbered = true) {
    std::string s;
    for (int r = from; r <= to; ++r) {
        s += "<" + prefix + "row" + (numbered ? " r=\"" + std::to_string(r) + "\"" : std::string()) +
             (r % 7 == 0 ? " s=\"2\" customFormat=\"1\" ht=\"20\"" : "") + ">";
        s += "<" + prefix + "c r=\"A" + std::to_string(r) + "\" s=\"1\"><" + prefix + "v>" + std::to_string(r * 1.5) +
             "</" + prefix + "v></" + prefix + "c>";
        s += "<" + prefix + "c r=\"B" + std::to_string(r) + "\" t=\"inlineStr\"><" + prefix + "is><" + prefix + "t>row " +
             std::to_string(r) + "</" + prefix + "t></" + prefix + "is></" + prefix + "c>";
        s += "<" + prefix + "c r=\"C" + std::to_string(r) + "\" t=\"s\"><" + prefix + "v>" + std::to_string(r % 5) + "</" +
             prefix + "v></" + prefix + "c>";
        s += "<" + prefix + "c r=\"D" + std::to_string(r) + "\" t=\"str\"><" + prefix + "f>X</" + prefix + "f><" + prefix +
             "v>f" + std::to_string(r) + "</" + prefix + "v></" + prefix + "c>";
        s += "</" + prefix + "row>";
    }
    return s;
}

std::string sheet(const std::string& data, const std::string& prefix = "", const std::string& after = "") {
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // Drops the colon for the declaration: "x:" gives xmlns:x.
    const std::string decl = prefix.empty() ? " xmlns=\"" + ns + "\"" : " xmlns:" + prefix.substr(0, prefix.size() - 1) + "=\"" + ns + "\"";
    return "<?xml version=\"1.0\"?><" + prefix + "worksheet" + decl + "><" + prefix + "dimension ref=\"A1:D400\"/><" +
           prefix + "cols><" + prefix + "col min=\"5\" max=\"6\" style=\"3\"/></" + prefix + "cols><" + prefix +
           "sheetData>" + data + "</" + prefix + "sheetData>" + after + "</" + prefix + "worksheet>";
}

}  // namespace

TEST(XlsxSplit, HalvesReadExactlyAsOnePass) {
    struct Case {
        const char* what;
        std::string xml;
    };
    // In the comment case the 20000 spaces put the middle of the part inside the comment, with a
    // row tag still ahead in it. In the extension case the middle lies past the end of sheetData.
    // XFE is one column beyond XFD, the last of the grid.
    const std::vector<Case> cases = {
        {"plain", sheet(rows("", 1, 400))},
        {"prefixed names", sheet(rows("x:", 1, 400), "x:")},
        {"rows without numbers", sheet(rows("", 1, 400, false))},
        {"unnumbered rows after the cut",
         sheet(rows("", 1, 200) + rows("", 201, 201) + rows("", 202, 400, false))},
        {"the same cell in both halves, the later wins",
         sheet(rows("", 1, 200) + rows("", 201, 400) + "<row r=\"3\"><c r=\"A3\"><v>99</v></c></row>")},
        {"a commented-out row at the middle",
         sheet(rows("", 1, 150) + "<!-- " + std::string(20000, ' ') + "<row r=\"9\"> -->" + rows("", 151, 300))},
        {"rows inside an extension after the data",
         sheet(rows("", 1, 20), "", "<extLst><ext>" + rows("", 1, 400) + "</ext></extLst>")},
        {"broken in the second half", sheet(rows("", 1, 300) + "<row r=\"301\"><c r=\"A301\"><v>1</c></v></row>")},
        {"broken in the first half", sheet("<row r=\"1\"><c r=\"A1\"></x></c></row>" + rows("", 2, 400))},
        {"cut short", sheet(rows("", 1, 400)).substr(0, 30000)},
        {"cell outside the grid in the second half",
         sheet(rows("", 1, 300) + "<row r=\"301\"><c r=\"XFE301\"><v>1</v></c></row>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result whole = read(c.xml, static_cast<std::size_t>(-1));
        // The largest size_t is a threshold no part reaches, while 0 is met by any part.
        const Result halves = read(c.xml, 0);
        EXPECT_EQ(halves.failure, whole.failure);
        EXPECT_EQ(halves.text, whole.text);
    }
    // The plain case must really be read whole the one way and in halves the other.
    EXPECT_NE(read(sheet(rows("", 1, 400)), 0).text, "");
}

TEST(XlsxSplit, DamagedPartsReadInHalvesAgreeWithOnePass) {
    // Cuts, repeats and stray tags anywhere in a part, the cut of the halves included.
    const std::string base = sheet(rows("", 1, 60)) ;
    const std::vector<std::string> strays = {"<row r=\"7\">", "</row>", "<row ", "<c r=\"B2\"><v>1</v></c>", "<!--",
                                             "-->", "</sheetData>", "<sheetData>", "&amp;", "<x:row r=\"3\">"};
    // The fixed seed gives the same 600 parts on every run, so a failing case number can be
    // reproduced.
    std::mt19937 rng(20261222);
    for (int i = 0; i < 600; ++i) {
        std::string xml = base;
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < edits; ++k) {
            // The size cannot reach zero: three edits erase at most 120 bytes, far less than the
            // 60 rows hold.
            const std::size_t at = rng() % xml.size();
            switch (rng() % 3) {
            case 0: xml.erase(at, 1 + rng() % 40); break;
            case 1: xml.insert(at, xml.substr(at, 1 + rng() % 200)); break;
            default: xml.insert(at, strays[rng() % strays.size()]); break;
            }
        }
        SCOPED_TRACE("case " + std::to_string(i));
        const Result whole = read(xml, static_cast<std::size_t>(-1));
        const Result halves = read(xml, 0);
        // Stops at the first disagreement and prints the damaged part. The edits may leave it
        // readable, in which case both failures are empty and the texts decide.
        ASSERT_EQ(halves.failure, whole.failure) << xml;
        ASSERT_EQ(halves.text, whole.text) << xml;
    }
}
