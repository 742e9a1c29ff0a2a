/*
 * Checks what the OpenDocument reader makes of spreadsheets that the tests write themselves. Small
 * builders put together the XML of cells, tables and styles, pack it as a package or write it
 * flat, and return a path. Most tests then open that path with readWorkbook and ask the workbook
 * for values, fonts, fills and sizes by 1-based row and column. Refused documents go through
 * failureOf, which gives the reason, and readSheetNames is checked as a second, lighter way into
 * the same files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "excel/display_text.h"
#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"
#include "tests/support/open_failure.h"
#include "tests/support/zip_package.h"

using namespace soronea::excel;

namespace {

using soronea::test::failureOf;

// Each declaration starts with a space, so the whole can follow an element's name directly. A test
// that uses other prefixes writes its own declarations.
const char* kNs =
    R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
    R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
    R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
    R"( xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
    R"( xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0")"
    R"( xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0")"
    R"( xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2")";

// The first argument goes into the spreadsheet element as it is, so it may hold settings in front
// of the tables. Font faces are the last argument but come before the styles in the document.
std::string contentXml(const std::string& tables, const std::string& automaticStyles = "",
                       const std::string& fontFaces = "") {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content)") + kNs +
           R"( office:version="1.2"><office:font-face-decls>)" + fontFaces +
           "</office:font-face-decls><office:automatic-styles>" + automaticStyles +
           "</office:automatic-styles><office:body><office:spreadsheet>" + tables +
           "</office:spreadsheet></office:body></office:document-content>";
}

// The counterpart for styles.xml, where the named styles live that the automatic styles of
// content.xml take as parents.
std::string stylesXml(const std::string& styles, const std::string& fontFaces = "") {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document-styles)") + kNs +
           "><office:font-face-decls>" + fontFaces + "</office:font-face-decls><office:styles>" + styles +
           "</office:styles></office:document-styles>";
}

// The name is not escaped here, so a caller writes &amp; for an ampersand. Extra attributes must
// start with a space.
std::string table(const std::string& name, const std::string& body, const std::string& attrs = "") {
    return R"(<table:table table:name=")" + name + "\"" + attrs + ">" + body + "</table:table>";
}

const char* kManifest =
    R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
    R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>)"
    R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>)";

// Writes a package as an office suite does: a stored "mimetype" entry first.
std::string writePackage(const std::map<std::string, std::string>& parts, bool withMimetype = true) {
    // Gives each package its own name, so one test can hold the paths of several fixtures at the
    // same time.
    static int counter = 0;
    const auto path = soronea::test::scratchDir() / ("fixture" + std::to_string(++counter) + ".ods");
    soronea::test::ZipParts entries;
    // The map hands its parts over in name order, which would put META-INF and content.xml ahead
    // of mimetype. That entry is therefore added separately, before the loop.
    if (withMimetype) entries.emplace_back("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    for (const auto& [name, text] : parts) entries.emplace_back(name, text);
    return soronea::test::writeZipFile(path.string(), entries);
}

std::string writeOds(const std::string& content, const std::string& styles = "") {
    std::map<std::string, std::string> parts{{"content.xml", content}, {"META-INF/manifest.xml", kManifest}};
    // Without styles the part is left out altogether and not written empty, so most tests also
    // show that a package needs no styles.xml.
    if (!styles.empty()) parts["styles.xml"] = styles;
    return writePackage(parts);
}

// The caller picks the name, so a second call with the same name overwrites the first file. Binary
// mode keeps the bytes as given.
std::string writeFile(const std::string& name, const std::string& text) {
    const auto path = soronea::test::scratchDir() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Adds the space before the attributes itself, so callers pass them without one. With no inner
// markup the element closes itself.
std::string cellXml(const std::string& attrs, const std::string& inner = "") {
    return "<table:table-cell " + attrs + (inner.empty() ? "/>" : ">" + inner + "</table:table-cell>");
}

}  // namespace

// ---- values ----

TEST(OdsValues, EveryValueTypeReadsAsTheModelsKind) {
    // The kind decides which of number, text and error is compared; the others may stay at their
    // defaults.
    struct Case {
        const char* what;
        std::string cell;
        ValueKind kind;
        double number = 0;
        std::string text = "";
        std::int32_t error = 0;
    };
    // Dates are expected as Excel serial numbers: 1900-01-01 is 1, but 1900-03-01 is 61 and not
    // 60, because Excel counts a 29 February 1900 that never was. A time is a share of a day:
    // 10:10:10 is 36610 seconds, so 36610 / 86400, and 36 hours are 1.5.
    const std::vector<Case> cases = {
        {"float", cellXml(R"(office:value-type="float" office:value="3.25")", "<text:p>3,25</text:p>"),
         ValueKind::Number, 3.25},
        {"percentage", cellXml(R"(office:value-type="percentage" office:value="0.25")", "<text:p>25%</text:p>"),
         ValueKind::Number, 0.25},
        {"currency",
         cellXml(R"(office:value-type="currency" office:currency="EUR" office:value="-12.5")", "<text:p>-12,50 €</text:p>"),
         ValueKind::Number, -12.5},
        {"date", cellXml(R"(office:value-type="date" office:date-value="2024-03-01")"), ValueKind::Date, 45352},
        {"date in January 1900", cellXml(R"(office:value-type="date" office:date-value="1900-01-01")"),
         ValueKind::Date, 1},
        {"date on 1900-03-01", cellXml(R"(office:value-type="date" office:date-value="1900-03-01")"),
         ValueKind::Date, 61},
        {"date and time", cellXml(R"(office:value-type="date" office:date-value="2021-01-01T10:10:10")"),
         ValueKind::Date, 44197 + 36610.0 / 86400},
        {"time", cellXml(R"(office:value-type="time" office:time-value="PT10H10M10S")"), ValueKind::Date,
         36610.0 / 86400},
        {"time over a day", cellXml(R"(office:value-type="time" office:time-value="PT36H00M00S")"),
         ValueKind::Date, 1.5},
        {"boolean true", cellXml(R"(office:value-type="boolean" office:boolean-value="true")", "<text:p>TRUE</text:p>"),
         ValueKind::Boolean, 1},
        {"boolean false", cellXml(R"(office:value-type="boolean" office:boolean-value="false")"), ValueKind::Boolean,
         0},
        {"string from paragraphs",
         cellXml(R"(office:value-type="string")", "<text:p>first</text:p><text:p>second</text:p>"), ValueKind::Text,
         0, "first\nsecond"},
        {"string with spaces, tab and break",
         cellXml(R"(office:value-type="string")",
                 R"(<text:p>a<text:s text:c="3"/>b<text:tab/>c<text:line-break/>d<text:s/></text:p>)"),
         ValueKind::Text, 0, "a   b\tc\nd "},
        {"collapsed white space", cellXml(R"(office:value-type="string")", "<text:p>\n  one \n\t two  </text:p>"),
         ValueKind::Text, 0, "one two"},
        {"spans and links", cellXml(R"(office:value-type="string")",
                                    R"(<text:p>x<text:span text:style-name="T9">y</text:span><text:a>z</text:a></text:p>)"),
         ValueKind::Text, 0, "xyz"},
        {"annotation left out",
         cellXml(R"(office:value-type="string")",
                 "<office:annotation><text:p>a comment</text:p></office:annotation><text:p>shown</text:p>"),
         ValueKind::Text, 0, "shown"},
        {"string-value wins", cellXml(R"(office:value-type="string" office:string-value="attr")", "<text:p>para</text:p>"),
         ValueKind::Text, 0, "attr"},
        {"no value type, text", cellXml("", "<text:p>old writer</text:p>"), ValueKind::Text, 0, "old writer"},
        {"formula with cached number",
         cellXml(R"(table:formula="of:=1+2" office:value-type="float" office:value="3")", "<text:p>3</text:p>"),
         ValueKind::Number, 3},
        {"formula error (calcext)",
         cellXml(R"(table:formula="of:=1/0" office:value-type="string" office:string-value="" calcext:value-type="error")",
                 "<text:p>#DIV/0!</text:p>"),
         ValueKind::Error, 0, "", kErrDiv0},
        {"formula error as text over a dummy number",
         cellXml(R"~(table:formula="of:=NA()" office:value-type="float" office:value="0")~", "<text:p>#N/A</text:p>"),
         ValueKind::Error, 0, "", kErrNA},
        {"formula error in string-value",
         cellXml(R"(table:formula="of:=[.Z1]" office:value-type="string" office:string-value="#REF!")"),
         ValueKind::Error, 0, "", kErrRef},
        {"error text without formula stays text",
         cellXml(R"(office:value-type="string" office:string-value="#DIV/0!")", "<text:p>#DIV/0!</text:p>"),
         ValueKind::Text, 0, "#DIV/0!"},
        {"formula without cached value", cellXml(R"(table:formula="of:=A1")"), ValueKind::Empty},
    };
    // Each case gets a row of its own in the first column, so case i is read back from row i + 1.
    std::string rows;
    for (const Case& c : cases) rows += "<table:table-row>" + c.cell + "</table:table-row>";
    // All cases share one workbook. A case that took up no row, or two, would show as wrong values
    // in the cases after it.
    const auto wb = readWorkbook(writeOds(contentXml(table("Values", rows))));
    ASSERT_EQ(wb->sheets.size(), 1u);
    const Sheet& s = *wb->sheets[0];
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const Value v = wb->value(s, static_cast<std::uint32_t>(i + 1), 1);
        EXPECT_EQ(v.kind, c.kind);
        if (c.kind == ValueKind::Number || c.kind == ValueKind::Date || c.kind == ValueKind::Boolean) {
            // Times are fractions with no exact binary form, so they are compared within a
            // billionth of a day, which is less than a tenth of a millisecond.
            EXPECT_NEAR(v.number, c.number, 1e-9);
        }
        if (c.kind == ValueKind::Text) {
            // Compared for text alone: the shown paragraph of a number, such as 3,25 for 3.25, is
            // not expected to turn up in the value.
            EXPECT_EQ(v.text, c.text);
        }
        if (c.kind == ValueKind::Error) {
            EXPECT_EQ(v.errorCode, c.error);
        }
    }
}

TEST(OdsValues, NullDate1904MarksTheWorkbookButDatesStayCalendarDates) {
    // The null date is a setting beside the tables, so it is put in front of the table and not
    // inside it.
    const std::string body =
        R"(<table:calculation-settings><table:null-date table:date-value="1904-01-01"/></table:calculation-settings>)" +
        table("S", "<table:table-row>" + cellXml(R"(office:value-type="date" office:date-value="2024-03-01")") +
                       "</table:table-row>");
    const auto wb = readWorkbook(writeOds(contentXml(body)));
    EXPECT_TRUE(wb->date1904);
    // The serial still counts from 1900. Counted from 1904 the same day would be 1462 less, 43890.
    EXPECT_EQ(wb->value(*wb->sheets[0], 1, 1).number, 45352);
}

// ---- repeats and covered cells ----

TEST(OdsRepeats, RepeatedValuesAreCopiedAndRepeatedEmptinessCostsNothing) {
    // The repeats fill the grid exactly: 2 empty, 3 valued and 16379 empty cells make 16384
    // columns, and 2 + 1048574 rows make 1048576.
    const std::string body =
        R"(<table:table-column table:number-columns-repeated="16384"/>)"
        R"(<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="2"/>)" +
        cellXml(R"(office:value-type="float" office:value="7" table:number-columns-repeated="3")") +
        R"(<table:table-cell table:number-columns-repeated="16379"/></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="1048574"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>)";
    const auto wb = readWorkbook(writeOds(contentXml(table("R", body))));
    const Sheet& s = *wb->sheets[0];
    // Three copies in each of two rows. The empty repeats leave neither cells nor a trace in the
    // extent, which covers rows 1-2 and columns 3-5.
    EXPECT_EQ(s.cells().size(), 6u);
    EXPECT_EQ(s.extent().firstRow, 1u);
    EXPECT_EQ(s.extent().lastRow, 2u);
    EXPECT_EQ(s.extent().firstCol, 3u);
    EXPECT_EQ(s.extent().lastCol, 5u);
    EXPECT_EQ(wb->value(s, 2, 5).number, 7);
}

TEST(OdsRepeats, HugeCountsOfEmptyRowsAndColumnsOpen) {
    // The counts go far past the grid, but they repeat emptiness, which is accepted. The next test
    // shows the same count refused on a cell with a value.
    const std::string body =
        R"(<table:table-column table:number-columns-repeated="999999999"/>)"
        R"(<table:table-row><table:table-cell office:value-type="string"><text:p>top</text:p></table:table-cell>)"
        R"(<table:table-cell table:number-columns-repeated="999999999"/></table:table-row>)"
        R"(<table:table-row table:number-rows-repeated="999999999"><table:table-cell table:number-columns-repeated="999999999"/></table:table-row>)";
    const auto wb = readWorkbook(writeOds(contentXml(table("R", body))));
    EXPECT_EQ(wb->sheets[0]->cells().size(), 1u);
}

TEST(OdsRepeats, ValuesBeyondTheGridOrTooManyCopiesAreRefused) {
    // The failure differs by cause: a value that falls outside the grid makes the document
    // Corrupt, while copies that all fit but are too many make it TooLarge.
    struct Case {
        const char* what;
        std::string body;
        OpenFailure failure;
    };
    const std::string value = R"(office:value-type="float" office:value="1")";
    // In the last case each place is valid, but 1048576 rows of 16384 cells would be more than 17
    // billion values, so the reader has to refuse by count.
    const std::vector<Case> cases = {
        {"columns repeated past XFD",
         "<table:table-row>" + cellXml(value + R"( table:number-columns-repeated="999999999")") + "</table:table-row>",
         OpenFailure::Corrupt},
        {"a value after 1,048,576 rows",
         R"(<table:table-row table:number-rows-repeated="1048576"><table:table-cell/></table:table-row>)"
         "<table:table-row>" + cellXml(value) + "</table:table-row>",
         OpenFailure::Corrupt},
        {"a value in column 16,385",
         R"(<table:table-row><table:table-cell table:number-columns-repeated="16384"/>)" + cellXml(value) +
             "</table:table-row>",
         OpenFailure::Corrupt},
        {"the whole grid filled by repeats",
         R"(<table:table-row table:number-rows-repeated="1048576">)" +
             cellXml(value + R"( table:number-columns-repeated="16384")") + "</table:table-row>",
         OpenFailure::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tables differ in a few repeat counts, so the files are tiny whatever the number of
        // cells they describe.
        EXPECT_EQ(failureOf(writeOds(contentXml(table("R", c.body)))), c.failure);
    }
}

TEST(OdsRepeats, CoveredCellsTakeTheirColumnsAndKeepWhatTheyHold) {
    // In rows 1 and 2 the covered cells are empty and must still use up their columns, which puts
    // 3 and 4 into column 3. The covered cell in row 3 holds a value of its own.
    const std::string body =
        "<table:table-row>" +
        cellXml(R"(table:number-columns-spanned="2" table:number-rows-spanned="2" office:value-type="string")",
                "<text:p>merged</text:p>") +
        R"(<table:covered-table-cell/>)" + cellXml(R"(office:value-type="float" office:value="3")") +
        "</table:table-row><table:table-row>"
        R"(<table:covered-table-cell table:number-columns-repeated="2"/>)" +
        cellXml(R"(office:value-type="float" office:value="4")") +
        R"(</table:table-row><table:table-row><table:covered-table-cell office:value-type="float" office:value="5"/></table:table-row>)";
    const auto wb = readWorkbook(writeOds(contentXml(table("M", body))));
    const Sheet& s = *wb->sheets[0];
    EXPECT_EQ(wb->value(s, 1, 1).text, "merged");
    // The merged text belongs to the area's first cell and is not copied to the places it covers.
    EXPECT_EQ(wb->value(s, 1, 2).kind, ValueKind::Empty);
    EXPECT_EQ(wb->value(s, 1, 3).number, 3);
    EXPECT_EQ(wb->value(s, 2, 3).number, 4);
    // A covered cell is no reason to drop a value: the 5 stays readable at its place.
    EXPECT_EQ(wb->value(s, 3, 1).number, 5);
}

TEST(OdsRepeats, RowAndColumnGroupsAreWalked) {
    // One row sits under header rows, one two groups deep and one directly in the table behind a
    // page break. Row numbers run on through all of them, so the values 1, 2 and 3 land in rows 1,
    // 2 and 3.
    const std::string body =
        R"(<table:table-column-group><table:table-header-columns><table:table-column/></table:table-header-columns></table:table-column-group>)"
        R"(<table:table-header-rows><table:table-row>)" + cellXml(R"(office:value-type="float" office:value="1")") +
        R"(</table:table-row></table:table-header-rows><table:table-row-group><table:table-row-group><table:table-row>)" +
        cellXml(R"(office:value-type="float" office:value="2")") +
        R"(</table:table-row></table:table-row-group></table:table-row-group><text:soft-page-break/><table:table-row>)" +
        cellXml(R"(office:value-type="float" office:value="3")") + "</table:table-row>";
    const auto wb = readWorkbook(writeOds(contentXml(table("G", body))));
    const Sheet& s = *wb->sheets[0];
    EXPECT_EQ(wb->value(s, 1, 1).number, 1);
    EXPECT_EQ(wb->value(s, 2, 1).number, 2);
    EXPECT_EQ(wb->value(s, 3, 1).number, 3);
}

// ---- styles ----

namespace {

// The family name is quoted inside the attribute, as names with spaces are. The tests expect it
// without the quotes.
const char* kFaces = R"(<style:font-face style:name="Face1" svg:font-family="&apos;Noto Serif&apos;"/>)";

// One workbook for three tests: the first sheet holds fonts, fills and rich text, and the second
// is empty and hidden by its table style. A change to a row here has to be followed in the
// expected tables of the tests below.
std::string styledWorkbook() {
    // The parents form a chain: Heading2 takes from Heading, Heading from Default, and the font
    // name comes from the default style below them. Orphan names no parent. Heading2 gives its
    // size as 75%, which means 12 points, three quarters of Heading's 16.
    const std::string named =
        R"(<style:default-style style:family="table-cell"><style:text-properties style:font-name="Face1"/></style:default-style>)"
        R"(<style:style style:name="Default" style:family="table-cell"><style:text-properties fo:font-size="9pt"/></style:style>)"
        R"(<style:style style:name="Orphan" style:family="table-cell"><style:text-properties fo:font-weight="bold"/></style:style>)"
        R"(<number:date-style style:name="N37"><number:year/></number:date-style>)"
        R"(<style:style style:name="Heading" style:family="table-cell" style:parent-style-name="Default"><style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>)"
        R"(<style:style style:name="Heading2" style:family="table-cell" style:parent-style-name="Heading"><style:text-properties fo:font-size="75%"/><style:table-cell-properties fo:background-color="#FF8000"/></style:style>)";
    // ce1 and ce4 build on Heading2 and override parts of it; ce2, ce3 and ce5 build on Default
    // and add one thing each. T1 and T2 are for spans inside a text, and ta1 hides a table.
    const std::string automatic =
        R"(<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Heading2"><style:text-properties fo:font-weight="normal" fo:font-family="Courier"/></style:style>)"
        R"(<style:style style:name="ce2" style:family="table-cell" style:parent-style-name="Default"><style:text-properties fo:font-weight="700"/></style:style>)"
        R"(<style:style style:name="ce3" style:family="table-cell" style:parent-style-name="Default"><style:table-cell-properties fo:background-color="#00ff00"/></style:style>)"
        R"(<style:style style:name="ce4" style:family="table-cell" style:parent-style-name="Heading2"><style:table-cell-properties fo:background-color="transparent"/></style:style>)"
        R"(<style:style style:name="ce5" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N37"/>)"
        R"(<style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>)"
        R"(<style:style style:name="T2" style:family="text"><style:text-properties fo:font-size="9pt"/></style:style>)"
        R"(<style:style style:name="ta1" style:family="table"><style:table-properties table:display="false"/></style:style>)";
    const std::string str = R"(office:value-type="string")";
    // The columns add up to 16384, of which the second alone has a default cell style. Cells in
    // that column without a style of their own must show its green fill.
    const std::string rows =
        R"(<table:table-column/><table:table-column table:default-cell-style-name="ce3"/><table:table-column table:number-columns-repeated="16382"/>)"
        // row 1: an automatic style over three named ones, a column default, a named style
        "<table:table-row>" + cellXml(str + R"( table:style-name="ce1")", "<text:p>x</text:p>") +
        cellXml(str, "<text:p>y</text:p>") + cellXml(str + R"( table:style-name="Heading")", "<text:p>z</text:p>") +
        cellXml(str + R"( table:style-name="ce4")", "<text:p>w</text:p>") + "</table:table-row>"
        // row 2: an empty styled cell, an empty cell under its column's style
        "<table:table-row>" + cellXml(R"(table:style-name="ce2")") + "<table:table-cell/></table:table-row>"
        // row 3: no style at all; rich text
        "<table:table-row>" + cellXml(str, "<text:p>plain</text:p>") +
        cellXml(str, R"(<text:p>a<text:span text:style-name="T1">b</text:span></text:p>)") +
        cellXml(str, R"(<text:p><text:span text:style-name="T2">all of it</text:span></text:p>)") +
        "</table:table-row>"
        // row 4: the other suite's row format, a styled run to the end of the row
        "<table:table-row>" + cellXml(str, "<text:p>a</text:p>") +
        cellXml(R"(table:style-name="ce2" table:number-columns-repeated="16383")") + "</table:table-row>"
        // row 5: a style without a parent; a number under a date format
        "<table:table-row>" + cellXml(str + R"( table:style-name="Orphan")", "<text:p>o</text:p>") +
        cellXml(R"(office:value-type="float" office:value="45352" table:style-name="ce5")") + "</table:table-row>";
    // The font face is declared in both parts, since styles.xml and content.xml each bring
    // declarations of their own.
    return writeOds(contentXml(table("Styled", rows) + table("Hidden", "", R"( table:style-name="ta1")"), automatic,
                               kFaces),
                    stylesXml(named, kFaces));
}

}  // namespace

TEST(OdsStyles, FontsAndFillsFollowStylesParentsColumnsAndDefaults) {
    const auto wb = readWorkbook(styledWorkbook());
    const Sheet& s = *wb->sheets[0];
    // The expected name, size and weight are definite values in each row; a mixed attribute would
    // come back empty and is left to the next test.
    struct Case {
        std::uint32_t row, col;
        const char* name;
        double size;
        bool bold;
        std::optional<Rgb> fill;
    };
    // Stands for no fill, which is what a transparent background over an inherited colour must
    // also give.
    const std::optional<Rgb> none;
    const std::vector<Case> cases = {
        {1, 1, "Courier", 12, false, rgb(255, 128, 0)},  // ce1 < Heading2 (75% of 16) < Heading < Default
        {1, 2, "Noto Serif", 9, false, rgb(0, 255, 0)},  // the column's default cell style
        {1, 3, "Noto Serif", 16, true, none},            // a named style named by the cell
        {1, 4, "Noto Serif", 12, true, none},            // transparent over an inherited fill
        {2, 1, "Noto Serif", 9, true, none},             // an empty cell with a style of its own
        {2, 2, "Noto Serif", 9, false, rgb(0, 255, 0)},  // an empty cell under its column's style
        {3, 1, "Noto Serif", 9, false, none},            // the document defaults
        {9, 9, "Noto Serif", 9, false, none},            // nothing there at all
        {4, 1, "Noto Serif", 9, false, none},            // the cell's own (Default) style beats the row's
        {4, 2, "Noto Serif", 9, true, none},             // the row's format
        {4, 9000, "Noto Serif", 9, true, none},
        {5, 1, "Noto Serif", 9, true, none},  // rooted in "Default" all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row << " col " << c.col);
        // Fonts and fills are asked for by place and not by cell, so the table can include places
        // such as (9, 9) where the sheet holds nothing.
        const EffectiveFont f = wb->font(s, c.row, c.col);
        EXPECT_EQ(f.name, std::optional<std::string>(c.name));
        EXPECT_EQ(f.size, std::optional<double>(c.size));
        EXPECT_EQ(f.bold, std::optional<bool>(c.bold));
        EXPECT_EQ(wb->fill(s, c.row, c.col), c.fill);
    }
    // Only what holds a value or a style of its own is a cell.
    EXPECT_EQ(s.find(2, 1)->kind(), ValueKind::Empty);
    // This place still shows green in the table above: the fill comes from the column's format,
    // with no cell stored for it.
    EXPECT_EQ(s.find(2, 2), nullptr);
    // The styled run from column 2 to 16384 becomes the row's format and not 16383 cells, yet
    // column 9000 is still bold when asked.
    EXPECT_EQ(s.find(4, 9000), nullptr);
    // The file says float, but ce5 leads to a date style, so the kind is Date. The number stays
    // 45352.
    EXPECT_EQ(wb->value(s, 5, 2).kind, ValueKind::Date);
    EXPECT_EQ(wb->value(s, 5, 2).number, 45352);
}

TEST(OdsStyles, SpanFontsMakeAnAttributeMixedOnlyWhereTheyDiffer) {
    const auto wb = readWorkbook(styledWorkbook());
    const Sheet& s = *wb->sheets[0];
    const EffectiveFont partlyBold = wb->font(s, 3, 2);
    // The letter a has the cell's normal weight and b the span's bold, so there is no one answer.
    // Size and name do not vary and stay known.
    EXPECT_EQ(partlyBold.bold, std::nullopt);
    EXPECT_EQ(partlyBold.size, std::optional<double>(9));
    EXPECT_EQ(partlyBold.name, std::optional<std::string>("Noto Serif"));
    const EffectiveFont whole = wb->font(s, 3, 3);  // one span, the cell's own size
    // The span sets 9 points over the whole text, the size the cell has anyway, so nothing becomes
    // mixed.
    EXPECT_EQ(whole.size, std::optional<double>(9));
    EXPECT_EQ(whole.bold, std::optional<bool>(false));
}

TEST(OdsStyles, TableDisplayFalseHidesTheSheet) {
    const auto wb = readWorkbook(styledWorkbook());
    ASSERT_EQ(wb->sheets.size(), 2u);
    EXPECT_FALSE(wb->sheets[0]->hidden);
    // The hidden table stays in the list under its name and position. It is marked, not left out.
    EXPECT_TRUE(wb->sheets[1]->hidden);
    EXPECT_EQ(wb->sheets[1]->name, "Hidden");
}

// ---- flat documents, prefixes, sheet names ----

TEST(OdsFlat, AFlatDocumentReadsLikeItsPackage) {
    // Everything a package spreads over its parts stands under one root here: faces, named styles,
    // automatic styles and the tables. The mimetype is an attribute of that root.
    const std::string flat =
        std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document)") + kNs +
        R"( office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">)"
        R"(<office:font-face-decls><style:font-face style:name="F" svg:font-family="Arial"/></office:font-face-decls>)"
        R"(<office:styles><style:style style:name="Default" style:family="table-cell"><style:text-properties style:font-name="F" fo:font-size="11pt"/></style:style></office:styles>)"
        R"(<office:automatic-styles><style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default"><style:text-properties fo:font-weight="bold"/></style:style></office:automatic-styles>)"
        R"(<office:body><office:spreadsheet>)" +
        table("Flat", "<table:table-row>" +
                          cellXml(R"(office:value-type="float" office:value="2" table:style-name="ce1")") +
                          "</table:table-row>") +
        table("Second", "") + "</office:spreadsheet></office:body></office:document>";
    const std::string path = writeFile("flat.fods", flat);
    const auto wb = readWorkbook(path);
    // The format tells a flat document from a package, although both fill the same model.
    EXPECT_EQ(wb->format, FileFormat::Fods);
    ASSERT_EQ(wb->sheets.size(), 2u);
    EXPECT_EQ(wb->value(*wb->sheets[0], 1, 1).number, 2);
    // The three attributes come by different ways: the name through the font face, the size from
    // the parent Default and the weight from ce1 itself.
    const EffectiveFont f = wb->font(*wb->sheets[0], 1, 1);
    EXPECT_EQ(f.name, std::optional<std::string>("Arial"));
    EXPECT_EQ(f.size, std::optional<double>(11));
    EXPECT_EQ(f.bold, std::optional<bool>(true));
    // Names are read by a separate function, so it is checked on the flat form too. The second
    // table has no rows and must still be listed.
    EXPECT_EQ(readSheetNames(path), (std::vector<std::string>{"Flat", "Second"}));
}

TEST(OdsFlat, PrefixesOtherThanTheUsualOnesAreUnderstood) {
    // The text namespace is the default one here, so the paragraph is a bare <p>. A reader that
    // compared names as written would find neither the table nor the text.
    const std::string content =
        R"(<?xml version="1.0"?><o:document-content xmlns:o="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:tb="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:text:1.0">)"
        R"(<o:body><o:spreadsheet><tb:table tb:name="Mine"><tb:table-row><tb:table-cell o:value-type="string"><p>hi</p></tb:table-cell></tb:table-row></tb:table></o:spreadsheet></o:body></o:document-content>)";
    const std::string path = writeOds(content);
    const auto wb = readWorkbook(path);
    ASSERT_EQ(wb->sheets.size(), 1u);
    EXPECT_EQ(wb->sheets[0]->name, "Mine");
    EXPECT_EQ(wb->value(*wb->sheets[0], 1, 1).text, "hi");
    EXPECT_EQ(readSheetNames(path), std::vector<std::string>{"Mine"});
}

// Styles are read with the same prefix mapping as the tables: a writer's own prefixes, in
// styles.xml and content.xml alike, and font faces that styles.xml declares after the styles.
TEST(OdsStyles, StylesUnderAWritersOwnPrefixesAreRead) {
    // One set of declarations for both parts, with short prefixes that differ from the usual ones
    // for each namespace.
    const std::string ns =
        R"( xmlns:o="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:s="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
        R"( xmlns:tb="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
        R"( xmlns:f="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
        R"( xmlns:g="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
        R"( xmlns:n="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0")";
    // The style names the font Face before the document has declared it, so the name can be
    // resolved only once the whole part has been read.
    const std::string styles =
        R"(<?xml version="1.0"?><o:document-styles)" + ns + ">"
        R"(<o:styles><s:style s:name="Default" s:family="table-cell"><s:text-properties s:font-name="Face" f:font-size="14pt"/></s:style>)"
        R"(<n:date-style s:name="N1"/></o:styles>)"
        R"(<o:font-face-decls><s:font-face s:name="Face" g:font-family="'DejaVu Sans'"/></o:font-face-decls>)"
        R"(</o:document-styles>)";
    // The style ce1 takes its parent and its date format from styles.xml, so the test also covers
    // references from one part to the other.
    const std::string content =
        R"(<?xml version="1.0"?><o:document-content)" + ns + ">"
        R"(<o:automatic-styles><s:style s:name="ce1" s:family="table-cell" s:parent-style-name="Default" s:data-style-name="N1">)"
        R"(<s:table-cell-properties f:background-color="#0000ff"/><s:text-properties f:font-weight="bold"/></s:style>)"
        R"(<s:style s:name="ta1" s:family="table"><s:table-properties tb:display="false"/></s:style></o:automatic-styles>)"
        R"(<o:body><o:spreadsheet><tb:table tb:name="T"><tb:table-row>)"
        R"(<tb:table-cell tb:style-name="ce1" o:value-type="float" o:value="45352"/><tb:table-cell o:value-type="float" o:value="1"/>)"
        R"(</tb:table-row></tb:table><tb:table tb:name="H" tb:style-name="ta1"/></o:spreadsheet></o:body></o:document-content>)";
    const auto wb = readWorkbook(writeOds(content, styles));
    ASSERT_EQ(wb->sheets.size(), 2u);
    const Sheet& s = *wb->sheets[0];
    // Name and size come from Default in styles.xml, while the weight and the blue fill are ce1's
    // own.
    const EffectiveFont styled = wb->font(s, 1, 1);
    EXPECT_EQ(styled.name, std::optional<std::string>("DejaVu Sans"));
    EXPECT_EQ(styled.size, std::optional<double>(14));
    EXPECT_EQ(styled.bold, std::optional<bool>(true));
    EXPECT_EQ(wb->fill(s, 1, 1), std::optional<Rgb>(rgb(0, 0, 255)));
    EXPECT_EQ(wb->value(s, 1, 1).kind, ValueKind::Date);
    // The second cell names no style and falls back to Default: the same font, but not bold.
    EXPECT_EQ(wb->font(s, 1, 2).bold, std::optional<bool>(false));
    EXPECT_EQ(wb->font(s, 1, 2).name, std::optional<std::string>("DejaVu Sans"));
    EXPECT_TRUE(wb->sheets[1]->hidden);
}

TEST(OdsNames, NamesComeInOrderDecodedAndWithoutReadingCells) {
    // The second table holds a value past the grid: the full read refuses it, the
    // name listing never looks.
    const std::string tables =
        table("First &amp; &lt;one&gt;", "") + "<!-- <table:table table:name=\"comment\"> -->" +
        table("日本語", "<table:table-row>" +
                            cellXml(R"(office:value-type="float" office:value="1" table:number-columns-repeated="99999")") +
                            "</table:table-row>") +
        table("Third", R"(<table:table-row><table:table-cell><text:p>x</text:p></table:table-cell></table:table-row>)");
    const std::string path = writeOds(contentXml(tables));
    // The entities in the first name are decoded, so &lt;one&gt; reads as <one>.
    EXPECT_EQ(readSheetNames(path), (std::vector<std::string>{"First & <one>", "日本語", "Third"}));
    // The value is repeated over 99999 columns where the grid has 16384. That the names came back
    // from the same file shows that listing them does not depend on the cells.
    EXPECT_EQ(failureOf(path), OpenFailure::Corrupt);
}

// ---- broken and hostile input ----

TEST(OdsBroken, EachBreakageGetsItsReason) {
    // A valid document from which two of the cases are made: one cuts off its last 20 bytes, the
    // other puts a DOCTYPE in front of its root.
    const std::string good = contentXml(table("S", ""));
    // The entry for content.xml carries encryption data. The content written with it is not XML
    // either, so the manifest has to be looked at first for the reason to be Encrypted and not
    // Corrupt.
    const std::string encryptedManifest =
        R"(<?xml version="1.0"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
        R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"><manifest:encryption-data manifest:checksum-type="SHA1/1K" manifest:checksum="AAAAAAAAAAAAAAAAAAAAAAAAAAA=">)"
        R"(<manifest:algorithm manifest:algorithm-name="Blowfish CFB" manifest:initialisation-vector="AAAAAAAAAAA="/>)"
        R"(<manifest:key-derivation manifest:key-derivation-name="PBKDF2" manifest:iteration-count="1024" manifest:salt="AAAAAAAAAAAAAAAAAAAAAA=="/>)"
        R"(</manifest:encryption-data></manifest:file-entry></manifest:manifest>)";
    std::string deep = "<table:table-row>";
    for (int i = 0; i < 300; ++i) deep += "<text:span>";
    deep += "</table:table-row>";
    std::string crowded = "<table:table-row><table:table-cell";
    // The names a0 to a4999 all differ, so the element cannot be refused for a repeated attribute.
    // Its number of attributes is what stands out.
    for (int i = 0; i < 5000; ++i) crowded += " a" + std::to_string(i) + "=\"\"";
    crowded += "/></table:table-row>";
    // Holds a path and not the content, because the cases need different writers: some are
    // packages, some flat files and one is a cut archive.
    struct Case {
        const char* what;
        std::string path;
        OpenFailure failure;
    };
    // The long text holds exactly the permitted bytes, and the empty second paragraph adds a line
    // break, which puts it one byte over. The spaces case asks for 999999999 characters with a few
    // bytes of markup, so the bound has to be applied to the count and not to the size of the
    // file. The string value is one byte over by itself.
    const std::vector<Case> cases = {
        {"encrypted", writePackage({{"content.xml", "\x01\x02 not xml"}, {"META-INF/manifest.xml", encryptedManifest}}),
         OpenFailure::Encrypted},
        {"malformed content", writeOds(good.substr(0, good.size() - 20)), OpenFailure::Corrupt},
        {"DOCTYPE",
         writeOds(R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaa">]>)" + good.substr(good.find("<office:document-content"))),
         OpenFailure::Corrupt},
        {"no content.xml", writePackage({{"styles.xml", stylesXml("")}}), OpenFailure::Corrupt},
        {"a text document",
         writeOds(std::string(R"(<?xml version="1.0"?><office:document-content)") + kNs +
                  "><office:body><office:text><text:p>letter</text:p></office:text></office:body></office:document-content>"),
         OpenFailure::Unsupported},
        {"nested too deep", writeOds(contentXml(table("S", deep))), OpenFailure::Corrupt},
        {"thousands of attributes", writeOds(contentXml(table("S", crowded))), OpenFailure::Corrupt},
        {"a text past the bound",
         writeOds(contentXml(table("S", "<table:table-row>" +
                                            cellXml(R"(office:value-type="string")",
                                                    "<text:p>" + std::string(limits::kMaxStringBytes, 'a') +
                                                        "</text:p><text:p/>") +
                                            "</table:table-row>"))),
         OpenFailure::TooLarge},
        {"spaces past the bound",
         writeOds(contentXml(table("S", "<table:table-row>" +
                                            cellXml(R"(office:value-type="string")",
                                                    R"(<text:p>a<text:s text:c="999999999"/></text:p>)") +
                                            "</table:table-row>"))),
         OpenFailure::TooLarge},
        {"a string value past the bound",
         writeOds(contentXml(table("S", "<table:table-row>" +
                                            cellXml(R"(office:value-type="string" office:string-value=")" +
                                                    std::string(limits::kMaxStringBytes + 1, 'a') + "\"") +
                                            "</table:table-row>"))),
         OpenFailure::TooLarge},
        {"truncated zip", writeFile("cut.ods", "PK\x03\x04 mimetypeapplication/vnd.oasis.opendocument.spreadsheet"),
         OpenFailure::Corrupt},
        {"malformed flat", writeFile("bad.fods", "<office:document><office:body>"), OpenFailure::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.path), c.failure);
    }
    // Uses the first case, the encrypted one, so that case has to stay first. Listing names must
    // refuse such a file as well.
    EXPECT_THROW(readSheetNames(cases[0].path), OpenError);
}

TEST(OdsBroken, APackageWithoutItsMimetypeEntryIsStillOpenDocument) {
    // The package holds content.xml and nothing else, neither a mimetype entry nor a manifest, so
    // the kind of document has to be found out from the content.
    const std::string path = writePackage({{"content.xml", contentXml(table("NoType", ""))}}, false);
    const auto wb = readWorkbook(path);
    EXPECT_EQ(wb->format, FileFormat::Ods);
    // The lighter name listing must recognise the file on the same grounds as the full read.
    EXPECT_EQ(readSheetNames(path), std::vector<std::string>{"NoType"});
}

TEST(OdsFlat, Utf16PartsCdataAndReferencesDecodeAsXmlSays) {
    // The first cell's text is CDATA, where < and & are plain characters. The second mixes
    // hexadecimal, decimal and named references, and the unknown one is expected to stay as
    // written. In the third, a raw line end and the reference &#10; meet in one attribute and give
    // different results.
    const std::string cells =
        "<table:table-row>" + cellXml(R"(office:value-type="string")", "<text:p><![CDATA[a<b>&c]]></text:p>") +
        cellXml(R"(office:value-type="string")", "<text:p>&#x65E5;&#26412;&amp;&lt;&unknown;</text:p>") +
        cellXml("office:value-type=\"string\" office:string-value=\"x\r\ny&#10;z\"") + "</table:table-row>";
    const std::string utf8 = contentXml(table("Täble", cells));
    // The same part as UTF-16LE with its byte-order mark.
    std::string utf16 = "\xFF\xFE";
    // Decodes one UTF-8 character a round. The lead byte tells how many bytes follow and gives the
    // top bits; each following byte adds six more. For ä the bytes C3 A4 give 3, then 3 * 64 + 36
    // = 228, which is E4.
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = b;
        int extra = 0;
        if (b >= 0xF0) cp = b & 0x07, extra = 3;
        else if (b >= 0xE0) cp = b & 0x0F, extra = 2;
        else if (b >= 0xC0) cp = b & 0x1F, extra = 1;
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<std::size_t>(extra) + 1;
        // Low byte first, as the byte-order mark in front announces. One 16-bit unit per character
        // is enough because the text holds nothing above U+FFFF; a character beyond that would
        // need a pair of units.
        utf16 += static_cast<char>(cp & 0xFF);
        utf16 += static_cast<char>(cp >> 8);
    }
    // The XML declaration says UTF-8 in both copies, so for the second one the byte-order mark has
    // to win over the declaration.
    for (const std::string& part : {utf8, utf16}) {
        const std::string path = writeOds(part);
        const auto wb = readWorkbook(path);
        ASSERT_EQ(wb->sheets.size(), 1u);
        const Sheet& s = *wb->sheets[0];
        EXPECT_EQ(s.name, "Täble");
        EXPECT_EQ(wb->value(s, 1, 1).text, "a<b>&c");
        EXPECT_EQ(wb->value(s, 1, 2).text, "日本&<&unknown;");
        EXPECT_EQ(wb->value(s, 1, 3).text, "x y\nz");  // a line end in an attribute is a space
        // The name listing decodes the part as well, so it has to cope with both encodings.
        EXPECT_EQ(readSheetNames(path), std::vector<std::string>{"Täble"});
    }
}

TEST(OdsStyles, ColumnWidthsAndRowHeightsBecomeTheSheetsDefaultsAndExceptions) {
    // The sizes use inches, points and centimetres on purpose, since the expected values also
    // check the conversion between units.
    const std::string automatic =
        R"(<style:style style:name="co1" style:family="table-column"><style:table-column-properties style:column-width="1in"/></style:style>)"
        R"(<style:style style:name="co2" style:family="table-column"><style:table-column-properties style:column-width="48pt"/></style:style>)"
        R"(<style:style style:name="ro1" style:family="table-row"><style:table-row-properties style:row-height="0.45cm"/></style:style>)"
        R"(<style:style style:name="ro2" style:family="table-row"><style:table-row-properties style:row-height="30pt"/></style:style>)";
    // The first column and the second row are the exceptions: co2 covers 1023 of 1024 columns, and
    // ro1 covers all rows but one.
    const std::string body =
        R"(<table:table-column table:style-name="co1"/><table:table-column table:style-name="co2" table:number-columns-repeated="1023"/>)"
        R"(<table:table-row table:style-name="ro1"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
        R"(<table:table-row table:style-name="ro2"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
        R"(<table:table-row table:style-name="ro1" table:number-rows-repeated="1048574"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)";
    const auto wb = readWorkbook(writeOds(contentXml(table("W", body), automatic)));
    const Sheet& s = *wb->sheets[0];
    // The most widespread size is expected to become the sheet's default. An assertion, since both
    // values are dereferenced next.
    ASSERT_TRUE(s.defaultColWidth && s.defaultRowHeight);
    // 48 points are 64 pixels at 96 DPI, and 64 / 7 is about 9.14 digits.
    EXPECT_NEAR(*s.defaultColWidth, 48 * 96.0 / 72 / 7, 1e-9);  // in 7-pixel digits at 96 DPI
    // Heights stay in points: 0.45 cm / 2.54 * 72 is about 12.76.
    EXPECT_NEAR(*s.defaultRowHeight, 0.45 * 72 / 2.54, 1e-9);
    // One entry is left, for column 1, whose inch is 96 pixels or about 13.71 digits. Columns that
    // have the default width get no entry.
    ASSERT_EQ(s.cols().size(), 1u);
    EXPECT_EQ(s.cols()[0].first, 1u);
    EXPECT_NEAR(s.cols()[0].width.value_or(0), 72 * 96.0 / 72 / 7, 1e-9);
    ASSERT_EQ(s.rows().size(), 1u);  // a million rows of the default height cost nothing
    EXPECT_EQ(s.rows()[0].row, 2u);
    EXPECT_EQ(s.rows()[0].height, std::optional<double>(30));
}

TEST(OdsFlat, AContentPartReadInPiecesGivesWhatTheWholeDocumentGives) {
    // Several megabytes, so that tags, texts and long attribute values straddle the pieces
    // a packaged content.xml is inflated in; the flat document is parsed whole.
    std::string rows;
    // Each row holds a number, a text with an entity and a span, and a comment, so a piece can end
    // inside any of these kinds of markup.
    for (int r = 0; r < 20000; ++r) {
        rows += "<table:table-row>" +
                cellXml(R"(office:value-type="float" office:value=")" + std::to_string(r) + "\"",
                        "<text:p>" + std::to_string(r) + "</text:p>") +
                cellXml(R"(office:value-type="string")", "<text:p>row &amp; " + std::to_string(r) +
                                                             " <text:span>with a span</text:span> and more text</text:p>") +
                "<!-- a comment --></table:table-row>";
        // One extra row behind the row for r = 9000, which makes it row 9002. Its attribute of
        // 130000 bytes and its text of the greatest permitted length are each far longer than the
        // cells around them. Later rows are shifted by one more.
        if (r == 9000) {
            rows += "<table:table-row>" +
                    cellXml(R"(office:value-type="string" office:string-value=")" + std::string(130000, 'x') + "\"") +
                    cellXml(R"(office:value-type="string")", "<text:p>" + std::string(limits::kMaxStringBytes, 'y') + "</text:p>") +
                    "</table:table-row>";
        }
    }
    // The body is built once and put into both wrappers, so a difference between the two models
    // can only come from the way the file was read. The small second table shows that the reader
    // is still in step after the big one.
    const std::string body = "<office:body><office:spreadsheet>" + table("Big", rows) +
                             table("After", "<table:table-row>" + cellXml(R"(office:value-type="float" office:value="1")") +
                                                "</table:table-row>") +
                             "</office:spreadsheet></office:body>";
    const std::string content =
        std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content)") + kNs + ">" + body +
        "</office:document-content>";
    const std::string flat = std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document)") + kNs + ">" +
                             body + "</office:document>";
    // The package is inflated in pieces while the flat file is parsed whole, which makes the
    // second the reference for the first.
    const auto packaged = readWorkbook(writeOds(content));
    const auto whole = readWorkbook(writeFile("big.fods", flat));
    ASSERT_EQ(packaged->sheets.size(), 2u);
    ASSERT_EQ(whole->sheets.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Sheet& a = *packaged->sheets[i];
        const Sheet& b = *whole->sheets[i];
        EXPECT_EQ(a.name, b.name);
        // An assertion, because the loop below uses one index for both lists.
        ASSERT_EQ(a.cells().size(), b.cells().size());
        for (std::size_t k = 0; k < a.cells().size(); ++k) {
            // Each cell is resolved by its own workbook, since texts are kept in the workbook's
            // string table and not in the cell.
            const Value va = packaged->value(a.cells()[k]), vb = whole->value(b.cells()[k]);
            // Assertions, so the first difference ends the test and does not print tens of
            // thousands of messages. The index k tells which cell it was.
            ASSERT_EQ(va.kind, vb.kind) << k;
            ASSERT_EQ(va.number, vb.number) << k;
            ASSERT_EQ(va.text, vb.text) << k;
        }
    }
    const Sheet& big = *packaged->sheets[0];
    // Two cells in each of 20000 rows and two in the extra one, 40002 together.
    EXPECT_EQ(big.cells().size(), 2u * 20001);
    // r = 19999 would be row 20000, and the extra row moves it to 20001. The text also shows the
    // entity decoded and the span joined without a break.
    EXPECT_EQ(packaged->value(big, 20001, 2).text, "row & 19999 with a span and more text");
    EXPECT_EQ(packaged->value(big, 9002, 1).text.size(), 130000u);
    // Exactly at the bound a text is still read whole. One byte more is refused, as the broken
    // inputs above show.
    EXPECT_EQ(packaged->value(big, 9002, 2).text.size(), limits::kMaxStringBytes);  // at the bound
    // The second name stands behind megabytes of rows, so the listing has to get past all of them
    // to find it.
    EXPECT_EQ(readSheetNames(writeOds(content)), (std::vector<std::string>{"Big", "After"}));
}

TEST(OdsStyles, NumberStylesBecomeTheCodesTheSuiteShows) {
    // A number without decimal places is the suite's General format, shown with as many
    // places as it needs; with them, or grouped, a fixed code.
    struct Case {
        // The style is the inner markup of a number style, the code is what the reader should make
        // of it, and shown is what a cell then displays.
        const char* style;
        const char* code;
        const char* shown;  // of 1234.5
    };
    // The first two styles differ only in stating zero decimal places: without the attribute
    // 1234.5 is shown in full, with it the number is rounded to 1235. Literal text is put in
    // quotes inside the code, so kg is not read as format letters.
    const Case cases[] = {
        {R"(<number:number number:min-integer-digits="1"/>)", "General", "1234.5"},
        {R"(<number:number number:decimal-places="0" number:min-decimal-places="0" number:min-integer-digits="1"/>)",
         "0", "1235"},
        {R"(<number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/>)",
         "#,##0.00", "1,234.50"},
        {R"(<number:number number:min-integer-digits="1"/><number:text> kg</number:text>)", "General\" kg\"",
         "1234.5 kg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The number style reaches the cell by two steps: the cell names ce1, and ce1 names N1 as
        // its data style.
        const std::string automatic = std::string(R"(<number:number-style style:name="N1">)") + c.style +
                                      R"(</number:number-style><style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>)";
        const auto wb = readWorkbook(writeOds(contentXml(
            table("N", "<table:table-row>" +
                           cellXml(R"(office:value-type="float" office:value="1234.5" table:style-name="ce1")") +
                           "</table:table-row>"),
            automatic)));
        const Sheet& s = *wb->sheets[0];
        // Follows the same steps through the model: the cell holds a format index, that format
        // holds a number format, and the style table turns this into its code.
        const CellFormat& f = wb->styles.format(s.find(1, 1)->format());
        EXPECT_EQ(wb->styles.numFmtCode(f.numFmt), c.code);
        // The code alone could be right and still be shown wrongly, so the displayed text is
        // checked through the same cell.
        EXPECT_EQ(displayText(*wb, s, 1, 1), c.shown);
    }
}
