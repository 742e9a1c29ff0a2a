// Cells of the plain shape are read from content.xml's bytes by a scanner of their own,
// every other shape by the tokeniser. Whatever a table holds, the two roads must give
// the same model: the same cells, values, texts, formats, formulas, rows, columns and
// merged areas, and the same failure for a broken document. Each case is read with the
// scanner on and with it off.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "excel/ods/ods_cell_scan.h"
#include "excel/open_error.h"
#include "excel/sheet.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"
#include "tests/support/zip_package.h"

using namespace soronea::excel;

namespace {

// Sets the road for a scope and puts the scanner back on after it.
class Road {
public:
    // The switch lies outside this object and acts on each read made while the object lives.
    explicit Road(bool scan) { ods::setOdsCellScan(scan); }
    // Turns the scanner on whatever the setting was before, so two of these must not be nested:
    // the end of the inner one would change the road of the outer.
    ~Road() { ods::setOdsCellScan(true); }
    // A copy would switch the scanner on again when it died, in the middle of the original's
    // scope.
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;
};

// Gives a formula as one comparable word: a dash where the cell has none, the reason after "bad:"
// where it has a problem, and its A1 text otherwise.
std::string formulaText(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    const auto f = sheet.formulas().at(row, col);
    if (!f) return "-";
    // Asked before the A1 text, so a formula with a problem is compared by its reason.
    if (const auto why = sheet.formulas().problem(*f)) return "bad:" + std::string(*why);
    return sheet.formulas().a1(*f, row, col);
}

// Everything a workbook's sheets hold, a line an item.
std::string describe(const WorkbookData& wb) {
    std::ostringstream out;
    // Seventeen significant digits tell any two different doubles apart, so a number that differs
    // in its last bit makes the descriptions differ.
    out.precision(17);
    for (const auto& sheet : wb.sheets) {
        out << "sheet " << sheet->name << '\n';
        // The line starts with place, kind and format. What follows depends on the kind, since a
        // text, an error code and a number are held in different members.
        for (const Cell& c : sheet->cells()) {
            out << "c " << c.row() << ' ' << c.col() << ' ' << int(c.kind()) << ' ' << c.format() << ' ';
            if (c.kind() == ValueKind::Text) {
                // Prints the text and not the index held in c.string, so the two roads may number
                // their strings differently and still agree.
                out << wb.value(c).text;
                if (const auto* runs = wb.strings.runs(c.string)) out << " runs=" << runs->size();
            } else if (c.kind() == ValueKind::Error) {
                out << c.error;
            } else {
                out << c.number;
            }
            out << " f=" << formulaText(*sheet, c.row(), c.col()) << '\n';
        }
        // Formulas are walked a second time on their own, so one that stands where the sheet keeps
        // no cell is still compared.
        sheet->formulas().forEach([&](std::uint32_t row, std::uint32_t col, std::uint32_t) {
            out << "f " << row << ' ' << col << ' ' << formulaText(*sheet, row, col) << '\n';
        });
        // An absent format prints as 99 and an absent height as -1, which keeps the columns of the
        // line in place.
        for (const auto& r : sheet->rows())
            out << "r " << r.row << ' ' << r.format.value_or(99) << ' ' << r.height.value_or(-1) << '\n';
        for (const auto& k : sheet->cols())
            out << "k " << k.first << '-' << k.last << ' ' << k.format.value_or(99) << ' ' << k.width.value_or(-1) << '\n';
        // Merged areas print in the order the sheet holds them, so the two roads must also find
        // them in the same order.
        for (const auto& m : sheet->merged)
            out << "m " << m.firstRow << ' ' << m.firstCol << ' ' << m.lastRow << ' ' << m.lastCol << '\n';
    }
    return out.str();
}

// What one read gave. On success failure is empty and model holds the description; after an
// OpenError failure and message are set and model stays empty, as the exception comes before the
// assignment. The defaulted comparison covers all three members.
struct Reading {
    std::optional<OpenFailure> failure;
    std::string message;
    std::string model;
    bool operator==(const Reading&) const = default;
};

// The first line in which two models differ, both ways.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    while (true) {
        // Both streams are read before either result is looked at, so they stay in step line by
        // line.
        const bool ga = bool(std::getline(ia, la)), gb = bool(std::getline(ib, lb));
        // Both ran out together without a difference: the models are equal and there is nothing to
        // report.
        if (!ga && !gb) return "";
        // Reached at the first differing line, or when one model is shorter. The one that ran out
        // prints as (end).
        if (!ga || !gb || la != lb) return "scanned: " + (ga ? la : "(end)") + " / general: " + (gb ? lb : "(end)");
    }
}

// GoogleTest finds this overload through the type's namespace and uses it in failure messages. It
// gives the model's size in place of its text, which can run to megabytes.
void PrintTo(const Reading& r, std::ostream* out) {
    *out << (r.failure ? "failure " + std::to_string(int(*r.failure)) + ": " + r.message : std::string("read")) << " ("
         << r.model.size() << " bytes of model)";
}

// The models are compared as a plain truth value with the first differing line as the message, so
// a mismatch in a long table does not print both descriptions whole.
void expectSame(const Reading& scanned, const Reading& general) {
    EXPECT_EQ(scanned.failure, general.failure);
    EXPECT_EQ(scanned.message, general.message);
    EXPECT_TRUE(scanned.model == general.model) << firstDifference(scanned.model, general.model);
}

Reading readFile(const std::string& path, bool scan) {
    // Lives until the function returns, so the scanner is on again for whatever is read next, also
    // when the read throws.
    const Road road(scan);
    Reading r;
    // An OpenError is a result to compare. An exception of another type is not caught here and
    // fails the test.
    try {
        r.model = describe(*readWorkbook(path));
    } catch (const OpenError& e) {
        r.failure = e.failure();
        r.message = e.what();
    }
    return r;
}

// Starts with a space, so it can be put straight after an element's name. The of prefix is
// declared for the formulas, which are written as of:=...
const char* kNs =
    R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
    R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
    R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
    R"( xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0")"
    R"( xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0")"
    R"( xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2")";

// Cell styles of their own fonts and a date format, for the cases to name.
const char* kStyles =
    R"(<number:date-style style:name="N1"><number:year/></number:date-style>)"
    R"(<style:style style:name="ce1" style:family="table-cell"><style:text-properties fo:font-weight="bold"/></style:style>)"
    R"(<style:style style:name="ce2" style:family="table-cell" style:data-style-name="N1"/>)"
    R"(<style:style style:name="T1" style:family="text"><style:text-properties fo:font-size="20pt"/></style:style>)"
    R"(<style:style style:name="co1" style:family="table-column"><style:table-column-properties style:column-width="2cm"/></style:style>)";

// Puts the rows into one table named T. Its columns are declared as 3 with the bold default style
// ce1 and 1021 with a width, 1024 together, so unstyled cells in the first three columns fall
// under a column default.
std::string contentXml(const std::string& rows) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content)") + kNs +
           R"( office:version="1.2"><office:automatic-styles>)" + kStyles +
           "</office:automatic-styles><office:body><office:spreadsheet><table:table table:name=\"T\">"
           R"(<table:table-column table:number-columns-repeated="3" table:default-cell-style-name="ce1"/>)"
           R"(<table:table-column table:style-name="co1" table:number-columns-repeated="1021"/>)" +
           rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
}

const char* kManifest =
    R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
    R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>)"
    R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>)";

// Writes the content as a package with the mimetype entry first and returns its path.
std::string writeOds(const std::string& content) {
    // Gives each fixture its own file name. The flat writer has a counter of its own, and the
    // extension keeps scan1.ods and scan1.fods apart.
    static int counter = 0;
    const auto path = soronea::test::scratchDir() / ("scan" + std::to_string(++counter) + ".ods");
    soronea::test::ZipParts entries;
    entries.emplace_back("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    entries.emplace_back("content.xml", content);
    entries.emplace_back("META-INF/manifest.xml", kManifest);
    return soronea::test::writeZipFile(path.string(), entries);
}

// The flat form of the same document, read from memory whole rather than inflated.
std::string writeFods(const std::string& content) {
    static int counter = 0;
    const auto path = soronea::test::scratchDir() / ("scan" + std::to_string(++counter) + ".fods");
    std::string flat = content;
    const std::string root = "office:document-content";
    // Renames the root in its start tag and its end tag. The step of 15 is the length of
    // office:document, so the search goes on behind the text just put in.
    for (std::size_t at = flat.find(root); at != std::string::npos; at = flat.find(root, at)) flat.replace(at, root.size(), "office:document"), at += 15;
    // The version attribute with its quotes is 20 characters long, so the mimetype lands right
    // behind it. The content must hold that attribute as contentXml writes it, or there is no
    // place to insert at.
    flat.insert(flat.find("office:version=\"1.2\"") + 20, " office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"");
    // Binary mode keeps line ends as the case wrote them. The temporary stream closes at the end
    // of this statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << flat;
    return path.string();
}

// Rows of the cells given, each cell text with "#" standing for the row number.
std::string rowsOf(const std::vector<std::string>& cells, int count, const std::string& rowAttrs = "") {
    std::string s;
    for (int r = 1; r <= count; ++r) {
        const std::string n = std::to_string(r);
        s += "<table:table-row" + rowAttrs + ">";
        // Taken by value, so the pattern keeps its "#" for the next row.
        for (std::string c : cells) {
            // The search goes on behind the digits put in. In row 12 the text "row #" becomes "row
            // 12".
            for (std::size_t at = c.find('#'); at != std::string::npos; at = c.find('#', at + n.size())) c.replace(at, 1, n);
            s += c;
        }
        s += "</table:table-row>";
    }
    return s;
}

// For well-formed documents: the same content is compared as a package and as a flat file, and the
// tokeniser must read both without a failure. Documents that may be refused go to expectSame
// directly.
void expectSameBothRoads(const std::string& content) {
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "package");
        const std::string path = flat ? writeFods(content) : writeOds(content);
        // The tokeniser's reading is the reference the scanner's is held against.
        const Reading general = readFile(path, false);
        EXPECT_FALSE(general.failure) << general.message;
        expectSame(readFile(path, true), general);
    }
}

// The attributes have to bring their own leading space. Without inner markup the element closes
// itself, so an empty call gives <table:table-cell/>.
std::string cell(const std::string& attrs, const std::string& inner = "") {
    return "<table:table-cell" + attrs + (inner.empty() ? "/>" : ">" + inner + "</table:table-cell>");
}

}  // namespace

// Sorts the cell shapes into groups, from the plain ones to those with repeated attributes, odd
// spacing, comments or single quotes. No result is written down here: whatever the tokeniser makes
// of a shape is what the scanner must give.
TEST(OdsCellScan, EveryShapeOfCellReadsAsTheTokeniserReadsIt) {
    struct Case {
        const char* what;
        std::vector<std::string> cells;
        std::string rowAttrs = "";
    };
    // Formulas use a raw string with ~ in its delimiter, because text such as NA()" holds the two
    // characters that would end a raw string without one.
    const std::vector<Case> cases = {
        {"numbers and texts as LibreOffice writes them",
         {cell(R"( table:style-name="ce1" office:value-type="float" office:value="1.5" calcext:value-type="float")", "<text:p>1.5</text:p>"),
          cell(R"( office:value-type="string" calcext:value-type="string")", "<text:p>row #</text:p>"),
          cell(R"( table:style-name="ce2" office:value-type="float" office:value="45000" calcext:value-type="float")", "<text:p>2023</text:p>"),
          cell(R"( table:number-columns-repeated="1020")")}},
        {"values of every type",
         {cell(R"( office:value-type="percentage" office:value="0.25")", "<text:p>25%</text:p>"),
          cell(R"( office:value-type="currency" office:currency="EUR" office:value="-2.5")", "<text:p>-2.50 €</text:p>"),
          cell(R"( office:value-type="date" office:date-value="2024-02-29T12:00:00")", "<text:p>x</text:p>"),
          cell(R"( office:value-type="time" office:time-value="PT12H30M00S")"), cell(R"( office:value-type="boolean" office:boolean-value="true")"),
          cell(R"( office:value-type="boolean" office:boolean-value="1.5")"), cell(R"( office:value-type="float" office:value="x")", "<text:p>shown</text:p>"),
          cell(R"( office:value-type="string" office:string-value="attr")", "<text:p>shown</text:p>"),
          cell(R"( office:value-type="void")", "<text:p>v</text:p>"), cell(R"( office:value-type="date" office:date-value="bad")"),
          cell(R"( table:style-name="ce1")"), cell(R"( table:style-name="nosuch" table:number-columns-repeated="3")"), cell("", "<text:p>no type</text:p>"),
          cell(R"( table:style-name="ce1" table:number-columns-repeated="1000")")}},
        {"formulas and errors",
         {cell(R"~( table:formula="of:=[.A#]+1" office:value-type="float" office:value="2" calcext:value-type="float")~", "<text:p>2</text:p>"),
          cell(R"~( table:formula="of:=1/0" office:value-type="float" office:value="0" calcext:value-type="error")~", "<text:p>#DIV/0!</text:p>"),
          cell(R"~( table:formula="of:=NA()" office:value-type="float" office:value="0")~", "<text:p>#N/A</text:p>"),
          cell(R"~( table:formula="of:=[.A1]" office:value-type="float" office:value="0")~", "<text:p>7</text:p>"),
          cell(R"~( office:value-type="string" calcext:value-type="error" office:string-value="#REF!")~", "<text:p>Err:502</text:p>"),
          cell(R"~( table:formula="of:=IF([.A1]&gt;0;&quot;a&quot;;&quot;b&quot;)" office:value-type="string")~", "<text:p>a</text:p>"),
          cell(R"~( table:formula="of:=SUM([.A1:.B2])")~"),
          cell(R"~( table:formula="of:=[.A1:.A2]*2" table:number-matrix-columns-spanned="1" table:number-matrix-rows-spanned="2" office:value-type="float" office:value="1")~"),
          cell(R"~( table:formula="of:=1" table:formula="of:=2" office:value-type="float" office:value="1")~")}},
        {"texts the cell's text reading changes or keeps",
         {cell(R"( office:value-type="string")", "<text:p> lead</text:p>"), cell(R"( office:value-type="string")", "<text:p>trail </text:p>"),
          cell(R"( office:value-type="string")", "<text:p>in  ner</text:p>"), cell(R"( office:value-type="string")", "<text:p>a\tb\nc</text:p>"),
          cell(R"( office:value-type="string")", "<text:p>a &amp; b</text:p>"), cell(R"( office:value-type="string")", "<text:p></text:p>"),
          cell(R"( office:value-type="string")", "<text:p/>"), cell(R"( office:value-type="string")", "<text:p>one</text:p><text:p>two</text:p>"),
          cell(R"( office:value-type="string")", R"(<text:p>a<text:span text:style-name="T1">big</text:span></text:p>)"),
          cell(R"( office:value-type="string")", R"(<text:p>a<text:s text:c="3"/>b</text:p>)"),
          cell(R"( office:value-type="string")", "<office:annotation><text:p>note</text:p></office:annotation><text:p>annotated</text:p>"),
          cell(R"( office:value-type="string")", "<text:p>日本語のテキスト</text:p>"), cell(R"( office:value-type="string")", "<text:h>heading</text:h>")}},
        {"merged areas, covered cells and row defaults",
         {cell(R"( table:number-columns-spanned="2" table:number-rows-spanned="1" office:value-type="float" office:value="1")", "<text:p>1</text:p>"),
          "<table:covered-table-cell/>", cell(R"( office:value-type="float" office:value="3")", "<text:p>3</text:p>"),
          cell(R"( table:number-columns-repeated="1021")")},
         R"( table:default-cell-style-name="ce2")"},
        {"markup between and inside cells",
         {"\n  ", cell(R"( office:value-type="float" office:value="1")", "<text:p>1</text:p>"), "\t",
          cell(R"( office:value-type="float" office:value="2")", "<!-- c --><text:p>2</text:p>"),
          cell(R"(  office:value-type="float" office:value="3")"), cell("\n office:value-type=\"float\" office:value=\"4\""),
          cell(R"( office:value-type='float' office:value='5')"), cell(R"( office:value-type="float" office:value="6" )"),
          "<table:table-cell office:value-type=\"float\" office:value=\"7\"></table:table-cell >",
          cell(R"( office:value-type="float" office:value="8")", "<text:p>8</text:p> "), "<?pi x?>",
          cell(R"( office:value-type="float" office:value="9" table:content-validation-name="v1")"),
          cell(R"( office:value-type="float" office:value="10" xml:id="x")"), cell(R"( table:style-name="ce1" table:style-name="ce2")")}},
        {"repeated rows of repeated cells",
         {cell(R"( office:value-type="float" office:value="1" table:number-columns-repeated="4")", "<text:p>1</text:p>"),
          cell(R"( table:style-name="ce1" table:number-columns-repeated="1020")")},
         R"( table:number-rows-repeated="3")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Thirty rows of the same cells, so each shape is met again after all the others in its
        // group.
        expectSameBothRoads(contentXml(rowsOf(c.cells, 30, c.rowAttrs)));
    }
}

TEST(OdsCellScan, WritersPrefixesAndEmptyRowsReadAlike) {
    // A writer's own prefixes: names as written are not the ones compared, so the
    // tokeniser reads every cell.
    std::string own = contentXml(rowsOf({cell(R"( office:value-type="float" office:value="1")", "<text:p>1</text:p>")}, 20));
    // Each pattern includes the character before or after the prefix, so element names, attribute
    // names and the declaration change while the namespace address, which also contains "table:",
    // stays whole. The step past the new text keeps the search moving forward.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"<table:", "<t:"}, {"</table:", "</t:"}, {" table:", " t:"},
                                   {"xmlns:table=", "xmlns:t="}})
        for (std::size_t at = own.find(from); at != std::string::npos; at = own.find(from, at)) own.replace(at, from.size(), to), at += to.size();
    expectSameBothRoads(own);
    // Rows without cells, both self-closed and as an empty pair, stand before and after rows that
    // hold values, so a miscounted empty row would shift the values.
    expectSameBothRoads(contentXml("<table:table-row/>" + rowsOf({cell(R"( office:value-type="float" office:value="1")")}, 3) +
                                   "<table:table-row/><table:table-row></table:table-row>"));
    // Rows deep in groups, their cells and paragraphs about as deep as elements may be.
    for (const int groups : {249, 250, 251, 252}) {
        SCOPED_TRACE(std::to_string(groups) + " groups");
        std::string open, close;
        // Root, body, spreadsheet and table are four levels, and row, cell and paragraph add
        // three. With 249 groups the paragraph is at level 256; 250, 251 and 252 groups push the
        // paragraph, the cell and the row in turn to level 257.
        for (int i = 0; i < groups; ++i) open += "<table:table-row-group>", close += "</table:table-row-group>";
        // The second cell has no paragraph, so it ends one level higher than the first.
        const std::string path = writeOds(contentXml(open + rowsOf({cell(R"( office:value-type="float" office:value="1")", "<text:p>1</text:p>"),
                                                                  cell(R"( office:value-type="float" office:value="2")")},
                                                                 3) +
                                                     close));
        // Compared without asking for success, because a document nested this deep may be refused.
        // Then the failure and its message must be the same.
        expectSame(readFile(path, true), readFile(path, false));
    }
}

TEST(OdsCellScan, TablesLongerThanTheInflatedWindowReadAlike) {
    // content.xml is parsed as it inflates: again and again a cell runs past the bytes
    // inflated so far, and the tokeniser reads it once more come in.
    const std::string content = contentXml(rowsOf(
        {cell(R"( table:style-name="ce1" office:value-type="float" office:value="#.25" calcext:value-type="float")", "<text:p>#.25</text:p>"),
         cell(R"( office:value-type="string" calcext:value-type="string")", "<text:p>text of row #</text:p>"),
         cell(R"( office:value-type="string")", "<text:p>a<text:s/>b #</text:p>"),
         cell(R"( table:number-columns-repeated="1021")")},
        25000));
    // Guards the test's own premise: above 8 MiB the content cannot arrive in one small piece. If
    // the rows were made shorter, this stops the test before it compares something too small to
    // matter.
    ASSERT_GT(content.size(), std::size_t(8) << 20);
    const std::string path = writeOds(content);
    // The package form alone is read here, since the flat form is not inflated piece by piece.
    expectSame(readFile(path, true), readFile(path, false));
}

// Damages a good document at random and compares what the two roads make of it. Some of the
// results still read and others are refused; both outcomes must match.
TEST(OdsCellScan, DamagedDocumentsReadAlikeOnBothRoads) {
    const std::string base = contentXml(rowsOf(
        {cell(R"( table:style-name="ce1" office:value-type="float" office:value="#.5" calcext:value-type="float")", "<text:p>#.5</text:p>"),
         cell(R"( office:value-type="string" calcext:value-type="string")", "<text:p>t#</text:p>"),
         cell(R"( table:formula="of:=[.A#]*2" office:value-type="float" office:value="1")", "<text:p>1</text:p>"),
         cell(R"( table:number-columns-repeated="1021")")},
        60));
    // Pieces that mean something to a parser, such as lone tags, half a tag, a quote, comment
    // marks, an unknown reference and a huge repeat count. Inserted anywhere, they change the
    // structure more often than random letters would.
    const std::vector<std::string> strays = {"<table:table-cell/>", "</table:table-cell>", "<table:table-cell ", "<text:p>", "</text:p>",
                                             "&amp;", "&bogus;", "\"", "<!--", "-->", "/>", "</table:table-row>", " table:number-columns-repeated=\"99999\""};
    // The seed is fixed and the numbers are taken by remainder, not through a library
    // distribution, so a given case number is the same document on each platform.
    std::mt19937 rng(20270101);
    int failed = 0;
    for (int i = 0; i < 300; ++i) {
        std::string xml = base;
        // Damage starts at the first row, which leaves the root, the namespaces and the styles in
        // front of it whole.
        const std::size_t body = xml.find("<table:table-row");
        // Between one and three injuries are made, each on the result of the one before.
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
            // The size is taken afresh for each injury, so the position always lies inside the
            // text and erase, substr and insert accept it.
            const std::size_t at = body + rng() % (xml.size() - body);
            switch (rng() % 3) {
            // Three kinds of injury: cut out up to 30 bytes, double a stretch of up to 100 bytes,
            // or insert one of the stray pieces. Lengths that run past the end are cut short by
            // the string functions.
            case 0: xml.erase(at, 1 + rng() % 30); break;
            case 1: xml.insert(at, xml.substr(at, 1 + rng() % 100)); break;
            default: xml.insert(at, strays[rng() % strays.size()]); break;
            }
        }
        SCOPED_TRACE("case " + std::to_string(i));
        const std::string path = writeOds(xml);
        const Reading general = readFile(path, false);
        // Counted so that the check after the loop can tell whether enough cases were refused.
        if (general.failure) ++failed;
        // Stops at the first case that differs and prints its whole document, as the damaged text
        // is needed to follow what happened.
        ASSERT_EQ(readFile(path, true), general) << xml;
    }
    // the damage is seen as such often enough for the failures to be compared too
    EXPECT_GT(failed, 30);
}

TEST(OdsCellScan, EveryCorpusWorkbookReadsAlikeOnBothRoads) {
    SORONEA_REQUIRE_CORPUS();
    int compared = 0;
    for (const auto& file : soronea::test::corpusFiles("ods")) {
        const std::string ext = file.extension().string();
        // Files with another extension in the folder are passed over and not counted.
        if (ext != ".ods" && ext != ".fods") continue;
        SCOPED_TRACE(file.filename().string());
        const Reading general = readFile(file.string(), false);
        const Reading scanned = readFile(file.string(), true);
        // A corpus file that cannot be opened is no error here, provided both roads refuse it with
        // the same failure and message.
        expectSame(scanned, general);
        ++compared;
    }
    // Without this a corpus folder with next to no documents would let the loop pass having
    // compared almost nothing.
    EXPECT_GT(compared, 10);
}
