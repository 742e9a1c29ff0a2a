// Cells of the plain shape are read from a sheet part's bytes by a scanner of their own,
// every other shape by the tokeniser. Whatever a part holds, the two roads must give the
// same model: the same cells, values, formats, formulas, rows and columns, and the same
// failure for a broken part. Each case is read with the scanner on and with it off.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "excel/open_error.h"
#include "excel/sheet.h"
#include "excel/string_pool.h"
#include "excel/style.h"
#include "excel/workbook_reader.h"
#include "excel/xlsx/xlsx_cell_scan.h"
#include "excel/xlsx/xlsx_worksheet.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

// Sets the road for a scope and puts the scanner back on after it.
class Road {
public:
    // The switch is set through a free function and not through the reader's arguments, so a Road
    // must live as long as the reading it is meant for.
    explicit Road(bool scan) { xlsx::setCellScan(scan); }
    // Puts back true, not the value found before. Roads must therefore not be nested: the end of
    // an inner one would turn the scanner on for the rest of the outer one.
    ~Road() { xlsx::setCellScan(true); }
    // A copy would run the destructor a second time and switch the scanner back on while the first
    // Road is still in force.
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;
};

// Gives "-" for a cell without a formula, "bad:" with the reason for one that has a problem, and
// otherwise its A1 text as seen from this cell. The three stay distinct, so a formula that one
// road loses or rejects shows as a difference.
std::string formulaText(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
    const auto f = sheet.formulas().at(row, col);
    if (!f) return "-";
    if (const auto why = sheet.formulas().problem(*f)) return "bad:" + std::string(*why);
    return sheet.formulas().a1(*f, row, col);
}

// Everything one sheet holds, a line an item.
std::string describe(const Sheet& sheet, const std::function<std::string(const Cell&)>& text) {
    std::ostringstream out;
    // Seventeen significant digits tell any two different doubles apart. At the default of six,
    // 1.0000001 and 1 would both print as 1 and a difference in parsing would go unseen.
    out.precision(17);
    for (const Cell& c : sheet.cells()) {
        out << "c " << c.row() << ' ' << c.col() << ' ' << int(c.kind()) << ' ' << c.format() << ' ';
        // The caller supplies the text, since what a cell's string number refers to depends on
        // whether a bare part or a whole workbook was read.
        if (c.kind() == ValueKind::Text) out << text(c);
        else if (c.kind() == ValueKind::Error) out << c.error;
        else out << c.number;
        out << " f=" << formulaText(sheet, c.row(), c.col()) << '\n';
    }
    // Goes through the formula table itself, because the loop above looks formulas up by cell and
    // would miss one stored at a position that has no cell.
    sheet.formulas().forEach([&](std::uint32_t row, std::uint32_t col, std::uint32_t) {
        out << "f " << row << ' ' << col << ' ' << formulaText(sheet, row, col) << '\n';
    });
    // An unset format prints as 99 and an unset height as -1, so that unset does not look like
    // zero. Columns below do the same with their width.
    for (const auto& r : sheet.rows()) out << "r " << r.row << ' ' << r.format.value_or(99) << ' ' << r.height.value_or(-1) << '\n';
    for (const auto& k : sheet.cols())
        out << "k " << k.first << '-' << k.last << ' ' << k.format.value_or(99) << ' ' << k.width.value_or(-1) << '\n';
    for (const auto& m : sheet.merged) out << "m " << m.firstRow << ' ' << m.firstCol << ' ' << m.lastRow << ' ' << m.lastCol << '\n';
    return out.str();
}

// Equality goes member by member, so two failures match only if their messages match too, not just
// their reasons.
struct Reading {
    std::optional<OpenFailure> failure;
    std::string message;
    std::string model;
    bool operator==(const Reading&) const = default;
};

// GoogleTest picks this up by its name when a check on a Reading fails. It prints the model's
// length in place of its text, which can run to hundreds of lines.
void PrintTo(const Reading& r, std::ostream* out) {
    *out << (r.failure ? "failure " + std::to_string(int(*r.failure)) + ": " + r.message : std::string("read")) << " ("
         << r.model.size() << " bytes of model)";
}

// feedBytes 0: the part whole; otherwise fed that many bytes at a time, and parsed in
// pieces of `pieceBytes` on threads of their own when it is at least that long.
Reading readPart(const std::string& xml, bool scan, std::size_t feedBytes, std::size_t pieceBytes = std::size_t(1) << 40) {
    // Declared first, so the chosen road holds for the whole reading and is undone on both ways
    // out, the early return after a failure included.
    const Road road(scan);
    const std::string path = "scan.xlsx";
    StyleTable styles;
    // Four formats make the style numbers 0 to 3 valid, which covers the s attributes written in
    // the cases below.
    styles.formats.resize(4);
    StringPool texts;
    WorkbookCells cells;
    // By default pieceBytes is 2 to the 40th, far above the length of the parts built here, so a
    // part is parsed in pieces only when the caller passes a smaller number.
    xlsx::SheetContext ctx{path, texts, styles, false, &cells, pieceBytes};
    Sheet sheet;
    Reading r;
    try {
        const std::string part = "xl/worksheets/sheet1.xml";
        if (feedBytes == 0) {
            xlsx::readWorksheet(std::string_view(xml), part, ctx, sheet);
        } else {
            std::size_t at = 0;
            auto feed = [&](char* out, std::size_t n) {
                // Hands out the smallest of what is asked for, feedBytes and what is left. For a
                // part of 12 bytes with feedBytes 5 and a large n, calls in a row return 5, 5, 2
                // and then 0 at the end.
                const std::size_t k = std::min({n, feedBytes, xml.size() - at});
                std::memcpy(out, xml.data() + at, k);
                at += k;
                return k;
            };
            // Starts the part again from its first byte. The feed returned still refers to the
            // same position variable as the earlier one, so the two must not be read in turns.
            auto reopen = [&]() -> xml::XmlReader::Feed {
                at = 0;
                return feed;
            };
            xlsx::readWorksheet(feed, reopen, xml.size(), part, ctx, sheet);
        }
    } catch (const OpenError& e) {
        // Returns before the model is described, so a failed reading has an empty model and cells
        // read before the failure are not compared.
        r.failure = e.failure();
        r.message = e.what();
        return r;
    }
    r.model = describe(sheet, [&](const Cell& c) {
        // With the kOwnText bit set, the remaining bits are the index of a text in the local pool,
        // and the text itself is printed. Without it the bare number is printed, as no shared
        // string table is loaded here.
        return (c.string & xlsx::kOwnText) ? "own:" + std::string(texts.get(c.string & ~xlsx::kOwnText)) : "sst:" + std::to_string(c.string);
    });
    // The reader also counts cells in WorkbookCells. Adding that count catches a road that stores
    // the right cells but counts them wrongly.
    r.model += "cells " + std::to_string(cells.count) + '\n';
    return r;
}

std::string sheetXml(const std::string& data, const std::string& prefix = "") {
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // The prefix comes with its colon: "x:" goes unchanged before element names, while the
    // declaration drops the last character and gives xmlns:x.
    const std::string decl =
        prefix.empty() ? " xmlns=\"" + ns + "\"" : " xmlns:" + prefix.substr(0, prefix.size() - 1) + "=\"" + ns + "\"";
    return "<?xml version=\"1.0\"?><" + prefix + "worksheet" + decl + "><" + prefix + "sheetData>" + data + "</" + prefix +
           "sheetData></" + prefix + "worksheet>";
}

// Rows of the cells given, each cell text with "#" standing for the row number.
std::string rowsOf(const std::vector<std::string>& cells, int count, const std::string& prefix = "") {
    std::string s;
    for (int r = 1; r <= count; ++r) {
        const std::string n = std::to_string(r);
        s += "<" + prefix + "row r=\"" + n + "\">";
        for (std::string c : cells) {
            // The search goes on after the number just put in. All "#" marks are replaced, in
            // values and formulas too: in row 12, "B#:B9" becomes "B12:B9".
            for (std::size_t at = c.find('#'); at != std::string::npos; at = c.find('#', at + n.size())) c.replace(at, 1, n);
            s += c;
        }
        s += "</" + prefix + "row>";
    }
    return s;
}

// Read whole, fed a few bytes at a time, fed in bigger blocks and in pieces on threads:
// each way with the scanner as without it. (How far into the part a failure is said to
// be may differ between the ways, not between the roads.)
void expectSameBothRoads(const std::string& xml, std::size_t feed, std::size_t pieceBytes = std::size_t(1) << 40) {
    SCOPED_TRACE("fed " + std::to_string(feed) + ", pieces of " + std::to_string(pieceBytes));
    EXPECT_EQ(readPart(xml, true, feed, pieceBytes), readPart(xml, false, feed, pieceBytes)) << xml.substr(0, 2000);
}

void expectSameBothRoads(const std::string& xml) {
    // Zero reads the part whole, and five bytes is shorter than nearly any cell, so tags,
    // attributes and values are split between feeds.
    for (const std::size_t feed : {std::size_t(0), std::size_t(5), std::size_t(4096)}) expectSameBothRoads(xml, feed);
    expectSameBothRoads(xml, 4096, 700);
    const Reading general = readPart(xml, false, 0);
    // Two roads that fail alike would pass the checks above, so the tokeniser must also read the
    // part without failure. Use this overload only for parts that have to open, and the one with a
    // feed size for broken parts.
    EXPECT_FALSE(general.failure) << general.message;
}

}  // namespace

TEST(XlsxCellScan, EveryShapeOfCellReadsAsTheTokeniserReadsIt) {
    struct Case {
        const char* what;
        std::vector<std::string> cells;
    };
    // Fixed numbers beside "#" make the rows differ. The shared formula's range is B3:B9 in row 3
    // but B12:B9, with its ends reversed, in row 12, and the reference A9 names its own row only
    // in row 9. Odd as such cells are, the parts must still open.
    const std::vector<Case> cases = {
        {"numbers, shared strings, styles",
         {R"(<c r="A#" s="1"><v>1.5</v></c>)", R"(<c r="B#" t="s"><v>3</v></c>)", R"(<c r="C#" s="2" t="n"><v>-2E-3</v></c>)"}},
        {"no references, no attributes", {R"(<c><v>1</v></c>)", R"(<c t="b"><v>1</v></c>)", R"(<c/>)", R"(<c s="3"/>)"}},
        {"references out of order and written oddly",
         {R"(<c r="C#"><v>1</v></c>)", R"(<c r="A#"><v>2</v></c>)", R"(<c r="$B$#"><v>3</v></c>)", R"(<c r="d#"><v>4</v></c>)",
          R"(<c><v>5</v></c>)", R"(<c r="Z#"><v>6</v></c>)", R"(<c r="AA#"><v>7</v></c>)", R"(<c r="A9"><v>8</v></c>)"}},
        {"values of every type",
         {R"(<c r="A#" t="str"><v>x_x000D_y</v></c>)", R"(<c r="B#" t="e"><v>#N/A</v></c>)", R"(<c r="C#" t="e"><v>#GETTING_DATA</v></c>)",
          R"(<c r="D#" t="b"><v>true</v></c>)", R"(<c r="E#" t="d"><v>2024-02-29T12:00:00</v></c>)", R"(<c r="F#" t="s"><v></v></c>)",
          R"(<c r="G#" t="inlineStr"><v>as value</v></c>)", R"(<c r="H#"><v>  7 </v></c>)"}},
        {"inline strings",
         {R"(<c r="A#" t="inlineStr"><is><t>plain</t></is></c>)", R"(<c r="B#" t="inlineStr"><is><t xml:space="preserve"> sp </t></is></c>)",
          R"(<c r="C#" t="inlineStr"><is><t>a &amp; b</t></is></c>)", R"(<c r="D#" t="inlineStr"><is><r><rPr><b/></rPr><t>rich</t></r></is></c>)",
          R"(<c r="E#" t="inlineStr"><is><t>x_x0041_</t><rPh><t>phonetic</t></rPh></is></c>)", R"(<c r="F#" t="inlineStr"><is><t></t></is></c>)"}},
        {"formulas",
         {R"(<c r="A#"><f>B#+1</f><v>2</v></c>)", R"(<c r="B#"><f t="shared" ref="B#:B9" si="0">C#*2</f><v>4</v></c>)",
          R"(<c r="C#"><f t="shared" si="0"/><v>4</v></c>)", R"(<c r="D#" t="str"><f>IF(A#&gt;0,"a&amp;b","")</f><v>a&amp;b</v></c>)",
          R"(<c r="E#"><f t="array" ref="E#:F#">SUM(A1:A2*B1:B2)</f><v>1</v></c>)", R"(<c r="F#"><v>1</v></c>)",
          R"(<c r="G#"><f ca="1">NOW()</f><v>1</v></c>)", R"(<c r="H#"><f t="dataTable" ref="H#" dt2D="0" r1="A1"/><v>1</v></c>)",
          R"(<c r="I#" cm="1"><f t="array" ref="I#:I3">SEQUENCE(3)</f><v>1</v></c>)", R"(<c r="J#"><f>&amp;bad;</f></c>)",
          R"(<c r="K#"><f t="shared" si="7"/><v>1</v></c>)", R"(<c r="L#"><f>A1
+1</f></c>)"}},
        {"white space and markup between and inside cells",
         {"\n  ", R"(<c r="A#"> <v>1</v> </c>)", "\t", R"(<c r="B#"><!-- note --><v>2</v></c>)", R"(<c r="C#"><v><![CDATA[3]]></v></c>)",
          R"(<c r="D#"><v>4</v><extLst/></c>)", R"(<c r="E#" ><v>5</v></c >)", R"(<c r='F#' s='1'><v>6</v></c>)", R"(<?pi x?>)",
          R"(<c r="G#"><v/></c>)", R"(<c r="H#"><v>8</v><v>9</v></c>)"}},
        {"attributes the plain shape has not", {R"(<c r="A#" vm="1"><v>1</v></c>)", R"(<c r="B#" x:r="C1"><v>2</v></c>)",
                                                R"(<c r="C#" s="1" s="2"><v>3</v></c>)", R"(<c r = "D#"><v>4</v></c>)", R"(<c r="E#" ph="1"><v>5</v></c>)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Forty rows take even the shortest list, some fifty characters of cells a row, well past
        // 700 bytes, so the run in pieces does come into play.
        expectSameBothRoads(sheetXml(rowsOf(c.cells, 40)));
    }
    SCOPED_TRACE("prefixed names");
    // With a prefix, sheetXml declares no default namespace, so the cell written without one
    // belongs to no namespace at all. Both roads must treat it alike.
    expectSameBothRoads(sheetXml(rowsOf({R"(<x:c r="A#" t="inlineStr"><x:is><x:t>p</x:t></x:is></x:c>)", R"(<x:c r="B#"><x:f>A#</x:f><x:v>1</x:v></x:c>)",
                                         R"(<c r="C#" t="str"><v>unprefixed</v></c>)"},
                                        40, "x:"),
                                 "x:"));
}

TEST(XlsxCellScan, BrokenCellsFailAsTheTokeniserFailsThem) {
    // Among these, XFE is one column past XFD, the last one of the grid, and a bare less-than sign
    // is not allowed in an XML attribute value.
    const std::vector<std::string> broken = {
        R"(<c r="A1"><v>1</c></v>)", R"(<c r="1A"><v>1</v></c>)", R"(<c r="XFE1"><v>1</v></c>)", R"(<c r="A1" t="q"><v>1</v></c>)",
        R"(<c r="A1" t="s"><v>x</v></c>)", R"(<c r="A1"><v>1x</v></c>)", R"(<c r="A1"><v>&bogus;</v></c>)", R"(<c r="A1<"><v>1</v></c>)",
        R"(<c r="A1" t="d"><v>yesterday</v></c>)", R"(<c r="A1"><v>1</v>)", R"(<c r="A1"><v>1</v></c></c>)",
    };
    for (const std::string& cell : broken) {
        SCOPED_TRACE(cell);
        // Thirty good rows come first, so the fault is met in the middle of reading. The
        // references to row 1 inside row 31 are not the fault: the test above has A9 in other rows
        // and must open.
        const std::string xml = sheetXml(rowsOf({R"(<c r="B#"><v>1</v></c>)"}, 30) + "<row r=\"31\">" + cell + "</row>");
        // Shows that the cell really is refused. Without this, a part that both roads read happily
        // would pass as well.
        EXPECT_TRUE(readPart(xml, false, 0).failure.has_value());
        expectSameBothRoads(xml, 0);
        expectSameBothRoads(xml, 7);
    }
}

TEST(XlsxCellScan, DamagedPartsReadAlikeOnBothRoads) {
    const std::string base = sheetXml(rowsOf({R"(<c r="A#" s="1"><v>#.5</v></c>)", R"(<c r="B#" t="inlineStr"><is><t>t#</t></is></c>)",
                                              R"(<c r="C#"><f t="shared" ref="C#:C9" si="0">A#*2</f><v>1</v></c>)", R"(<c r="D#" t="s"><v>#</v></c>)"},
                                             50));
    const std::vector<std::string> strays = {"<c r=\"B2\"><v>1</v></c>", "</c>", "<c ", "<v>", "&amp;", "<x:c r=\"A3\">", "\"", "<!--", "-->", "/>"};
    // The seed is fixed and mt19937 gives the same numbers with every standard library, so a case
    // number from a failure message leads back to the same damaged part.
    std::mt19937 rng(20270101);
    for (int i = 0; i < 500; ++i) {
        std::string xml = base;
        // One to three damages, each made to the result of the one before. At most 90 bytes can be
        // erased from a base of several thousand, so the size is never zero in the remainder below
        // and the position stays inside the text.
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
            const std::size_t at = rng() % xml.size();
            switch (rng() % 3) {
            case 0: xml.erase(at, 1 + rng() % 30); break;
            // Repeats up to 100 bytes in place, which can double a cell or leave half a tag before
            // a whole one.
            case 1: xml.insert(at, xml.substr(at, 1 + rng() % 100)); break;
            default: xml.insert(at, strays[rng() % strays.size()]); break;
            }
        }
        SCOPED_TRACE("case " + std::to_string(i));
        const std::size_t feed = 1 + rng() % 64, pieces = 300 + rng() % 3000;
        // Whether the part opens is left open, since damage inside a value may still give a sound
        // part; the roads need only agree. ASSERT stops at the first case that differs.
        ASSERT_EQ(readPart(xml, true, 0), readPart(xml, false, 0)) << xml;
        ASSERT_EQ(readPart(xml, true, feed), readPart(xml, false, feed)) << xml;
        ASSERT_EQ(readPart(xml, true, 4096, pieces), readPart(xml, false, 4096, pieces)) << xml;
    }
}

TEST(XlsxCellScan, EveryCorpusWorkbookReadsAlikeOnBothRoads) {
    SORONEA_REQUIRE_CORPUS();
    int compared = 0;
    for (const auto& file : soronea::test::corpusFiles("xlsx")) {
        std::string ext = file.extension().string();
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char may hold.
        for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ext != ".xlsx" && ext != ".xlsm") continue;
        SCOPED_TRACE(file.filename().string());
        auto read = [&](bool scan) {
            const Road road(scan);
            Reading r;
            try {
                const auto wb = readWorkbook(file.string());
                for (const auto& sheet : wb->sheets) {
                    r.model += "sheet " + sheet->name + '\n';
                    // Texts are resolved through the workbook here, so shared strings are compared
                    // by what they say and not by their number as in readPart.
                    r.model += describe(*sheet, [&](const Cell& c) { return std::string(wb->value(c).text); });
                }
            } catch (const OpenError& e) {
                r.failure = e.failure();
                r.message = e.what();
            }
            return r;
        };
        const Reading general = read(false);
        const Reading scanned = read(true);
        EXPECT_EQ(scanned.failure, general.failure);
        EXPECT_EQ(scanned.message, general.message);
        // Compared as a plain truth value, so that a difference does not print two whole
        // workbooks.
        EXPECT_TRUE(scanned.model == general.model) << "the models differ";
        ++compared;
    }
    // Files that fail alike on both roads count too. The lower bound keeps the test from passing
    // when few or no files were found.
    EXPECT_GT(compared, 100);
}
