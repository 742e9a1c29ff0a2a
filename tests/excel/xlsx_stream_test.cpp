// Sheet parts are parsed as they inflate, through a window that moves on, and big ones in
// pieces cut at rows on several threads. Whatever the shape of the part and however the
// bytes come in, that must give exactly what one pass over the whole part gives: the same
// cells, texts, row and column formats, and the same failure for a broken part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

struct Result {
    std::optional<OpenFailure> failure;
    std::string text;  // everything read, one line per item
};

// pieces 0: the part whole; otherwise fed that many bytes at a time, and parsed in pieces
// of `parsePieces` bytes on threads of their own when the part is at least that long.
Result read(const std::string& xml, std::size_t pieces, std::size_t parsePieces = std::size_t(1) << 40) {
    const std::string path = "split.xlsx";
    StyleTable styles;
    styles.formats.resize(4);
    StringPool texts;
    WorkbookCells cells;
    xlsx::SheetContext ctx{path, texts, styles, false, &cells, parsePieces};
    Sheet sheet;
    Result r;
    try {
        const std::string part = "xl/worksheets/sheet1.xml";
        if (pieces == 0) {
            xlsx::readWorksheet(std::string_view(xml), part, ctx, sheet);
        } else {
            std::size_t at = 0;
            auto feed = [&](char* out, std::size_t n) {
                const std::size_t k = std::min({n, pieces, xml.size() - at});
                std::memcpy(out, xml.data() + at, k);
                at += k;
                return k;
            };
            auto reopen = [&]() -> xml::XmlReader::Feed {
                at = 0;
                return feed;
            };
            xlsx::readWorksheet(feed, reopen, xml.size(), part, ctx, sheet);
        }
    } catch (const OpenError& e) {
        r.failure = e.failure();
        return r;
    }
    std::ostringstream out;
    for (const Cell& c : sheet.cells()) {
        out << "c " << c.row() << ' ' << c.col() << ' ' << int(c.kind()) << ' ' << c.format() << ' ';
        if (c.kind() == ValueKind::Text) {
            if (c.string & xlsx::kOwnText) out << "own:" << texts.get(c.string & ~xlsx::kOwnText);
            else out << "sst:" << c.string;
        } else if (c.kind() == ValueKind::Error) {
            out << c.error;
        } else {
            out << c.number;
        }
        out << '\n';
    }
    for (const auto& row : sheet.rows()) out << "r " << row.row << ' ' << row.format.value_or(99) << ' ' << row.height.value_or(-1) << '\n';
    for (const auto& col : sheet.cols()) out << "k " << col.first << '-' << col.last << ' ' << col.format.value_or(99) << '\n';
    out << "cells " << cells.count << '\n';
    r.text = out.str();
    return r;
}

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
    const std::string decl = prefix.empty() ? " xmlns=\"" + ns + "\"" : " xmlns:" + prefix.substr(0, prefix.size() - 1) + "=\"" + ns + "\"";
    return "<?xml version=\"1.0\"?><" + prefix + "worksheet" + decl + "><" + prefix + "dimension ref=\"A1:D400\"/><" +
           prefix + "cols><" + prefix + "col min=\"5\" max=\"6\" style=\"3\"/></" + prefix + "cols><" + prefix +
           "sheetData>" + data + "</" + prefix + "sheetData>" + after + "</" + prefix + "worksheet>";
}

// Text cells whose formula comes between the type and the value, long enough that the
// window often moves on inside a cell.
std::string longFormulas(int n) {
    std::string s;
    for (int r = 1; r <= n; ++r)
        s += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"str\"><f>" +
             std::string(300, 'F') + "</f><v>v" + std::to_string(r) + "</v></c></row>";
    return s;
}

// Where two readings part ways, for a failure message of a line rather than megabytes.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    return "after " + std::to_string(at) + " equal bytes: \"" + a.substr(from, 60) + "\" against \"" +
           b.substr(from, 60) + "\"";
}

}  // namespace

TEST(XlsxStream, FedPiecesReadExactlyAsOnePass) {
    struct Case {
        const char* what;
        std::string xml;
    };
    const std::vector<Case> cases = {
        {"plain", sheet(rows("", 1, 400))},
        {"prefixed names", sheet(rows("x:", 1, 400), "x:")},
        {"rows without numbers", sheet(rows("", 1, 400, false))},
        {"the same cell twice, the later wins", sheet(rows("", 1, 400) + "<row r=\"3\"><c r=\"A3\"><v>99</v></c></row>")},
        {"a comment holding markup", sheet(rows("", 1, 150) + "<!-- " + std::string(20000, ' ') + "<row r=\"9\"> -->" + rows("", 151, 300))},
        {"rows inside an extension after the data", sheet(rows("", 1, 20), "", "<extLst><ext>" + rows("", 1, 400) + "</ext></extLst>")},
        {"broken late", sheet(rows("", 1, 300) + "<row r=\"301\"><c r=\"A301\"><v>1</c></v></row>")},
        {"broken early", sheet("<row r=\"1\"><c r=\"A1\"></x></c></row>" + rows("", 2, 400))},
        {"cut short", sheet(rows("", 1, 400)).substr(0, 30000)},
        {"cell outside the grid", sheet(rows("", 1, 300) + "<row r=\"301\"><c r=\"XFE301\"><v>1</v></c></row>")},
        // Past the size at which the window moves on, so that every view the parser keeps
        // across a cell must survive the move.
        {"several windows long", sheet(rows("", 1, 12000))},
        {"cells whose type is needed after a long formula", sheet(longFormulas(9000))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result whole = read(c.xml, 0);
        for (const std::size_t pieces : {std::size_t(1), std::size_t(7), std::size_t(4096), (std::size_t(1) << 20) + 13}) {
            SCOPED_TRACE("pieces of " + std::to_string(pieces));
            const Result fed = read(c.xml, pieces);
            EXPECT_EQ(fed.failure, whole.failure);
            EXPECT_TRUE(fed.text == whole.text) << firstDifference(fed.text, whole.text);
        }
        // Parsed in pieces on several threads, cut at rows all through the part.
        for (const std::size_t parsePieces : {std::size_t(600), std::size_t(5000), std::size_t(100000)}) {
            SCOPED_TRACE("parsed in pieces of " + std::to_string(parsePieces));
            const Result pieced = read(c.xml, 4096, parsePieces);
            EXPECT_EQ(pieced.failure, whole.failure);
            EXPECT_TRUE(pieced.text == whole.text) << firstDifference(pieced.text, whole.text);
        }
    }
    EXPECT_GT(read(sheet(rows("", 1, 12000)), 7).text.size(), 12000u * 4 * 8);
}

TEST(XlsxStream, DamagedPartsFedInPiecesAgreeWithOnePass) {
    // Cuts, repeats and stray tags anywhere in a part.
    const std::string base = sheet(rows("", 1, 60));
    const std::vector<std::string> strays = {"<row r=\"7\">", "</row>", "<row ", "<c r=\"B2\"><v>1</v></c>", "<!--",
                                             "-->", "</sheetData>", "<sheetData>", "&amp;", "<x:row r=\"3\">"};
    std::mt19937 rng(20261222);
    for (int i = 0; i < 600; ++i) {
        std::string xml = base;
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < edits; ++k) {
            const std::size_t at = rng() % xml.size();
            switch (rng() % 3) {
            case 0: xml.erase(at, 1 + rng() % 40); break;
            case 1: xml.insert(at, xml.substr(at, 1 + rng() % 200)); break;
            default: xml.insert(at, strays[rng() % strays.size()]); break;
            }
        }
        SCOPED_TRACE("case " + std::to_string(i));
        const Result whole = read(xml, 0);
        const Result fed = read(xml, 1 + rng() % 64);
        ASSERT_EQ(fed.failure, whole.failure) << xml;
        ASSERT_TRUE(fed.text == whole.text) << firstDifference(fed.text, whole.text) << "\n" << xml;
        const Result pieced = read(xml, 4096, 300 + rng() % 3000);
        ASSERT_EQ(pieced.failure, whole.failure) << xml;
        ASSERT_TRUE(pieced.text == whole.text) << firstDifference(pieced.text, whole.text) << "\n" << xml;
    }
}
