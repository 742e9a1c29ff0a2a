// XML Spreadsheet 2003: the corpus's files from the office suite and other programs,
// workbooks written by npm xlsx (SheetJS, bookType "xlml"), twins in the other formats,
// and small documents for what those do not show.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"
#include "tests/support/dump_tool.h"
#include "tests/support/open_failure.h"

using namespace soronea::excel;
using soronea::test::dumpWithout;

namespace {

std::string corpusPath(const std::string& rel) { return (soronea::test::corpusDir() / rel).string(); }

// Reads a document held in memory under a made-up path; no such file is written here. The bytes
// belong to the caller's string, which outlives the call. The name can be varied to show whether
// it affects how the format is recognised.
std::unique_ptr<WorkbookData> readText(const std::string& xml, const std::string& name = "book.xml") {
    const Source src{"/data/" + name, {reinterpret_cast<const unsigned char*>(xml.data()), xml.size()}};
    return readWorkbook(src);
}

// Gives the reason a document is refused. If it opens after all, the failure is recorded here and
// NotFound is returned, a value that none of the cases expects, so the caller's comparison fails
// as well. ADD_FAILURE does not leave the function, hence the return after it.
OpenFailure failureOfText(const std::string& xml) {
    try {
        readText(xml);
    } catch (const OpenError& e) {
        return e.failure();
    }
    ADD_FAILURE() << "opened";
    return OpenFailure::NotFound;
}

// The start shared by the documents below, with the Workbook element left open for the caller to
// fill and close. The default namespace and the ss prefix name the same vocabulary, so Data and
// ss:Data are the same element; attributes need the prefix, because a default namespace does not
// apply to them. It must stay above kBook, whose initialiser uses it.
const std::string kHead =
    "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:x=\"urn:schemas-microsoft-com:office:excel\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\""
    " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n";

// What the office suite writes, cut to the features: styles with parents, a row and a
// column style, skipped and merged cells, every data type, rich text, a formula with its
// result, a comment whose text is no cell's, a hidden sheet and the 1904 flag.
const std::string kBook = kHead + R"(
 <ExcelWorkbook xmlns="urn:schemas-microsoft-com:office:excel"><Date1904/></ExcelWorkbook>
 <Styles>
  <Style ss:ID="Default" ss:Name="Normal"><Font ss:FontName="ＭＳ Ｐゴシック" x:CharSet="128" ss:Size="11"/></Style>
  <Style ss:ID="big"><Font ss:FontName="Arial" ss:Size="14"/></Style>
  <Style ss:ID="bigBold" ss:Parent="big"><Font ss:Bold="1"/><Interior ss:Color="#FFFF00" ss:Pattern="Solid"/></Style>
  <Style ss:ID="date"><NumberFormat ss:Format="Short Date"/></Style>
  <Style ss:ID="custom"><NumberFormat ss:Format="yyyy&quot;年&quot;m&quot;月&quot;"/></Style>
  <Style ss:ID="fixed"><NumberFormat ss:Format="Fixed"/></Style>
  <Style ss:ID="colStyle"><Font ss:FontName="Verdana" ss:Size="8"/></Style>
 </Styles>
 <Worksheet ss:Name="Values">
  <Table ss:DefaultRowHeight="15">
   <Column ss:Index="6" ss:StyleID="colStyle" ss:Width="80"/>
   <Row>
    <Cell><Data ss:Type="Number">1.5</Data></Cell>
    <Cell ss:Index="3" ss:StyleID="bigBold"><Data ss:Type="String">styled</Data></Cell>
    <Cell ss:MergeAcross="1" ss:MergeDown="1"><Data ss:Type="String">merged</Data></Cell>
    <Cell><Data ss:Type="String">after the merge</Data></Cell>
   </Row>
   <Row ss:Index="3" ss:StyleID="big">
    <Cell><Data ss:Type="Boolean">1</Data></Cell>
    <Cell><Data ss:Type="Error">#DIV/0!</Data></Cell>
    <Cell ss:StyleID="date"><Data ss:Type="DateTime">2024-04-01T12:30:00.000</Data></Cell>
    <Cell ss:StyleID="date"><Data ss:Type="Number">0</Data></Cell>
    <Cell ss:StyleID="custom"><Data ss:Type="Number">1</Data></Cell>
    <Cell ss:StyleID="fixed"><Data ss:Type="Number">17</Data></Cell>
   </Row>
   <Row>
    <Cell ss:Formula="=1+2"><Data ss:Type="Number">3</Data></Cell>
    <Cell><ss:Data ss:Type="String" xmlns="http://www.w3.org/TR/REC-html40"><B>bold</B><Font html:Face="Arial">plain</Font></ss:Data></Cell>
    <Cell><ss:Data ss:Type="String" xmlns="http://www.w3.org/TR/REC-html40"><Font html:Color="#FF0000">red</Font> too</ss:Data></Cell>
    <Cell><Data ss:Type="String">line&#10;break &amp; more</Data><Comment><ss:Data>not a cell</ss:Data></Comment></Cell>
    <Cell ss:Formula="=A1"/>
    <Cell><Data ss:Type="Number">5</Data></Cell>
   </Row>
  </Table>
 </Worksheet>
 <Worksheet ss:Name="Hidden">
  <WorksheetOptions xmlns="urn:schemas-microsoft-com:office:excel"><Visible>SheetHidden</Visible></WorksheetOptions>
 </Worksheet>
</Workbook>
)";

}  // namespace

TEST(Xml2003Reader, CellsStylesAndRichTextOfEveryKind) {
    const auto wb = readText(kBook);
    EXPECT_EQ(wb->format, FileFormat::Xml2003);
    EXPECT_TRUE(wb->date1904);
    ASSERT_EQ(wb->sheets.size(), 2u);
    EXPECT_EQ(wb->sheets[0]->name, "Values");
    EXPECT_FALSE(wb->sheets[0]->hidden);
    EXPECT_TRUE(wb->sheets[1]->hidden);
    const Sheet& s = *wb->sheets[0];
    // One row per cell looked up, counted from 1. The text is null for kinds that carry none, and
    // an error's code travels in the number field.
    struct Want {
        std::uint32_t row, col;
        ValueKind kind;
        double number;
        const char* text;
    };
    // A cell without ss:Index follows the one before it, past any merged columns: the merge starts
    // in column 4 and spans two, so the next cell lands in column 6. Row 2 is not in the document,
    // since ss:Index jumps to 3. Numbers under a date style count from 1904 and gain 1462 days, so
    // 0 becomes 1462 and 1 becomes 1463, whereas the ISO date gives 45383 for 1 April 2024 with no
    // shift. The "Fixed" format leaves 17 a plain number.
    const std::vector<Want> wants = {
        {1, 1, ValueKind::Number, 1.5, nullptr},
        {1, 3, ValueKind::Text, 0, "styled"},
        {1, 4, ValueKind::Text, 0, "merged"},
        {1, 6, ValueKind::Text, 0, "after the merge"},  // past the two merged columns
        {2, 5, ValueKind::Empty, 0, nullptr},           // covered by the merge
        {3, 1, ValueKind::Boolean, 1, nullptr},
        {3, 2, ValueKind::Error, kErrDiv0, nullptr},
        {3, 3, ValueKind::Date, 45383 + 0.5208333333333334, nullptr},  // an ISO date, whatever the system
        {3, 4, ValueKind::Date, 1462, nullptr},                        // a number in the 1904 system
        {3, 5, ValueKind::Date, 1463, nullptr},                        // a custom date code
        {3, 6, ValueKind::Number, 17, nullptr},
        {4, 1, ValueKind::Number, 3, nullptr},  // the formula's stored result
        {4, 2, ValueKind::Text, 0, "boldplain"},
        {4, 3, ValueKind::Text, 0, "red too"},
        {4, 4, ValueKind::Text, 0, "line\nbreak & more"},
        {4, 5, ValueKind::Empty, 0, nullptr},  // a formula without a result
        {4, 6, ValueKind::Number, 5, nullptr},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(std::to_string(w.row) + "," + std::to_string(w.col));
        const Value v = wb->value(s, w.row, w.col);
        // A wrong kind ends the test at once, because the fields compared below depend on the
        // kind.
        ASSERT_EQ(v.kind, w.kind);
        if (w.text) {
            EXPECT_EQ(v.text, w.text);
        } else if (w.kind == ValueKind::Error) {
            EXPECT_EQ(v.errorCode, w.number);
        } else if (w.kind != ValueKind::Empty) {
            EXPECT_NEAR(v.number, w.number, 1e-9);
        }
    }
    // The optional fields are compared as they stand, so an absent value is itself an expectation,
    // that the runs of the cell disagree or that it has no fill, and does not mean "not checked".
    struct WantFont {
        std::uint32_t row, col;
        std::optional<std::string> name;
        std::optional<double> size;
        std::optional<bool> bold;
        std::optional<Rgb> fill;
    };
    // At (1, 3) the style sets bold and the fill, and takes Arial 14 from its parent. At (4, 2)
    // one run is bold in the default font and the other plain in Arial, so name and bold are
    // absent while the shared size of 11 remains.
    const std::vector<WantFont> fonts = {
        {1, 1, "ＭＳ Ｐゴシック", 11, false, std::nullopt},  // Default
        {1, 3, "Arial", 14, true, rgb(255, 255, 0)},        // bold and filled over its parent's font
        {3, 1, "Arial", 14, false, std::nullopt},          // the row's style
        {2, 6, "Verdana", 8, false, std::nullopt},          // the column's style, no cell
        {4, 2, std::nullopt, 11, std::nullopt, std::nullopt},  // runs: bold, then Arial
        {4, 3, "ＭＳ Ｐゴシック", 11, false, std::nullopt},  // a colour alone divides nothing compared
    };
    for (const WantFont& w : fonts) {
        SCOPED_TRACE(std::to_string(w.row) + "," + std::to_string(w.col));
        const EffectiveFont f = wb->font(s, w.row, w.col);
        EXPECT_EQ(f.name, w.name);
        EXPECT_EQ(f.size, w.size);
        EXPECT_EQ(f.bold, w.bold);
        EXPECT_EQ(wb->fill(s, w.row, w.col), w.fill);
    }
    // Listing the names is a separate call from reading the book, and it has to include the hidden
    // sheet too.
    EXPECT_EQ(readSheetNames(Source{"/data/book.xml", {reinterpret_cast<const unsigned char*>(kBook.data()), kBook.size()}}),
              (std::vector<std::string>{"Values", "Hidden"}));
}

// A merge is held as its area: a cell merged down past the last row (a 42 KB file of
// such cells) is one area clipped to the grid, and the cells it covers are not made.
TEST(Xml2003Reader, AMergeIsHeldAsItsAreaNotAsCells) {
    std::string rows;
    for (int r = 1; r <= 300; ++r)
        rows += "<Row ss:Index=\"" + std::to_string(r) + "\"><Cell ss:MergeDown=\"1048577\" ss:MergeAcross=\"3\">"
                "<Data ss:Type=\"Number\">" + std::to_string(r) + "</Data></Cell></Row>\n";
    const auto wb = readText(kHead + "<Worksheet ss:Name=\"S\"><Table>" + rows + "</Table></Worksheet></Workbook>");
    const Sheet& sheet = *wb->sheets.at(0);
    EXPECT_EQ(sheet.cells().size(), 300u);
    ASSERT_EQ(sheet.merged.size(), 300u);
    EXPECT_EQ(sheet.merged.front(), (Sheet::MergedArea{1, kMaxRows, 1, 4}));
    EXPECT_EQ(sheet.merged.back(), (Sheet::MergedArea{300, kMaxRows, 1, 4}));
    EXPECT_EQ(wb->value(sheet, 300, 1).number, 300);
    EXPECT_EQ(wb->value(sheet, 301, 1).kind, ValueKind::Empty);
}

TEST(Xml2003Reader, RecognisedByContentWhateverTheName) {
    // The same bytes under each name, one of them with no extension and one with the extension of
    // the binary format, so a difference in the result could come from the name alone.
    for (const char* name : {"book.xml", "book.xls", "book.txt", "book"}) {
        SCOPED_TRACE(name);
        const auto wb = readText(kBook, name);
        EXPECT_EQ(wb->format, FileFormat::Xml2003);
    }
}

TEST(Xml2003Reader, HostileAndBrokenDocumentsGetTheirReason) {
    struct Case {
        const char* what;
        std::string xml;
        OpenFailure want;
    };
    // A complete, valid sheet, so that in the cases using it the fault comes from what is done
    // around it.
    const std::string sheet = "<Worksheet ss:Name=\"S\"><Table><Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row></Table></Worksheet>";
    // The DOCTYPE case drops what kHead has before its root element, so that the declaration can
    // stand between the XML header and the root. The first 60 characters of the sheet end inside
    // the value of ss:Type, leaving tag and document unfinished. Column 16385 is one past the
    // 16384 columns of the grid.
    const std::vector<Case> cases = {
        {"DOCTYPE",
         "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]>" + kHead.substr(kHead.find("<Workbook")) + sheet +
             "</Workbook>",
         OpenFailure::Corrupt},
        {"cut short", kHead + sheet.substr(0, 60), OpenFailure::Corrupt},
        {"a number that is none", kHead + "<Worksheet><Table><Row><Cell><Data ss:Type=\"Number\">x1</Data></Cell></Row></Table></Worksheet></Workbook>",
         OpenFailure::Corrupt},
        {"a cell past the grid", kHead + "<Worksheet><Table><Row><Cell ss:Index=\"16385\"><Data ss:Type=\"Number\">1</Data></Cell></Row></Table></Worksheet></Workbook>",
         OpenFailure::Corrupt},
        {"nested past the bound", kHead + std::string(300 * 3, ' ').replace(0, 0, [] {
             std::string s;
             // 300 opening tags of three characters each; replace(0, 0, ...) overwrites nothing
             // and puts them ahead of the 900 spaces.
             for (int i = 0; i < 300; ++i) s += "<x>";
             return s;
         }()) + "</Workbook>",
         OpenFailure::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOfText(c.xml), c.want);
    }
}

TEST(Xml2003Corpus, EveryFileOpensAndNamesItsSheetsAsItsCellsDo) {
    SORONEA_REQUIRE_CORPUS();
    const auto files = soronea::test::corpusFiles("xml2003");
    // Without this an empty folder would pass, as the loop would have nothing to check.
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        // Caught for each file, so one that fails to open is reported with its reason and place
        // while the remaining ones are still read.
        try {
            const auto wb = readWorkbook(f.string());
            EXPECT_EQ(wb->format, FileFormat::Xml2003);
            // The names gathered from the full read must match the names-only call in number and
            // order.
            std::vector<std::string> names;
            for (const auto& s : wb->sheets) names.push_back(s->name);
            EXPECT_EQ(readSheetNames(f.string()), names);
        } catch (const OpenError& e) {
            ADD_FAILURE() << e.what() << " " << e.where();
        }
    }
    // The counterpart to the loop: a damaged document, kept under bad/ and not xml2003/, has to be
    // refused as corrupt.
    EXPECT_EQ(soronea::test::failureOf(corpusPath("bad/phpss__CorruptedXmlFile.xml")), OpenFailure::Corrupt);
}

TEST(Xml2003Corpus, KnownContents) {
    SORONEA_REQUIRE_CORPUS();
    // The root's prefix is its own; a byte-order mark leads.
    const auto ns = readWorkbook(corpusPath("xml2003/rooxls__excel2003_namespace.xml"));
    // Using at() makes a missing sheet throw, where plain indexing would be undefined behaviour.
    EXPECT_EQ(ns->value(*ns->sheets.at(0), 1, 1).text, "DYS393");
    // Elapsed hours past a day, as the office suite writes [h]:mm values.
    const auto big = readWorkbook(corpusPath("xml2003/phpss__Excel2003XMLTest.xml"));
    // An elapsed time is reported as a date whose number counts days, so hours beyond 24 carry
    // over into whole days.
    const Value elapsed = big->value(*big->sheets.at(1), 28, 5);
    EXPECT_EQ(elapsed.kind, ValueKind::Date);
    EXPECT_NEAR(elapsed.number, 12, 1e-9);  // 288 hours after day 0
    const auto ja = readWorkbook(corpusPath("xml2003/sheetjs__2011_apachepoi_12561-1.xls.xml"));
    // Spelled out as UTF-8 bytes, three for each of the five characters, so the comparison does
    // not depend on how the compiler reads this source file.
    EXPECT_EQ(ja->sheets.at(0)->name, "\xe4\xbd\x9c\xe6\xa5\xad\xe3\x83\xaa\xe3\x82\xb9\xe3\x83\x88");  // 作業リスト
}

// Every sheet, cell, value text, font and fill as the same workbook saved in another format.
TEST(Xml2003Twins, AnXmlSpreadsheetReadsLikeItsTwin) {
    SORONEA_REQUIRE_CORPUS();
    struct Twin {
        const char* xml;
        const char* other;
        std::set<std::string> skip;
    };
    const std::vector<Twin> twins = {
        {"sheetjs__1904_1904.xml", "xlsx/sheetjs__1904_1904.xlsx", {}},
        // the cells the merges cover, which only the .xlsx holds (empty, in the default font)
        {"sheetjs__merge_cells.xlsx.xml", "xlsx/sheetjs__merge_cells.xlsx",
         {"1\t1\t2", "1\t2\t1", "1\t2\t2", "1\t2\t3", "1\t2\t4", "1\t3\t2", "1\t4\t2"}},
        {"sheetjs__sushi.xml", "xlsx/sheetjs__sushi.xlsx", {}},
        {"sheetjs__sheet_visibility.xml", "xlsx/sheetjs__sheet_visibility.xlsx", {}},
        {"sheetjs__RkNumber.xls.xml", "xls/sheetjs__RkNumber.xls", {}},
        // volatile results (NOW, TODAY, INFO, RAND, RANDBETWEEN, CHAR and CODE in the saving
        // suite's code page) and a blank cell only the .xlsx keeps
        {"sheetjs__formula_stress_test.xlsx.xml", "xlsx/sheetjs__formula_stress_test.xlsx",
         {"2\t6\t2", "2\t7\t2", "5\t3\t2", "6\t4\t1", "8\t46\t2", "8\t47\t2", "10\t20\t2", "10\t21\t2"}},
        // sheetjs__phonetic_text.xml was saved with Calibri, its .xlsx with ＭＳ Ｐゴシック.
    };
    for (const Twin& t : twins) {
        SCOPED_TRACE(t.xml);
        EXPECT_EQ(dumpWithout(corpusPath(std::string("xml2003/") + t.xml), t.skip), dumpWithout(corpusPath(t.other), t.skip));
    }
}

namespace {

// Writes one workbook twice into the directory given as argv[2], once as XML and once as .xlsx, so
// differences between the two dumps come from the formats or their readers. The cells set one by
// one lie beyond the three rows first filled in, and SheetJS writes just what lies within '!ref',
// hence the range widened to A1:F10. Merge positions count from 0: rows 4 to 5 and columns 0 to 1
// are A5:B6.
const char* kScript = R"JS(
const XLSX = require('xlsx');
const dir = process.argv[2];
const ws = XLSX.utils.aoa_to_sheet([
  [1.5, 'abc', true, {t: 'e', v: 0x07}],
  [{t: 'n', v: 3, f: '1+2'}, {t: 's', v: 'Ab', f: '"A"&"b"'}, {t: 'b', v: false, f: '1>2'}, {t: 'e', v: 0x2A, f: 'NA()'}],
  [{t: 'd', v: new Date(Date.UTC(2024, 3, 1, 12, 30))}, '日本語 <&> テキスト', -123456789, 1e-7],
]);
ws['A5'] = {t: 's', v: 'merged'};
ws['C5'] = {t: 'n', v: 7};
ws['F10'] = {t: 'n', v: 42};
ws['!ref'] = 'A1:F10';
ws['!merges'] = [{s: {r: 4, c: 0}, e: {r: 5, c: 1}}];
const wb = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(wb, ws, 'Values');
XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([['x']]), '二枚目');
XLSX.writeFile(wb, dir + '/sheetjs.xml', {bookType: 'xlml'});
XLSX.writeFile(wb, dir + '/sheetjs.xlsx', {bookType: 'xlsx'});
)JS";

}  // namespace

TEST(Xml2003SheetJs, ValuesReadAsInTheXlsxItWritesOfTheSameBook) {
    // Static, so the script runs once per process even when the test is repeated.
    static const std::string dir = soronea::test::writtenByNode(kScript);
    // An empty path means the script produced nothing; stopping here gives the cause instead of a
    // confusing failure to open the files.
    ASSERT_FALSE(dir.empty()) << "SheetJS did not write the fixtures (run scripts/setup)";
    // SheetJS writes no font into its XML spreadsheets, and no covered cells of a merge
    // into its .xlsx.
    EXPECT_EQ(soronea::test::dumpValues(dir + "/sheetjs.xml"), soronea::test::dumpValues(dir + "/sheetjs.xlsx"));
    // Checked against a fixed value as well, since two dumps that were wrong in the same way would
    // still be equal. The cell is C5, next to the merge over columns 1 and 2.
    const auto wb = readWorkbook(dir + "/sheetjs.xml");
    EXPECT_EQ(wb->value(*wb->sheets.at(0), 5, 3).number, 7);  // past the merged columns
}

// SheetJS writes a number cell holding NaN or an infinity as the word ("NaN",
// "Infinity"): the cell keeps that text, as another reader keeps it, and the file opens.
// A Number whose text is no number at all is still a broken file (see above).
TEST(Xml2003SheetJs, ANumberCellSpelledNaNIsKeptAsItsText) {
    static const std::string dir = soronea::test::writtenByNode(R"JS(
const XLSX = require('xlsx');
const ws = {'!ref': 'A1:D1', A1: {t: 'n', v: NaN}, B1: {t: 'n', v: Infinity}, C1: {t: 'n', v: -Infinity}, D1: {t: 'n', v: 1.5}};
const wb = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(wb, ws, 'S');
XLSX.writeFile(wb, process.argv[2] + '/nan.xml', {bookType: 'xlml'});
)JS");
    ASSERT_FALSE(dir.empty()) << "SheetJS did not write the fixture (run scripts/setup)";
    ASSERT_NE(soronea::test::readText(dir + "/nan.xml").find(">NaN</Data>"), std::string::npos);
    const auto wb = readWorkbook(dir + "/nan.xml");
    const Sheet& sheet = *wb->sheets.at(0);
    const char* const texts[] = {"NaN", "Infinity", "-Infinity"};
    for (std::uint32_t col = 1; col <= 3; ++col) {
        const Value v = wb->value(sheet, 1, col);
        EXPECT_EQ(v.kind, ValueKind::Text) << col;
        EXPECT_EQ(v.text, texts[col - 1]);
    }
    EXPECT_EQ(wb->value(sheet, 1, 4).number, 1.5);
}
