// Cells of the plain shape are read from an XML spreadsheet's bytes by a scanner of their
// own, every other shape by the tokeniser. Whatever a table holds, the two roads must
// give the same model: the same cells, values, texts, formats, formulas, notes, merged
// areas and hidden lines, and the same failure for a broken document. Each case is read
// with the scanner on and with it off.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "excel/open_error.h"
#include "excel/sheet.h"
#include "excel/workbook_reader.h"
#include "excel/xml2003/xml2003_cell_scan.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

// Sets the road for a scope and puts the scanner back on after it.
class Road {
public:
    // The setting outlives this object and is shared by every read, so a Road has to be alive for
    // the whole of the read it is meant for.
    explicit Road(bool scan) { xml2003::setXmlCellScan(scan); }
    // Turns the scanner on whatever the setting was before, so Roads must not nest: an inner one
    // ending would leave the rest of the outer scope scanning.
    ~Road() { xml2003::setXmlCellScan(true); }
    // A copy would have a destructor of its own and could switch the scanner on while the first
    // object's scope is still running.
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;
};

// Gives one of three forms: "-" where the cell has no formula, "bad:" and the reason where the
// formula has a problem, and otherwise its A1 text as seen from this row and column.
std::string formulaText(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    const auto f = sheet.formulas().at(row, col);
    if (!f) return "-";
    // Asked before the A1 text is made, so a formula with a problem is compared by its reason and
    // not by a rendering.
    if (const auto why = sheet.formulas().problem(*f)) return "bad:" + std::string(*why);
    return sheet.formulas().a1(*f, row, col);
}

// Everything a workbook's sheets hold, a line an item.
std::string describe(const WorkbookData& wb) {
    std::ostringstream out;
    // Seventeen significant digits tell any two doubles apart. With the stream's default of six, a
    // date and time such as 45351.520833 would print as 45351.5, and small differences between the
    // roads would vanish.
    out.precision(17);
    for (const auto& sheet : wb.sheets) {
        out << "sheet " << sheet->name << " hidden=" << sheet->hidden << '\n';
        for (const Cell& c : sheet->cells()) {
            out << "c " << c.row() << ' ' << c.col() << ' ' << int(c.kind()) << ' ' << c.format() << ' ';
            if (c.kind() == ValueKind::Text) {
                // The text itself is written and not its number in the string pool, so the two
                // roads may number their strings differently and still agree.
                out << wb.value(c).text;
                // Only the number of runs is compared here, not what formatting each run carries.
                if (const auto* runs = wb.strings.runs(c.string)) out << " runs=" << runs->size();
            } else if (c.kind() == ValueKind::Error) {
                out << c.error;
            } else {
                out << c.number;
            }
            out << " f=" << formulaText(*sheet, c.row(), c.col()) << '\n';
        }
        // The loop over cells shows a formula only where a cell exists. This second pass goes by
        // the formula table itself, so a formula stored at a place without a cell is compared as
        // well.
        sheet->formulas().forEach([&](std::uint32_t row, std::uint32_t col, std::uint32_t) {
            out << "f " << row << ' ' << col << ' ' << formulaText(*sheet, row, col) << '\n';
        });
        // An absent format prints as 99 and an absent height as -1, so that a value set on one
        // road and missing on the other gives different lines. A row 3 with neither reads "r 3 99
        // -1".
        for (const auto& r : sheet->rows())
            out << "r " << r.row << ' ' << r.format.value_or(99) << ' ' << r.height.value_or(-1) << '\n';
        for (const auto& k : sheet->cols())
            out << "k " << k.first << '-' << k.last << ' ' << k.format.value_or(99) << ' ' << k.width.value_or(-1) << '\n';
        for (const auto& m : sheet->merged)
            out << "m " << m.firstRow << ' ' << m.firstCol << ' ' << m.lastRow << ' ' << m.lastCol << '\n';
        for (const auto& n : sheet->notes()) out << "n " << n.row << ' ' << n.col << ' ' << n.author << ": " << n.text << '\n';
        for (const auto& h : sheet->hiddenRows()) out << "hr " << h.first << '-' << h.last << '\n';
        for (const auto& h : sheet->hiddenCols()) out << "hc " << h.first << '-' << h.last << '\n';
    }
    return out.str();
}

// Outcome of one read. After a failure the message is filled and the model stays empty; after a
// success it is the other way round.
struct Reading {
    std::optional<OpenFailure> failure;
    std::string message;
    std::string model;
    // Compares failure, message and model together, which lets the damage test check a whole
    // reading with one ASSERT_EQ.
    bool operator==(const Reading&) const = default;
};

// The first line in which two models differ, both ways.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    while (true) {
        // Both streams are read before either result is looked at, which keeps them on the same
        // line number. When one model is shorter, its side is shown as "(end)".
        const bool ga = bool(std::getline(ia, la)), gb = bool(std::getline(ib, lb));
        if (!ga && !gb) return "";
        if (!ga || !gb || la != lb) return "scanned: " + (ga ? la : "(end)") + " / general: " + (gb ? lb : "(end)");
    }
}

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison of readings
// fails, so the message gives the size of a model instead of its full text.
void PrintTo(const Reading& r, std::ostream* out) {
    *out << (r.failure ? "failure " + std::to_string(int(*r.failure)) + ": " + r.message : std::string("read")) << " ("
         << r.model.size() << " bytes of model)";
}

// The argument order matters, since firstDifference labels its first model "scanned" and its
// second "general". The models are compared inside EXPECT_TRUE so that a mismatch prints one line
// and not both texts.
void expectSame(const Reading& scanned, const Reading& general) {
    EXPECT_EQ(scanned.failure, general.failure);
    EXPECT_EQ(scanned.message, general.message);
    EXPECT_TRUE(scanned.model == general.model) << firstDifference(scanned.model, general.model);
}

Reading readFile(const std::string& path, bool scan) {
    // Declared before the read and destroyed on return, so the choice covers all of readWorkbook
    // and is undone on the failure path too.
    const Road road(scan);
    Reading r;
    try {
        // Only an OpenError becomes part of the reading. An exception of another type leaves this
        // function and fails the test.
        r.model = describe(*readWorkbook(path));
    } catch (const OpenError& e) {
        r.failure = e.failure();
        r.message = e.what();
    }
    return r;
}

// A workbook as the office suite writes one: a style per font, a date format, a column
// style, and the rows given.
std::string workbookXml(const std::string& rows, const std::string& tableAttrs = "") {
    // The rows go in as they stand, so callers can pass damaged or deeply nested markup. Column 2
    // has style s23, which makes a cell there without a style of its own a test of the column's
    // style.
    return std::string("<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
                       "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""
                       " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
                       " xmlns:x=\"urn:schemas-microsoft-com:office:excel\""
                       " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\""
                       " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n <Styles>\n"
                       "  <Style ss:ID=\"Default\" ss:Name=\"Normal\"><Font ss:FontName=\"Calibri\" ss:Size=\"11\"/></Style>\n"
                       "  <Style ss:ID=\"s21\"><Font ss:FontName=\"Arial\" ss:Bold=\"1\"/></Style>\n"
                       "  <Style ss:ID=\"s22\"><NumberFormat ss:Format=\"yyyy\\-mm\\-dd\"/></Style>\n"
                       "  <Style ss:ID=\"s23\"><Font ss:FontName=\"Courier New\" ss:Size=\"14\"/></Style>\n"
                       " </Styles>\n <Worksheet ss:Name=\"T\">\n  <Table") +
           tableAttrs + ">\n   <Column ss:Index=\"2\" ss:StyleID=\"s23\" ss:Width=\"80\"/>\n" + rows +
           "  </Table>\n </Worksheet>\n</Workbook>\n";
}

// Rows of the cells given, each cell text with "#" standing for the row number.
std::string rowsOf(const std::vector<std::string>& cells, int count, const std::string& rowAttrs = "") {
    std::string s;
    for (int r = 1; r <= count; ++r) {
        const std::string n = std::to_string(r);
        s += "   <Row" + rowAttrs + ">\n";
        // Each cell text is taken by value, so the replacement below changes a copy and the next
        // row starts again from the text with its "#".
        for (std::string c : cells) {
            // The search resumes behind the digits just put in. In row 12, "row #" becomes "row
            // 12".
            for (std::size_t at = c.find('#'); at != std::string::npos; at = c.find('#', at + n.size())) c.replace(at, 1, n);
            s += "    " + c + "\n";
        }
        s += "   </Row>\n";
    }
    return s;
}

std::string writeXml(const std::string& text) {
    // Counts across all tests of the process, so each document gets a file name of its own:
    // scan1.xml, scan2.xml and so on.
    static int counter = 0;
    const auto path = soronea::test::scratchDir() / ("scan" + std::to_string(++counter) + ".xml");
    // Binary mode keeps line ends as given, which the case with "\r\n" inside a text depends on.
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // anyone reads it.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

void expectSameBothRoads(const std::string& text) {
    const std::string path = writeXml(text);
    const Reading general = readFile(path, false);
    // For documents meant to be readable. Without this check, two equal failures would count as
    // agreement and the case would compare no cells.
    EXPECT_FALSE(general.failure) << general.message;
    expectSame(readFile(path, true), general);
}

std::string cell(const std::string& attrs, const std::string& inner = "") {
    // Attributes must bring their own leading space. Empty inner text gives the self-closing form,
    // so "<Cell></Cell>" has to be written out by hand where it is wanted.
    return "<Cell" + attrs + (inner.empty() ? "/>" : ">" + inner + "</Cell>");
}

std::string data(const std::string& type, const std::string& text) {
    // The text is not escaped, so callers write references such as &amp; themselves.
    return "<Data ss:Type=\"" + type + "\">" + text + "</Data>";
}

}  // namespace

TEST(XmlCellScan, EveryShapeOfCellReadsAsTheTokeniserReadsIt) {
    struct Case {
        const char* what;
        std::vector<std::string> cells;
        std::string rowAttrs = "";
    };
    // The cells of a case share one row, so their order counts: an ss:Index also shifts the
    // unnumbered cells after it, as with 3 followed by column 4. Formulas ending in a bracket and
    // a quote need the R"~( form, because that pair would close a plain raw string early.
    const std::vector<Case> cases = {
        {"values of every type as the suite writes them",
         {cell(R"( ss:StyleID="s21")", data("Number", "1.5")), cell("", data("String", "row #")),
          cell(R"( ss:StyleID="s22")", data("Number", "45000")), cell("", data("DateTime", "2024-02-29T12:30:00.000")),
          cell("", data("DateTime", "1899-12-31T288:00:00.000")), cell("", data("Boolean", "1")), cell("", data("Boolean", "0")),
          cell("", data("Error", "#DIV/0!")), cell("", data("Error", "#SOMETHING")), cell("", data("Number", "NaN")),
          cell("", data("Number", "-Infinity")), cell("", data("String", "")), cell("", data("String", "日本語 \"quoted\" a > b")),
          cell(R"( ss:StyleID="s23")"), cell(R"( ss:StyleID="nosuch")", data("Number", "2")), cell(R"( ss:StyleID="")", data("Number", "3"))}},
        {"indexes, gaps and the column's style",
         {cell(R"( ss:Index="3")", data("Number", "3")), cell("", data("Number", "4")), cell(R"( ss:StyleID="s21" ss:Index="10")", data("String", "j")),
          cell(R"( ss:Index="2")", data("Number", "2")), cell(R"( ss:Index="x")", data("Number", "0")), cell(R"( ss:Index="16384")")}},
        {"formulas and array formulas",
         {cell(R"( ss:Formula="=R[-1]C+1")", data("Number", "2")), cell(R"( ss:Formula="=RC[-1]*2")", data("Number", "4")),
          cell(R"~( ss:Formula="=SUM(R1C1:R2C2)")~"), cell(R"~( ss:Formula="=IF(RC1&gt;0,&quot;a&quot;,&quot;b&quot;)")~", data("String", "a")),
          cell(R"( ss:ArrayRange="RC:RC[1]" ss:Formula="=R1C1:R1C2*2")", data("Number", "1")), cell("", data("Number", "9")),
          cell(R"( ss:Formula="=1" ss:Formula="=2")", data("Number", "1"))}},
        {"notes, merges, rich and decoded text",
         {cell("", data("String", "a &amp; b")), cell("", data("String", "a&#10;b")), cell("", data("String", "x]]y")),
          cell("", "<ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\"><B>bold</B> plain</ss:Data>"),
          cell("", data("String", "noted") + "<Comment ss:Author=\"me\"><ss:Data>a note</ss:Data></Comment>"),
          cell(R"( ss:MergeAcross="1")", data("Number", "1")), cell(R"( ss:MergeDown="2" ss:Index="8")", data("Number", "2")),
          cell(R"( ss:HRef="http://example.com/")", data("String", "link")), cell("", data("String", "named") + "<NamedCell ss:Name=\"N\"/>"),
          cell("", data("String", "line\r\nbreak"))}},
        {"rows hidden, styled and spanned",
         {cell(R"( ss:StyleID="s21")", data("Number", "#")), cell("", data("String", "t"))},
         R"( ss:Hidden="1" ss:StyleID="s22" ss:Height="20")"},
        {"markup between and inside cells",
         {"<!-- c -->", cell(R"(  ss:StyleID="s21")", data("Number", "1")), cell("\n ss:StyleID=\"s21\"", data("Number", "2")),
          cell(R"( ss:StyleID='s21')", data("Number", "3")), cell(R"( ss:StyleID="s21" )", data("Number", "4")),
          "<Cell></Cell >", cell("", " " + data("Number", "5")), cell("", data("Number", "6") + " "), "<?pi x?>",
          cell("", "<Data ss:Type=\"Number\" >7</Data>"), cell("", "<Data Type=\"Number\">8</Data>"), cell(R"( StyleID="s21")", data("Number", "9")),
          cell(R"( x:StyleID="s21")", data("Number", "10")), "<ss:Cell><ss:Data ss:Type=\"Number\">11</ss:Data></ss:Cell>",
          cell(R"( ss:StyleID="s21" ss:StyleID="s23")", data("Number", "12")), "<Cell/>", "<x:PageBreak/>",
          cell("", data("Number", "13"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameBothRoads(workbookXml(rowsOf(c.cells, 30, c.rowAttrs)));
    }
}

TEST(XmlCellScan, EmptyRowsAndDeepNestingReadAlike) {
    // Empty rows take up row numbers too. Here <Row/> is row 1, the data fill 2 to 4, <Row></Row>
    // is 5, the index jumps to 9, and the last two rows are 10 and 11.
    expectSameBothRoads(workbookXml("<Row/>" + rowsOf({cell("", data("Number", "1"))}, 3) + "<Row></Row><Row ss:Index=\"9\"/>" +
                                    rowsOf({cell(R"( ss:StyleID="s21")")}, 2)));
    // Cells nearly as deep as elements may be: the tokeniser refuses a level too many.
    for (const int extra : {240, 248, 249, 250, 251, 252}) {
        SCOPED_TRACE(std::to_string(extra) + " elements around the row");
        // The Data element lies at depth extra + 6, counting Workbook, Worksheet, Table, Row, Cell
        // and itself: 246 for 240 and 256 for 250. The self-closed cell beside it lies one level
        // higher. From 248 on the counts go up by one, so a road that counts depth differently by
        // a single level shows.
        std::string open, close;
        for (int i = 0; i < extra; ++i) open += "<Row>", close += "</Row>";
        const std::string path = writeXml(workbookXml(open + rowsOf({cell("", data("Number", "1")), cell(R"( ss:StyleID="s21")")}, 3) + close));
        // No success is demanded here, since for the deeper documents the equal failure is the
        // point.
        expectSame(readFile(path, true), readFile(path, false));
    }
}

TEST(XmlCellScan, DamagedDocumentsReadAlikeOnBothRoads) {
    const std::string base = workbookXml(rowsOf({cell(R"( ss:StyleID="s21")", data("Number", "#.5")), cell("", data("String", "t#")),
                                                 cell(R"( ss:Formula="=RC[-2]*2")", data("Number", "1")), cell(R"( ss:Index="7")", data("Boolean", "1"))},
                                                60));
    const std::vector<std::string> strays = {"<Cell/>", "</Cell>", "<Cell ", "<Data ss:Type=\"Number\">", "</Data>", "&amp;", "&bogus;",
                                             "\"", "<!--", "-->", "/>", "</Row>", " ss:Index=\"99999999\"", " ss:MergeAcross=\"2\"", "]]>",
                                             "<Comment><Data>n</Data></Comment>"};
    // The fixed seed and the generator's standard sequence make case i the same document on every
    // run, so the number in the trace is enough to find it again.
    std::mt19937 rng(20270101);
    int failed = 0;
    for (int i = 0; i < 400; ++i) {
        std::string xml = base;
        // Edits start at the first row, so the styles and the column ahead of it stay whole.
        // Everything behind is open to damage, the closing tags of the table and workbook
        // included. No edit falls before this offset, so it stays valid through all of them.
        const std::size_t body = xml.find("<Row");
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
            // The remainder keeps the position inside the text. At most three edits of up to 30
            // erased bytes cannot use up the 60 rows, so the divisor is never zero.
            const std::size_t at = body + rng() % (xml.size() - body);
            switch (rng() % 3) {
            // A count that runs past the end is cut off there by std::string.
            case 0: xml.erase(at, 1 + rng() % 30); break;
            // Puts a copy of the next 1 to 100 bytes in front of them, which can double a cell,
            // half a tag or part of an attribute.
            case 1: xml.insert(at, xml.substr(at, 1 + rng() % 100)); break;
            default: xml.insert(at, strays[rng() % strays.size()]); break;
            }
        }
        SCOPED_TRACE("case " + std::to_string(i));
        const std::string path = writeXml(xml);
        const Reading general = readFile(path, false);
        if (general.failure) ++failed;
        // Compares failure, message and model at once and stops at the first case that differs,
        // printing the damaged document.
        ASSERT_EQ(readFile(path, true), general) << xml;
    }
    // the damage is seen as such often enough for the failures to be compared too
    EXPECT_GT(failed, 30);
}

TEST(XmlCellScan, EveryCorpusWorkbookReadsAlikeOnBothRoads) {
    SORONEA_REQUIRE_CORPUS();
    // every file the manifest lists, and the broken ones beside them
    std::istringstream manifest(soronea::test::readText(soronea::test::corpusDir() / "MANIFEST.tsv"));
    std::vector<std::filesystem::path> files;
    for (std::string line; std::getline(manifest, line);)
        if (line.starts_with("xml2003/")) files.push_back(soronea::test::corpusDir() / line.substr(0, line.find('\t')));
    // A manifest that is empty or has changed its layout would leave nothing to compare, and the
    // loop below would pass without reading a file.
    ASSERT_GT(files.size(), std::size_t(10));
    for (const auto& file : soronea::test::corpusFiles("bad"))
        if (file.extension() == ".xml") files.push_back(file);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        // Checked first, because a missing file could fail alike on both roads and be taken for
        // agreement.
        ASSERT_TRUE(std::filesystem::exists(file));
        // Broken files belong to this list, so only equality is asked for and not a successful
        // read.
        expectSame(readFile(file.string(), true), readFile(file.string(), false));
    }
}
