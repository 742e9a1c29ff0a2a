// Packages built by hand, part by part, to pin down what the reader does with shapes
// that independent writers rarely produce: Strict namespaces, odd relationship targets,
// cells without references, and hostile or broken input.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "excel/cell_reference.h"
#include "excel/display_text.h"
#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "excel/writer/painted_copy.h"
#include "tests/support/corpus.h"
#include "tests/support/font_checks.h"
#include "tests/support/open_failure.h"
#include "tests/support/zip_package.h"

using namespace soronea::excel;

namespace {

using soronea::test::failureOf;

using Parts = std::vector<std::pair<std::string, std::string>>;

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kPkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";

// The default name does not change from call to call, so tests that build packages in a loop
// without naming them read each one before building the next. A test that needs several packages
// at once must pass distinct names, as packageIn does.
std::string writeZip(const Parts& parts, const std::string& name = "book.xlsx") {
    return soronea::test::writeZipFile((soronea::test::scratchDir() / name).string(), parts);
}

// Builds the root .rels part that leads to the workbook. relNs changes only the Type of the
// relationship, while the element itself stays in kPkgRel. A target with a leading slash and one
// without both count from the package root here.
std::string packageRels(const std::string& target = "xl/workbook.xml",
                        const std::string& relNs = kRel) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + kPkgRel +
           "\"><Relationship Id=\"rId1\" Type=\"" + relNs + "/officeDocument\" Target=\"" + target +
           "\"/></Relationships>";
}

// The pr text lands before the sheets element, which is where workbookPr belongs. The r prefix is
// bound to relNs, so r:id on a sheet is in the Strict namespace when a test asks for Strict.
std::string workbook(const std::string& sheets, const std::string& pr = "", const std::string& ns = kMain,
                     const std::string& relNs = kRel) {
    return "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + relNs + "\">" + pr + "<sheets>" + sheets +
           "</sheets></workbook>";
}

// The before text goes between the start tag and sheetData, the place for cols. Data is pasted in
// unescaped, which lets tests pass broken markup; an empty string gives a sheet without rows.
std::string worksheet(const std::string& data, const std::string& ns = kMain, const std::string& before = "") {
    return "<worksheet xmlns=\"" + ns + "\">" + before + "<sheetData>" + data + "</sheetData></worksheet>";
}

// The type is just the last segment, such as "worksheet" or "styles", and is joined to relNs with
// a slash. Targets are pasted as they stand, so backslashes and percent escapes reach the reader
// unchanged.
std::string rel(const std::string& id, const std::string& type, const std::string& target,
                const std::string& relNs = kRel) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + relNs + "/" + type + "\" Target=\"" + target + "\"/>";
}

std::string rels(const std::string& body) { return "<Relationships xmlns=\"" + kPkgRel + "\">" + body + "</Relationships>"; }

// A one-sheet package around the given sheet data.
Parts oneSheet(const std::string& sheetData, const std::string& extraRels = "", Parts extra = {}) {
    // The order of these four parts is relied on elsewhere: tests replace p[1] (workbook) and p[3]
    // (sheet), and bombPackage takes the first three and supplies its own sheet. New parts must go
    // behind them. There is no [Content_Types].xml, so the reader has to manage without one.
    // Relationships in extraRels start at rId2, since rId1 is the sheet.
    Parts p = {
        {"_rels/.rels", packageRels()},
        {"xl/workbook.xml", workbook("<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>")},
        {"xl/_rels/workbook.xml.rels", rels(rel("rId1", "worksheet", "worksheets/sheet1.xml") + extraRels)},
        {"xl/worksheets/sheet1.xml", worksheet(sheetData)},
    };
    // The parameter is taken by value, so its strings can be moved out without touching what the
    // caller holds. Extra parts land behind the fixed four and leave their indexes alone.
    for (auto& e : extra) p.push_back(std::move(e));
    return p;
}

}  // namespace

TEST(XlsxPackage, StrictNamespacesReadLikeTransitional) {
    const std::string ns = "http://purl.oclc.org/ooxml/spreadsheetml/main";
    const std::string relNs = "http://purl.oclc.org/ooxml/officeDocument/relationships";
    const std::string sst = "<sst xmlns=\"" + ns + "\"><si><t>strict</t></si></sst>";
    // Two fonts and two cell formats, with format k naming font k. B2 has s="1" and so gets bold
    // Arial 12, while C2 names no format and falls back to format 0, Arial 10. The sizes differ so
    // that a mix-up of the two shows.
    const std::string styles = "<styleSheet xmlns=\"" + ns +
                               "\"><fonts><font><sz val=\"10\"/><name val=\"Arial\"/></font>"
                               "<font><b/><sz val=\"12\"/><name val=\"Arial\"/></font></fonts>"
                               "<cellXfs><xf fontId=\"0\"/><xf fontId=\"1\"/></cellXfs></styleSheet>";
    const auto path = writeZip({
        {"_rels/.rels", packageRels("/xl/workbook.xml", relNs)},
        {"xl/workbook.xml", workbook("<sheet name=\"Strict\" sheetId=\"1\" r:id=\"rId1\"/>",
                                     "<workbookPr date1904=\"true\"/>", ns, relNs)},
        {"xl/_rels/workbook.xml.rels",
         rels(rel("rId1", "worksheet", "worksheets/sheet1.xml", relNs) +
              rel("rId2", "sharedStrings", "sharedStrings.xml", relNs) + rel("rId3", "styles", "styles.xml", relNs))},
        {"xl/worksheets/sheet1.xml",
         worksheet("<row r=\"2\"><c r=\"B2\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"C2\"><v>0</v></c></row>", ns)},
        {"xl/sharedStrings.xml", sst},
        {"xl/styles.xml", styles},
    });
    const auto wb = readWorkbook(path);
    ASSERT_EQ(wb->sheets.size(), 1u);
    const Sheet& s = *wb->sheets[0];
    EXPECT_EQ(s.name, "Strict");
    // Here the flag is written as the word "true"; the 1904 test further down writes it as "1".
    // Both spellings must switch it on.
    EXPECT_TRUE(wb->date1904);
    EXPECT_EQ(wb->value(s, 2, 2).text, "strict");
    const auto font = wb->font(s, 2, 2);
    EXPECT_EQ(font.name, "Arial");
    EXPECT_EQ(font.size, 12.0);
    EXPECT_EQ(font.bold, true);
    // C2 has no s attribute, so this size comes from format 0 and not from its neighbour B2.
    EXPECT_EQ(wb->font(s, 2, 3).size, 10.0);
}

namespace {

// The forms a relationship target takes, each in a one-sheet package whose sheet holds 42
// in A1. `stylesTarget` and `stylesEntry` put a styles part behind the same form.
struct TargetForm {
    // Besides labelling the trace, this text becomes part of the file name in packageIn, so it
    // must differ between forms and be usable as a name.
    const char* what;
    // The two entry fields are the names stored in the zip, and the target fields are what the
    // relationships say. packageTarget counts from the package root, sheetTarget and stylesTarget
    // from the folder of the workbook part. A form works when the reader gets from target to
    // entry.
    std::string packageTarget, sheetTarget, entry, stylesTarget, stylesEntry;
};

const std::vector<TargetForm>& targetForms() {
    // The dot-dot row, traced from the folder xl: ".." leaves xl, "xl/sheets" enters a folder the
    // package does not have, the next ".." drops it again, and "worksheets/sheet1.xml" ends at
    // xl/worksheets/sheet1.xml. The path is resolved as text, so the folder in between need not
    // exist.
    static const std::vector<TargetForm> forms = {
        {"absolute", "/xl/workbook.xml", "/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml", "/xl/styles.xml",
         "xl/styles.xml"},
        {"dot-dot", "xl/workbook.xml", "../xl/sheets/../worksheets/sheet1.xml", "xl/worksheets/sheet1.xml",
         "../xl/styles.xml", "xl/styles.xml"},
        {"backslash", "xl\\workbook.xml", "worksheets\\sheet1.xml", "xl/worksheets/sheet1.xml", "theme\\..\\styles.xml",
         "xl/styles.xml"},
        {"percent escape", "xl/workbook.xml", "worksheets/my%20sheet.xml", "xl/worksheets/my sheet.xml",
         "my%20styles.xml", "xl/my styles.xml"},
        {"backslash entry name", "xl/workbook.xml", "worksheets/sheet1.xml", "xl\\worksheets\\sheet1.xml",
         "styles.xml", "xl\\styles.xml"},
        {"other folder", "book/main.xml", "data/one.xml", "book/data/one.xml", "look.xml", "book/look.xml"},
        {"letter case", "XL/Workbook.xml", "Worksheets/Sheet1.xml", "xl/worksheets/sheet1.xml", "STYLES.XML",
         "xl/styles.xml"},
        {"entry names in capitals", "xl/workbook.xml", "worksheets/sheet1.xml", "XL/Worksheets/Sheet1.xml",
         "styles.xml", "xl/STYLES.XML"},
        {"backslashed entry names in capitals", "xl/workbook.xml", "worksheets/sheet1.xml",
         "XL\\Worksheets\\Sheet1.xml", "styles.xml", "Xl\\Styles.xml"},
    };
    return forms;
}

std::string packageIn(const TargetForm& f, bool withStyles) {
    // Only the "other folder" form moves the workbook. The other forms keep the entry
    // xl/workbook.xml even where the target spells it "XL/Workbook.xml" or "xl\workbook.xml", so
    // the difference between target and entry is what gets tested.
    const std::string wbPart = f.packageTarget.find("book/") == 0 ? "book/main.xml" : "xl/workbook.xml";
    // A part's relationships sit in a _rels folder beside it, under the part's own name plus
    // .rels. For book/main.xml that is book/_rels/main.xml.rels, so this name must follow wbPart.
    const std::string relsPart = wbPart == "book/main.xml" ? "book/_rels/main.xml.rels" : "xl/_rels/workbook.xml.rels";
    // Without styles the relationship is left out as well, so the plain variant has no styles part
    // and no reference to one.
    const std::string stylesRel = withStyles ? rel("rId2", "styles", f.stylesTarget) : "";
    // Unlike oneSheet, this package declares its content types, because the painted copy test also
    // opens these originals with openpyxl, which looks there for the workbook part. The overrides
    // use the entry names, not the relationship targets.
    Parts parts = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/" + wbPart + "\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/" + f.entry + "\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
        {"_rels/.rels", packageRels(f.packageTarget)},
        {wbPart, workbook("<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>")},
        {relsPart, rels(rel("rId1", "worksheet", f.sheetTarget) + stylesRel)},
        {f.entry, worksheet("<row r=\"1\"><c r=\"A1\"><v>42</v></c></row>")},
    };
    // The smallest style sheet that can be told from none at all: one font named Arial, used by
    // the one cell format. It holds no fills, so a painted copy has to add them.
    if (withStyles)
        parts.push_back({f.stylesEntry, "<styleSheet xmlns=\"" + kMain +
                                            "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Arial\"/></font>"
                                            "</fonts><cellXfs count=\"1\"><xf fontId=\"0\"/></cellXfs></styleSheet>"});
    // Form and variant both go into the name, for instance "dot-dot-styled.xlsx". The painted copy
    // test needs that, since its originals must all still be there when the Python check runs at
    // the end.
    return writeZip(parts, std::string(f.what) + (withStyles ? "-styled" : "") + ".xlsx");
}

}  // namespace

TEST(XlsxPackage, RelationshipTargetsAbsoluteRelativeBackslashedAndEscaped) {
    for (const TargetForm& f : targetForms()) {
        // Nine forms in two variants make 18 packages. The plain variant shows that the sheet is
        // found; the styled one adds the same question for a second part.
        for (const bool withStyles : {false, true}) {
            SCOPED_TRACE(std::string(f.what) + (withStyles ? ", with styles" : ""));
            const auto wb = readWorkbook(packageIn(f, withStyles));
            ASSERT_EQ(wb->sheets.size(), 1u);
            EXPECT_EQ(wb->value(*wb->sheets[0], 1, 1).number, 42);
            if (withStyles) {
                // Arial is written nowhere but in the styles part, so seeing it proves that the
                // styles target was resolved too.
                EXPECT_EQ(wb->font(*wb->sheets[0], 1, 1).name, "Arial");
            }
        }
    }
}

// The painted copy finds the parts the reader found: each form read, painted in a cell
// the sheet holds and one it lacks, and saved. python3-openpyxl opens the copy with the
// fills in place wherever it opens the original and finds the styles (it resolves fewer
// forms than the office suite); for every form the copy's paint sits in the very entry the reader read, with
// no sheet part added beside it, and reads back.
TEST(XlsxPackage, EveryTargetFormSurvivesAPaintedCopy) {
    // Collects four entries per package: original, copy, sheet entry and "styled" or "plain". The
    // script slices them apart again with steps of four, so both sides must change together. One
    // Python run then covers the whole set.
    std::vector<std::string> args;
    for (const TargetForm& f : targetForms()) {
        for (const bool withStyles : {false, true}) {
            SCOPED_TRACE(std::string(f.what) + (withStyles ? ", with styles" : ""));
            const std::string original = packageIn(f, withStyles);
            const auto wb = readWorkbook(original);
            // A1 exists in the sheet and only needs another format. B2 on the next line has
            // neither a cell nor a row, so saving must add both.
            wb->sheets[0]->paint(1, 1, rgb(255, 255, 0));
            wb->sheets[0]->paint(2, 2, rgb(255, 255, 0));
            const auto copy = soronea::test::scratchDir() / (std::string("copy ") + f.what + (withStyles ? "-styled" : "") + ".xlsx");
            ASSERT_NO_THROW(savePaintedCopy(*wb, copy.string()));
            // Reading the copy back uses the project's own reader, which shows that reader and
            // writer agree with each other. The Python check below gives the independent view of
            // the same files.
            const auto back = readWorkbook(copy.string());
            EXPECT_EQ(back->value(*back->sheets[0], 1, 1).number, 42);
            EXPECT_EQ(back->fill(*back->sheets[0], 1, 1), rgb(255, 255, 0));
            EXPECT_EQ(back->fill(*back->sheets[0], 2, 2), rgb(255, 255, 0));
            args.insert(args.end(), {original, copy.string(), f.entry, withStyles ? "styled" : "plain"});
        }
    }
    // Faults are gathered and printed together, and any one makes the exit code 1. A styled
    // package may gain no entry; a plain one must gain exactly one, ending in styles.xml.
    // Originals that openpyxl cannot open are skipped, and the count of opened ones keeps the
    // check from passing on nothing. FFFFFF00 is the yellow painted above, with the alpha byte
    // first.
    const char* const check = R"PY(
import sys, zipfile
import openpyxl
bad, opened = [], 0
args = sys.argv[1:]
for original, copy, entry, styled in zip(args[0::4], args[1::4], args[2::4], args[3::4]):
    a, b = zipfile.ZipFile(original), zipfile.ZipFile(copy)
    added = sorted(set(b.namelist()) - set(a.namelist()))
    # only a styles part may be new, and only where the original had none
    if added != ([] if styled == "styled" else [n for n in added if n.endswith("styles.xml")]) or \
            (styled != "styled" and len(added) != 1):
        bad.append("%s: entries added %r" % (copy, added))
    sheet = b.read(entry).decode()
    if 'r="B2"' not in sheet or a.read(entry) == b.read(entry):
        bad.append("%s: %s was not painted" % (copy, entry))
    # openpyxl reads the styles from xl/styles.xml whatever the relationships say
    if "xl/styles.xml" not in b.namelist():
        continue
    try:
        openpyxl.load_workbook(original)["S"]
    except Exception:
        continue
    opened += 1
    try:
        ws = openpyxl.load_workbook(copy)["S"]
    except Exception as e:
        bad.append("%s: openpyxl cannot open the copy: %r" % (copy, e))
        continue
    if ws["A1"].value != 42:
        bad.append("%s: A1 is %r" % (copy, ws["A1"].value))
    for ref in ("A1", "B2"):
        f = ws[ref].fill
        if f.fill_type != "solid" or f.fgColor.rgb != "FFFFFF00":
            bad.append("%s: %s fill %r %r" % (copy, ref, f.fill_type, f.fgColor.rgb))
if opened == 0:
    bad.append("openpyxl opened none of the originals")
print("\n".join(bad))
sys.exit(1 if bad else 0)
)PY";
    EXPECT_EQ(soronea::test::runPython(check, args), 0);
}

TEST(XlsxPackage, CellsAndRowsWithoutReferencesFollowTheirNeighbours) {
    // A row without r follows the previous row, starting at 1, and a cell without r follows the
    // previous column. This gives A1 and B1, then C5 and D5 after the explicit jump, then A6 for
    // the last row.
    const auto path = writeZip(oneSheet("<row><c><v>1</v></c><c><v>2</v></c></row>"
                                        "<row r=\"5\"><c r=\"C5\"><v>3</v></c><c><v>4</v></c></row>"
                                        "<row><c><v>5</v></c></row>"));
    const auto wb = readWorkbook(path);
    const Sheet& s = *wb->sheets[0];
    struct Want {
        std::uint32_t row, col;
        double v;
    };
    for (const Want w : {Want{1, 1, 1}, Want{1, 2, 2}, Want{5, 3, 3}, Want{5, 4, 4}, Want{6, 1, 5}}) {
        const Cell* c = s.find(w.row, w.col);
        ASSERT_NE(c, nullptr) << w.row << "," << w.col;
        EXPECT_EQ(c->number, w.v);
    }
    // The count shows that the gaps, such as rows 2 to 4 or columns A and B of row 5, produced no
    // cells of their own.
    EXPECT_EQ(s.cells().size(), 5u);
}

TEST(XlsxPackage, UsedRangeComesFromTheCellsNotTheDimension) {
    // The dimension claims the whole grid, while the sheet holds just D7 and B9. The extent must
    // be the box around these two, rows 7 to 9 and columns 2 to 4, so its first column comes from
    // the later row and its last column from the earlier one.
    const std::string sheet = "<worksheet xmlns=\"" + kMain +
                              "\"><dimension ref=\"A1:XFD1048576\"/><sheetData>"
                              "<row r=\"7\"><c r=\"D7\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
                              "<row r=\"9\"><c r=\"B9\"><v>1</v></c></row></sheetData></worksheet>";
    Parts p = oneSheet("");
    p[3].second = sheet;
    const auto wb = readWorkbook(writeZip(p));
    const Extent& e = wb->sheets[0]->extent();
    EXPECT_EQ(e.firstRow, 7u);
    EXPECT_EQ(e.lastRow, 9u);
    EXPECT_EQ(e.firstCol, 2u);
    EXPECT_EQ(e.lastCol, 4u);
}

TEST(XlsxPackage, SheetWhosePartIsMissingStaysInOrderEmpty) {
    // Two ways of having no part: "Gone" has an empty relationship id, and "C" has a relationship
    // whose target is not in the package. Neither may stop the reading or shift the sheets that
    // follow, since callers address sheets by index.
    const auto path = writeZip({
        {"_rels/.rels", packageRels()},
        {"xl/workbook.xml", workbook("<sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/>"
                                     "<sheet name=\"Gone\" sheetId=\"2\" r:id=\"\" state=\"veryHidden\"/>"
                                     "<sheet name=\"C\" sheetId=\"3\" r:id=\"rId3\"/>")},
        {"xl/_rels/workbook.xml.rels", rels(rel("rId1", "worksheet", "worksheets/sheet1.xml") +
                                            rel("rId3", "worksheet", "worksheets/sheet3.xml"))},
        {"xl/worksheets/sheet1.xml", worksheet("")},
    });
    EXPECT_EQ(readSheetNames(path), (std::vector<std::string>{"A", "Gone", "C"}));
    const auto wb = readWorkbook(path);
    ASSERT_EQ(wb->sheets.size(), 3u);
    // The state here is "veryHidden", which must set the same flag as plain hiding.
    EXPECT_TRUE(wb->sheets[1]->hidden);
    EXPECT_TRUE(wb->sheets[2]->extent().empty);
}

TEST(XlsxPackage, SheetNamesReadOnlyTheWorkbookPart) {
    // The sheet part is garbage: listing names must not look at it.
    Parts p = oneSheet("");
    // Cut off in the middle of a tag, so that any attempt to parse the part must fail.
    p[3].second = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"";
    const auto path = writeZip(p);
    EXPECT_EQ(readSheetNames(path), std::vector<std::string>{"S"});
    // Reading the same file in full is refused. This shows the sheet part really is unreadable,
    // and that the names above came out because the part was left alone.
    EXPECT_EQ(failureOf(path), OpenFailure::Corrupt);
}

TEST(XlsxPackage, CellTypesAndCachedFormulaResults) {
    // The second string is split into the runs "ri" and "ch", which join to "rich". The rPh
    // element holds a pronunciation guide with a t element of its own, so a reader that collected
    // every t would append it to the text.
    const std::string sst = "<sst xmlns=\"" + kMain +
                            "\"><si><t>shared</t></si><si><r><t>ri</t></r><r><rPr><b/></rPr><t>ch</t></r>"
                            "<rPh><t>ルビ</t></rPh></si></sst>";
    const auto path = writeZip(oneSheet(
        "<row r=\"1\">"
        "<c r=\"A1\"><v>1.5</v></c>"
        "<c r=\"B1\" t=\"s\"><v>0</v></c>"
        "<c r=\"C1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>in_x000D_line</t></is></c>"
        "<c r=\"E1\" t=\"b\"><v>1</v></c>"
        "<c r=\"F1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
        "<c r=\"G1\" t=\"d\"><v>2024-01-31T12:00:00</v></c>"
        "<c r=\"H1\"><f>SUM(A1)</f></c>"
        "<c r=\"I1\" t=\"s\"><v>1</v></c>"
        "<c r=\"J1\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"K1\" t=\"e\"><f>SEQUENCE(2)</f><v>#SPILL!</v></c>"
        "<c r=\"L1\" t=\"e\"><v>#NEWFANGLED!</v></c>"
        "</row>",
        rel("rId2", "sharedStrings", "sharedStrings.xml"), {{"xl/sharedStrings.xml", sst}}));
    const auto wb = readWorkbook(path);
    const Sheet& s = *wb->sheets[0];
    // The expected number, text and error code are compared only for the kinds that use them; the
    // other fields are placeholders and are not looked at.
    struct Want {
        std::uint32_t col;
        ValueKind kind;
        double number;
        std::string text;
        std::int32_t error;
    };
    // For column 7 the ISO date becomes a serial number: 2024-01-01 is 45292, so 31 January is
    // 45322, and noon adds 0.5. In column 4 the escape _x000D_ stands for a carriage return, which
    // is why the expected text contains \r.
    const std::vector<Want> wants = {
        {1, ValueKind::Number, 1.5, "", 0},
        {2, ValueKind::Text, 0, "shared", 0},
        {3, ValueKind::Text, 0, "ab", 0},
        {4, ValueKind::Text, 0, "in\rline", 0},
        {5, ValueKind::Boolean, 1, "", 0},
        {6, ValueKind::Error, 0, "", kErrDiv0},
        {7, ValueKind::Date, 45322.5, "", 0},
        {8, ValueKind::Empty, 0, "", 0},  // a formula without a cached value
        {9, ValueKind::Text, 0, "rich", 0},  // phonetic run left out
        {10, ValueKind::Error, 0, "", kErrNA},
        {11, ValueKind::Error, 0, "", 2045},
        {12, ValueKind::Text, 0, "#NEWFANGLED!", 0},  // an error this build does not know shows as written
    };
    for (const auto& w : wants) {
        SCOPED_TRACE("column " + std::to_string(w.col));
        const Value v = wb->value(s, 1, w.col);
        EXPECT_EQ(v.kind, w.kind);
        // Booleans are compared through the number field as well: a true cell carries 1 there.
        if (w.kind == ValueKind::Number || w.kind == ValueKind::Date || w.kind == ValueKind::Boolean) {
            EXPECT_DOUBLE_EQ(v.number, w.number);
        }
        if (w.kind == ValueKind::Text) {
            EXPECT_EQ(v.text, w.text);
        }
        if (w.kind == ValueKind::Error) {
            EXPECT_EQ(v.errorCode, w.error);
        }
    }
    // "ri" plain, "ch" bold: bold varies, size and name do not.
    const auto font = wb->font(s, 1, 9);
    EXPECT_FALSE(font.bold.has_value());
    EXPECT_TRUE(font.size.has_value());
    EXPECT_TRUE(font.name.has_value());
}

TEST(XlsxPackage, SharedAndOwnTextsWhicheverIsBigger) {
    // The sheets' own texts (inline strings, formula results) and the shared strings end
    // in one pool, whichever of the two is copied into the other.
    const std::string sst = "<sst xmlns=\"" + kMain + "\"><si><t>one</t></si><si><t>two</t></si></sst>";
    // The shared strings amount to six bytes. With "x" the sheet's own texts total two bytes,
    // counting the "f" in D1, and with 5000 letters they total 5001, so each side is the bigger
    // one once.
    for (const std::string& own : {std::string("x"), std::string(5000, 'y')}) {
        SCOPED_TRACE(own.size());
        const auto wb = readWorkbook(writeZip(oneSheet(
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c>"
            "<c r=\"B1\" t=\"inlineStr\"><is><t>" + own + "</t></is></c>"
            "<c r=\"C1\" t=\"s\"><v>0</v></c><c r=\"D1\" t=\"str\"><v>f</v></c></row>",
            rel("rId2", "sharedStrings", "sharedStrings.xml"), {{"xl/sharedStrings.xml", sst}})));
        const Sheet& s = *wb->sheets[0];
        // A1 points to index 1 and C1 to index 0, the reverse of the cell order. With own texts
        // standing in between, an offset that was not adjusted when the pools were joined would
        // give a wrong text here.
        EXPECT_EQ(wb->value(s, 1, 1).text, "two");
        EXPECT_EQ(wb->value(s, 1, 2).text, own);
        EXPECT_EQ(wb->value(s, 1, 3).text, "one");
        EXPECT_EQ(wb->value(s, 1, 4).text, "f");
    }
}

TEST(XlsxPackage, Date1904SerialsAreKeptInThe1900System) {
    const std::string styles = "<styleSheet xmlns=\"" + kMain +
                               "\"><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    // Both cells store 0. A1 uses format 14, a date, and B1 names no format, so the pair shows
    // that the shift between date systems touches dates and leaves plain numbers alone.
    Parts p = oneSheet("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\"><v>0</v></c></row>",
                       rel("rId2", "styles", "styles.xml"), {{"xl/styles.xml", styles}});
    // p[1] is the workbook part in oneSheet's order. It is replaced because oneSheet offers no way
    // to pass workbookPr.
    p[1].second = workbook("<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>", "<workbookPr date1904=\"1\"/>");
    const auto wb = readWorkbook(writeZip(p));
    const Sheet& s = *wb->sheets[0];
    EXPECT_EQ(wb->value(s, 1, 1).kind, ValueKind::Date);
    // In the 1900 system 1 January 1900 is day 1. The year 1900 counts 366 days there, because the
    // system includes a 29 February that never was, and the three years after it have 365 each: 1
    // + 366 + 3 * 365 = 1462.
    EXPECT_EQ(wb->value(s, 1, 1).number, 1462);  // 1904-01-01
    EXPECT_EQ(wb->value(s, 1, 2).kind, ValueKind::Number);
    EXPECT_EQ(wb->value(s, 1, 2).number, 0);
}

// The office suite's reading of a few style details: a boolean attribute written "0" or
// "false" is off, the built-in number formats it shows as dates and times (the East Asian
// ones among them) make date cells, and a two-section code shows zero with its first section.
TEST(XlsxPackage, BoldOffBuiltInDateFormatsAndZeroUnderTwoSections) {
    // The first three mean not bold (absent, "0", "false") and the last three bold. The check
    // below relies on this split with k >= 3, so a new spelling must go on the right side and the
    // limit must move with it.
    const char* bolds[] = {"", "<b val=\"0\"/>", "<b val=\"false\"/>", "<b/>", "<b val=\"1\"/>", "<b val=\"true\"/>"};
    std::string fonts, xfs, boldRow, dateRow;
    for (std::size_t k = 0; k < std::size(bolds); ++k) {
        fonts += std::string("<font>") + bolds[k] + "<sz val=\"11\"/><name val=\"Calibri\"/></font>";
        // Format k names font k, so the cells A1 to F1 each show one spelling. These formats take
        // the indexes 0 to 5 and must come first, because the date formats count on from there.
        xfs += "<xf numFmtId=\"0\" fontId=\"" + std::to_string(k) + "\"/>";
        boldRow += "<c r=\"" + std::string(1, char('A' + k)) + "1\" s=\"" + std::to_string(k) + "\"><v>1</v></c>";
    }
    std::vector<int> dateIds, numberIds;
    for (int id = 0; id <= 58; ++id) {
        // The ranges give 9 + 10 + 3 + 9 = 31 date formats; the other 28 ids up to 58 must stay
        // numbers, among them 23 to 26, 37 to 44, 48 and 49.
        const bool date = (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || id >= 50;
        (date ? dateIds : numberIds).push_back(id);
    }
    // Dates first, then numbers, so that the position alone tells the expected kind: k below
    // dateIds.size() is a date. The order here is also the column order in row 2.
    std::vector<int> ids = dateIds;
    ids.insert(ids.end(), numberIds.begin(), numberIds.end());
    // With six bold formats ahead, id number k of the list is cell format 6 + k.
    const std::size_t firstIdXf = std::size(bolds);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        xfs += "<xf numFmtId=\"" + std::to_string(ids[k]) + "\" fontId=\"0\"/>";
        // 59 ids run past column Z, up to BG, so the reference has to come from cellReference and
        // not from adding to a letter as in row 1. The value is the same in each cell, which
        // leaves the format as the sole reason for a different kind.
        dateRow += "<c r=\"" + cellReference(2, std::uint32_t(k + 1)) + "\" s=\"" + std::to_string(firstIdXf + k) +
                   "\"><v>45000.25</v></c>";
    }
    // 6 + 59 = 65, so the two custom formats are cell formats 65 and 66. The line that appends
    // them must stay behind the loop over the ids.
    const std::size_t sectionsXf = firstIdXf + ids.size();
    xfs += "<xf numFmtId=\"164\" fontId=\"0\"/><xf numFmtId=\"165\" fontId=\"0\"/>";
    const std::string styles = "<styleSheet xmlns=\"" + kMain +
                               "\"><numFmts><numFmt numFmtId=\"164\" formatCode=\"#,##0;[Red]-#,##0\"/>"
                               "<numFmt numFmtId=\"165\" formatCode=\"0.00;(0.00)\"/></numFmts><fonts>" +
                               fonts + "</fonts><cellXfs>" + xfs + "</cellXfs></styleSheet>";
    std::string sectionsRow;
    const double values[] = {0, -5};
    // The column is v * 2 + f + 1: A3 and B3 hold 0 under the two formats, C3 and D3 hold -5 under
    // the same two.
    for (std::size_t v = 0; v < 2; ++v)
        for (std::size_t f = 0; f < 2; ++f)
            sectionsRow += "<c r=\"" + cellReference(3, std::uint32_t(v * 2 + f + 1)) + "\" s=\"" +
                           std::to_string(sectionsXf + f) + "\"><v>" + std::to_string(values[v]) + "</v></c>";
    Parts p = oneSheet("<row r=\"1\">" + boldRow + "</row><row r=\"2\">" + dateRow + "</row><row r=\"3\">" +
                           sectionsRow + "</row>",
                       rel("rId2", "styles", "styles.xml"), {{"xl/styles.xml", styles}});
    const auto wb = readWorkbook(writeZip(p));
    const Sheet& s = *wb->sheets[0];
    for (std::size_t k = 0; k < std::size(bolds); ++k) {
        SCOPED_TRACE(bolds[k]);
        EXPECT_EQ(wb->font(s, 1, std::uint32_t(k + 1)).bold, k >= 3);
    }
    for (std::size_t k = 0; k < ids.size(); ++k) {
        SCOPED_TRACE("numFmtId " + std::to_string(ids[k]));
        EXPECT_EQ(wb->value(s, 2, std::uint32_t(k + 1)).kind, k < dateIds.size() ? ValueKind::Date : ValueKind::Number);
    }
    // Zero takes the first section, giving "0" and "0.00". For -5 the second section applies and
    // supplies the sign itself: the first format writes a minus, the second writes parentheses
    // instead of one.
    const char* shown[] = {"0", "0.00", "-5", "(5.00)"};
    for (std::uint32_t c = 1; c <= 4; ++c) EXPECT_EQ(displayText(*wb, s, 3, c), shown[c - 1]) << "C" << c;
}

TEST(XlsxPackage, RowAndColumnStylesGiveEmptyCellsTheirFont) {
    // The solid green fill stands at index 2, behind an empty pattern and gray125, the two that
    // writers customarily put first. Format 1 is bold Arial 14 on green, and format 2 is Courier
    // New 9 without a fill.
    const std::string styles = "<styleSheet xmlns=\"" + kMain +
                               "\"><fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
                               "<font><b/><sz val=\"14\"/><name val=\"Arial\"/></font>"
                               "<font><sz val=\"9\"/><name val=\"Courier New\"/></font></fonts>"
                               "<fills><fill><patternFill/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
                               "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF00FF00\"/></patternFill></fill>"
                               "</fills><cellXfs><xf fontId=\"0\"/><xf fontId=\"1\" fillId=\"2\"/><xf fontId=\"2\"/>"
                               "</cellXfs></styleSheet>";
    Parts p = oneSheet("<row r=\"2\" s=\"1\" customFormat=\"1\"><c r=\"A2\"><v>1</v></c></row>"
                       "<row r=\"3\" s=\"1\"/>",
                       rel("rId2", "styles", "styles.xml"), {{"xl/styles.xml", styles}});
    // oneSheet cannot place a cols element, so the sheet part is swapped for one that has it ahead
    // of the same rows. Columns 3 and 4 get format 2, which lets C2 show a row style and a column
    // style competing.
    p[3].second = worksheet("<row r=\"2\" s=\"1\" customFormat=\"1\"><c r=\"A2\"><v>1</v></c></row><row r=\"3\" s=\"1\"/>",
                            kMain, "<cols><col min=\"3\" max=\"4\" style=\"2\" width=\"9\"/></cols>");
    const auto wb = readWorkbook(writeZip(p));
    const Sheet& s = *wb->sheets[0];
    // Row 7 does not occur in the file, so D7 can get its font only from the column, and E7,
    // outside the cols range, falls back to format 0. The last field is the fill: green appears
    // just where the row style applies.
    const std::vector<soronea::test::WantFont> wants = {
        {2, 1, "Calibri", 11, false, std::nullopt},  // the cell's own (default) format beats its row's
        {2, 5, "Arial", 14, true, rgb(0, 255, 0)},   // row style
        {2, 3, "Arial", 14, true, rgb(0, 255, 0)},   // row beats column
        {3, 5, "Calibri", 11, false, std::nullopt},  // s without customFormat is no row style
        {7, 4, "Courier New", 9, false, std::nullopt},  // column style
        {7, 5, "Calibri", 11, false, std::nullopt},
    };
    soronea::test::expectFonts(*wb, s, wants);
}

TEST(XlsxPackage, TheFirstFillIsNoFillWhateverAWriterPutThere) {
    // Some writers fill the first fill in, which every unstyled cell names; the office
    // suite draws no fill there, and a cell that names another solid fill keeps it.
    const std::string styles = "<styleSheet xmlns=\"" + kMain +
                               "\"><fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                               "<fills><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF000000\"/></patternFill></fill>"
                               "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF00FF00\"/></patternFill></fill>"
                               "</fills><cellXfs><xf fontId=\"0\"/><xf fontId=\"0\" fillId=\"1\"/></cellXfs></styleSheet>";
    // A1 names no format and C1 does not exist, so both end at format 0, whose fill is the first
    // one, solid black in this file. B1 uses format 1 and with it the second fill.
    Parts p = oneSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" s=\"1\"><v>2</v></c></row>",
                       rel("rId2", "styles", "styles.xml"), {{"xl/styles.xml", styles}});
    const auto wb = readWorkbook(writeZip(p));
    const Sheet& s = *wb->sheets[0];
    // Nothing rather than black: reporting the first fill would colour each unstyled cell of such
    // a file.
    EXPECT_EQ(wb->fill(s, 1, 1), std::nullopt);
    EXPECT_EQ(wb->fill(s, 1, 3), std::nullopt);
    EXPECT_EQ(wb->fill(s, 1, 2), std::optional<Rgb>(rgb(0, 255, 0)));
}

TEST(XlsxPackage, HostileAndBrokenInputGetsItsReason) {
    // The entity would expand to four harmless letters. The part is refused all the same, so what
    // counts is the declaration and not the size of its expansion.
    const std::string doctypeSst = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaa\">]><sst xmlns=\"" +
                                   kMain + "\"><si><t>&a;</t></si></sst>";
    struct Case {
        const char* what;
        Parts parts;
        OpenFailure want;
    };
    // The grid ends at column XFD, number 16384, and row 1048576, and the first cases step exactly
    // one past it. In the unreferenced case the second cell would follow XFD1 and become column
    // 16385. The string index case has no shared strings part at all, so even index 0 would be out
    // of range.
    const std::vector<Case> cases = {
        {"cell beyond column XFD", oneSheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"), OpenFailure::Corrupt},
        {"row beyond the grid", oneSheet("<row r=\"1048577\"><c><v>1</v></c></row>"), OpenFailure::Corrupt},
        {"cell reference beyond the grid", oneSheet("<row r=\"1\"><c r=\"A1048577\"><v>1</v></c></row>"),
         OpenFailure::Corrupt},
        {"unreferenced cells running past XFD", oneSheet("<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>"),
         OpenFailure::Corrupt},
        {"DOCTYPE with entity", oneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                                         rel("rId2", "sharedStrings", "sharedStrings.xml"),
                                         {{"xl/sharedStrings.xml", doctypeSst}}),
         OpenFailure::Corrupt},
        {"undeclared entity", oneSheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&lol;</t></is></c></row>"),
         OpenFailure::Corrupt},
        {"mismatched tags", oneSheet("<row r=\"1\"><c r=\"A1\"><v>1</c></v></row>"), OpenFailure::Corrupt},
        {"shared string index past the table", oneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"),
         OpenFailure::Corrupt},
        {"no workbook part", Parts{{"hello.txt", "hi"}}, OpenFailure::Unsupported},
        // a record whose body runs past the part
        {"binary workbook cut short", Parts{{"_rels/.rels", packageRels("xl/workbook.bin")}, {"xl/workbook.bin", "\x01\x02"}},
         OpenFailure::Corrupt},
        {"duplicate entry up to letter case",
         [] {
             // Entry names match regardless of letter case, as the target forms above require.
             // This second entry therefore answers to the same name as xl/worksheets/sheet1.xml,
             // and the package no longer says which of the two is the sheet.
             Parts p = oneSheet("");
             p.push_back({"XL/Worksheets/Sheet1.xml", worksheet("")});
             return p;
         }(),
         OpenFailure::Corrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The packages share the default name, so each is written and read within the same
        // expression.
        EXPECT_EQ(failureOf(writeZip(c.parts)), c.want);
    }
}

// A package whose part lost one byte to damage, or whose entry states another checksum, is
// refused as broken: a stored part still parses, so only the checksum tells. The parts
// read whole (shared strings) and the streamed ones (a sheet) alike; Python's zipfile writes
// the packages.
TEST(XlsxPackage, APartWithAByteOrItsChecksumAlteredIsRefusedAsBroken) {
    const auto dir = soronea::test::scratchDir() / "damaged";
    // Flipping the lowest bit of the second byte turns 4242 into 4342 and "kept" into "kdpt":
    // well-formed XML with plausible content. Storing without compression is what lets the script
    // find the text in the file. For the other pair the checksum must occur exactly twice, in the
    // local and the central header, or the replacement could hit other bytes; the assertion checks
    // that.
    ASSERT_EQ(soronea::test::runPython(R"PY(
import os, struct, sys, zipfile
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
parts = {
    "[Content_Types].xml": '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="xml" ContentType="application/xml"/></Types>',
    "_rels/.rels": '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" '
        'Target="xl/workbook.xml"/></Relationships>' % (pkg, rel),
    "xl/workbook.xml": '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="S" sheetId="1" r:id="rId1"/>'
        '</sheets></workbook>' % (main, rel),
    "xl/_rels/workbook.xml.rels": '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/worksheet" '
        'Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%s/sharedStrings" '
        'Target="sharedStrings.xml"/></Relationships>' % (pkg, rel, rel),
    "xl/worksheets/sheet1.xml": '<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c>'
        '<c r="B1"><v>4242</v></c></row></sheetData></worksheet>' % main,
    "xl/sharedStrings.xml": '<sst xmlns="%s"><si><t>kept text</t></si></sst>' % main,
}
def write(name, method):
    with zipfile.ZipFile(os.path.join(out, name), "w", method) as z:
        for part, text in parts.items():
            z.writestr(part, text)
    return os.path.join(out, name)
write("intact.xlsx", zipfile.ZIP_DEFLATED)
for part, needle in (("xl/worksheets/sheet1.xml", b"4242"), ("xl/sharedStrings.xml", b"kept")):
    tag = part.split("/")[-1].split(".")[0]
    # stored: a digit or a letter of the part's text altered, the checksum left as it was
    path = write(tag + "-byte.xlsx", zipfile.ZIP_STORED)
    data = bytearray(open(path, "rb").read())
    at = data.index(needle)
    data[at + 1] ^= 0x01
    open(path, "wb").write(data)
    # deflated: the part's checksum, in both headers, no longer its bytes'
    path = write(tag + "-crc.xlsx", zipfile.ZIP_DEFLATED)
    data = bytearray(open(path, "rb").read())
    info = zipfile.ZipFile(path).getinfo(part)
    crc, wrong = struct.pack("<I", info.CRC), struct.pack("<I", info.CRC ^ 0x00010000)
    assert data.count(crc) == 2, data.count(crc)
    open(path, "wb").write(bytes(data).replace(crc, wrong))
)PY",
                                       {dir.string()}),
              0);
    // The undamaged package comes first. Only if it opens with the right values can the refusals
    // below be put down to the altered bytes.
    const auto intact = readWorkbook((dir / "intact.xlsx").string());
    EXPECT_EQ(intact->value(*intact->sheets[0], 1, 1).text, "kept text");
    EXPECT_EQ(intact->value(*intact->sheets[0], 1, 2).number, 4242);
    for (const char* name : {"sheet1-byte", "sheet1-crc", "sharedStrings-byte", "sharedStrings-crc"}) {
        SCOPED_TRACE(name);
        const auto path = (dir / (std::string(name) + ".xlsx")).string();
        // The exception is caught here because the test also checks the wording that belongs to
        // the failure. Opening without an exception is reported explicitly, since the loop would
        // otherwise go on in silence.
        try {
            readWorkbook(path);
            ADD_FAILURE() << "opened";
        } catch (const OpenError& e) {
            EXPECT_EQ(e.failure(), OpenFailure::Corrupt) << e.what();
            EXPECT_EQ(reasonText(e.failure()), "ファイルが破損しています");
        }
    }
}

TEST(XlsxPackage, DeepNestingIsRefusedNotRecursed) {
    std::string deep;
    // The tags are left open, 100000 levels deep. A parser that called itself for each level could
    // exhaust the stack and take the test process down, whereas the test expects an ordinary
    // failure value.
    for (int i = 0; i < 100000; ++i) deep += "<x>";
    EXPECT_EQ(failureOf(writeZip(oneSheet("<row r=\"1\">" + deep + "</row>"))), OpenFailure::Corrupt);
}

TEST(XlsxPackage, FileSystemAndContainerFailures) {
    const auto dir = soronea::test::scratchDir();
    EXPECT_EQ(failureOf((dir / "nothing-here.xlsx").string()), OpenFailure::NotFound);

    const auto good = writeZip(oneSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    std::ifstream in(good, std::ios::binary);
    // The empty braces are a default iterator, which marks the end of the stream, so this reads
    // the whole package into memory for cutting up below.
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    struct Case {
        const char* what;
        std::string bytes;
        OpenFailure want;
    };
    // Half a package still begins with the zip signature but has lost the directory at its end, so
    // it counts as damaged. The other two never were packages: the file name does not matter, and
    // an empty file is treated like a foreign one.
    const std::vector<Case> cases = {
        {"truncated zip", bytes.substr(0, bytes.size() / 2), OpenFailure::Corrupt},
        {"a text named .xlsx", "just some words", OpenFailure::Unsupported},
        {"empty file", "", OpenFailure::Unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir / "case.xlsx";
        // The stream is a temporary and closes at the end of this statement, so the bytes are on
        // file before failureOf opens it. Truncating removes what the previous case left.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(failureOf(path.string()), c.want);
    }
}

namespace {

// A part of `size` spaces behind a worksheet start tag, made on the fly so that the test
// holds only the compressed bytes.
struct SpacesSource {
    // The size is the length of the whole part, start tag included, and done counts the bytes
    // handed out so far. The spaces therefore number size minus the length of head.
    std::uint64_t size, done = 0;
    std::string head;
};

// A libzip source callback: the library asks for the content piece by piece while it writes the
// archive, and state carries the position from one call to the next.
zip_int64_t spaces(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<SpacesSource*>(state);
    switch (cmd) {
    // Opening resets the position, so a source opened a second time delivers the same bytes from
    // the start.
    case ZIP_SOURCE_OPEN: s->done = 0; return 0;
    case ZIP_SOURCE_READ: {
        auto* out = static_cast<char*>(data);
        // The last read is cut to what is left, and after that n is 0, which tells libzip that the
        // data has ended.
        const std::uint64_t n = std::min<std::uint64_t>(len, s->size - s->done);
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t at = s->done + i;
            // The position in the whole part decides, not the index in this buffer, so the start
            // tag comes out right even when a read ends in the middle of it.
            out[i] = at < s->head.size() ? s->head[at] : ' ';
        }
        s->done += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = s->size;
        // Just the size is marked as known. The return value must be the size of the structure, as
        // libzip expects from this command.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
    // Nothing to release: the state is a local variable of bombPackage.
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Seeking is not listed, so libzip can only read the source from front to back. The -1
        // ends the argument list and must stay last.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

std::string bombPackage(std::uint64_t sheetBytes) {
    const auto path = (soronea::test::scratchDir() / "bomb.xlsx").string();
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    const Parts small = oneSheet("");
    // Takes the relationships and the workbook, and stops before index 3, the small sheet, whose
    // place the generated part takes. The buffers are not copied, so small has to live until
    // zip_close.
    for (std::size_t i = 0; i < 3; ++i)
        zip_file_add(z, small[i].first.c_str(), zip_source_buffer(z, small[i].second.data(), small[i].second.size(), 0), 0);
    SpacesSource state{sheetBytes, 0, "<worksheet xmlns=\"" + kMain + "\"><sheetData>"};
    zip_file_add(z, "xl/worksheets/sheet1.xml", zip_source_function(z, spaces, &state), 0);
    // The archive is written here: libzip now calls spaces and compresses what it returns. Both
    // state and small must still exist at this point.
    if (zip_close(z) != 0) throw std::runtime_error("zip_close");
    return path;
}

// Rewrites the inflated size that the local and central headers of `entry` claim.
void claimSize(const std::string& path, const std::string& entry, std::uint32_t claimed) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    auto put = [&](std::size_t at) {
        // Zip headers store numbers with the lowest byte first, so 1000, which is 0x3E8, becomes
        // E8 03 00 00.
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((claimed >> (8 * i)) & 0xFF);
    };
    // The name follows the fixed part of a header, 30 bytes in a local one and 46 in a central
    // one. Stepping back by that much must land on the signature, so a chance occurrence of the
    // name elsewhere is left alone. The inflated size lies at offset 22 or 24 of the header. Bytes
    // are replaced in place, so no offset in the archive moves.
    for (std::size_t at = 0; (at = bytes.find(entry, at)) != std::string::npos; at += entry.size()) {
        if (at >= 30 && bytes.compare(at - 30, 4, "PK\x03\x04") == 0) put(at - 30 + 22);
        if (at >= 46 && bytes.compare(at - 46, 4, "PK\x01\x02") == 0) put(at - 46 + 24);
    }
    f.seekp(0);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(XlsxPackage, PartInflatingPastTheBoundIsRefused) {
    // One mebibyte more than the bound allows. The part is nearly all spaces, so the file on disk
    // stays small compared with what it inflates to.
    const std::string path = bombPackage(limits::kMaxPartBytes + (1u << 20));
    EXPECT_EQ(failureOf(path), OpenFailure::TooLarge);
    // The same part behind headers that claim it is small.
    claimSize(path, "xl/worksheets/sheet1.xml", 1000);
    // With a false size the reader may notice the bound first or the contradiction with the
    // header, and both answers are accepted. What matters is that the claim of 1000 bytes does not
    // get the part read.
    const OpenFailure lying = failureOf(path);
    EXPECT_TRUE(lying == OpenFailure::TooLarge || lying == OpenFailure::Corrupt) << reasonText(lying);
}
