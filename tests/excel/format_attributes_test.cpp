// The formats and structure of cells (fills, borders, alignment, underlines, notes,
// hidden lines) as independent writers put them: openpyxl, libxlsxwriter and xlwt, and
// LibreOffice converting the openpyxl workbook to its own and the older formats.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "excel/cell_reference.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"
#include "tests/support/dump_tool.h"
#include "tests/support/format_checks.h"
#include "tests/support/workbook_builder.h"

using namespace soronea::excel;
using soronea::test::WantFormat;

namespace {

// Each put() stores the cell's own address as its text, so A1 holds "A1" and a styled cell is
// never blank. The raw string leaves "two\nlines" for Python to interpret, which makes it a real
// line break in the note. The addresses are tied to kCommon, kXlsxOnly and the line list of the
// dump test, so moving a cell here means changing those too. Hiding row 8 and the column group J:K
// is what makes K8 expect both "row" and "column".
const char* kOpenpyxl = R"PY(
import sys
import openpyxl
from openpyxl.comments import Comment
from openpyxl.styles import Alignment, Border, Color, Font, GradientFill, PatternFill, Side

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "F"
def put(ref, **kw):
    c = ws[ref]
    c.value = ref
    for k, v in kw.items():
        setattr(c, k, v)
put("A1", font=Font(color="FFFF0000"))
put("A2", font=Font(color=Color(theme=4, tint=0.3999755851924192)))
put("A3", font=Font(italic=True))
put("A4", font=Font(underline="double"))
put("A5", font=Font(underline="singleAccounting"))
put("A6", font=Font(strike=True))
put("A7", font=Font(underline="single", color="FF0000FF"))
put("B1", fill=PatternFill("solid", fgColor="FF00FF00"))
put("B2", fill=PatternFill("darkGrid", fgColor="FFFF0000", bgColor="FF0000FF"))
put("B3", fill=GradientFill(stop=("FFFF0000", "FF0000FF")))
put("B4", fill=PatternFill("solid", fgColor=Color(indexed=10)))
put("C1", border=Border(left=Side("thin", color="FFFF0000"), bottom=Side("double", color="FF0000FF")))
put("C2", border=Border(diagonal=Side("dashDot", color="FF00FF00"), diagonalUp=True, diagonalDown=True))
put("C3", border=Border(top=Side("medium")))
put("C4", border=Border(right=Side("hair", color="FF808080"), top=Side("mediumDashDotDot", color="FF000000")))
put("D1", alignment=Alignment(horizontal="center", vertical="top", wrap_text=True))
put("D2", alignment=Alignment(horizontal="right", indent=2))
put("D3", alignment=Alignment(text_rotation=135))
put("D4", alignment=Alignment(text_rotation=255))
put("D5", alignment=Alignment(horizontal="distributed", vertical="center", shrink_to_fit=True))
put("E1", number_format='0.000"kg"')
put("E2", number_format="0.00%")
put("F1")
ws["F1"].comment = Comment("note text", "Alice")
put("F2")
ws["F2"].comment = Comment("two\nlines", "Bob")
put("G1")
ws.merge_cells("G1:H2")
ws["A8"] = "hidden row"
ws.row_dimensions[8].hidden = True
ws["J1"] = "hidden column"
ws.column_dimensions.group("J", "K", hidden=True)
wb.save(sys.argv[1])
)PY";

// What every writer and converter keeps of the openpyxl workbook.
const std::vector<WantFormat> kCommon = {
    {"A1", "font_color=#FF0000"},
    {"A3", "italic=true"},
    {"A4", "underline=double"},
    {"A6", "strike=true"},
    {"A7", "font_color=#0000FF; underline=single"},
    {"B1", "fill=solid #00FF00"},
    {"B4", "fill=solid #FF0000"},
    {"C1", "border=left=thin #FF0000 bottom=double #0000FF"},
    {"C3", "border=top=medium #000000"},
    {"D1", "alignment=center top wrap"},
    {"D2", "alignment=right bottom indent=2"},
    {"E1", "number_format=0.000\"kg\""},
    {"E2", "number_format=0.00%"},
    {"G1", "merge=G1:H2"},
    {"H2", "merge=G1:H2"},
    {"A8", "hidden=row"},
    {"J1", "hidden=column"},
    {"K8", "hidden=row column"},
    {"L1", ""},
    {"A9", ""},
};

// What the xlsx itself holds beyond that: LibreOffice blends a pattern into one solid
// colour, aligns rotated text to the right and leaves the authors of notes out.
const std::vector<WantFormat> kXlsxOnly = {
    {"B2", "fill=darkGrid #FF0000 #0000FF"},
    {"D3", "alignment=general bottom rotation=135"},
    {"F1", "comment=[Alice] note text"},
    {"F2", "comment=[Bob] two\nlines"},
    {"A2", "font_color=#95B3D7"},
    {"A5", "underline=singleAccounting"},
    {"B3", "fill=gradient #FF0000 #0000FF"},
    {"C2", "border=diagonalUp=dashDot #00FF00 diagonalDown=dashDot #00FF00"},
    {"C4", "border=right=hair #808080 top=mediumDashDotDot #000000"},
    {"D4", "alignment=general bottom rotation=255"},
    {"D5", "alignment=distributed center shrink"},
};

// Runs soffice without a window and returns the path of the converted file, or an empty string
// when the command exits with an error. The profile under outDir keeps the conversion apart from
// the user's own LibreOffice settings and any instance already running on them.
std::string convert(const std::string& from, const std::string& to, const std::string& outDir) {
    const std::string cmd = "soffice -env:UserInstallation=file://" + outDir + "/profile --headless --convert-to '" +
                            to + "' --outdir '" + outDir + "' '" + from + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    // soffice picks the output name itself, from the input's stem and the target extension, so the
    // path is rebuilt here: formats.xlsx converted to "ods" gives outDir/formats.ods. Cutting at
    // ':' drops an export filter name if one follows the extension; without a colon, find returns
    // npos and the whole string stays.
    const auto stem = std::filesystem::path(from).stem().string();
    return outDir + "/" + stem + "." + to.substr(0, to.find(':'));
}

// Empty strings stand for failure: an empty xlsx means the Python script failed and converted has
// no entries, while an empty path inside converted means that one conversion failed.
struct Written {
    std::string xlsx;
    std::map<std::string, std::string> converted;  // by extension
};

// Builds the fixtures on the first call and hands the same object to every later caller in the
// process, so the Python run and the three conversions happen once. A failure is kept as well and
// is not retried, which is why each caller asserts on the paths before reading.
const Written& written() {
    static Written w = [] {
        Written x;
        const auto dir = soronea::test::scratchDir();
        x.xlsx = (dir / "formats.xlsx").string();
        // Without the source workbook there is nothing to convert, so the path is cleared and the
        // conversions are skipped.
        if (soronea::test::runPython(kOpenpyxl, {x.xlsx}) != 0) {
            x.xlsx.clear();
            return x;
        }
        const auto out = (dir / "converted").string();
        std::filesystem::create_directories(out);
        // The same string serves as soffice's target format and as the map key that
        // expectConverted looks up. A conversion that fails stores an empty path, so the other
        // formats can still be tested.
        for (const std::string to : {"ods", "fods", "xls"}) x.converted[to] = convert(x.xlsx, to, out);
        return x;
    }();
    return w;
}

}  // namespace

TEST(FormatAttributes, OpenpyxlWorkbookReadsEveryAttribute) {
    const Written& w = written();
    ASSERT_FALSE(w.xlsx.empty()) << "openpyxl did not write the fixture";
    const auto book = readWorkbook(w.xlsx);
    // The xlsx must satisfy both lists, since no conversion has had a chance to drop anything.
    soronea::test::expectFormats(*book, *book->sheets[0], kCommon, "xlsx");
    soronea::test::expectFormats(*book, *book->sheets[0], kXlsxOnly, "xlsx");
}

// Checks one converted copy against kCommon and then its two notes. It has to return void, because
// a failing ASSERT leaves the function with a plain return.
void expectConverted(const std::string& ext) {
    const Written& w = written();
    ASSERT_FALSE(w.xlsx.empty()) << "openpyxl did not write the fixture";
    // at() throws for an unknown key, so ext must be one of the extensions written() converts to.
    // The xlsx check has to come first, because the map is empty when the script failed.
    const std::string& path = w.converted.at(ext);
    ASSERT_FALSE(path.empty()) << "LibreOffice did not convert to " << ext;
    const auto book = readWorkbook(path);
    soronea::test::expectFormats(*book, *book->sheets[0], kCommon, ext);
    const Sheet& sheet = *book->sheets[0];
    // Only the text of a note is compared, as the converted files lose the authors. Taking cell as
    // std::string makes the == "F1" below compare characters rather than pointers.
    for (const std::string cell : {"F1", "F2"}) {
        const auto [row, col] = soronea::test::cellAt(cell);
        // Asserted rather than expected, because the next line dereferences the note.
        ASSERT_NE(sheet.noteAt(row, col), nullptr) << ext << " " << cell;
        EXPECT_EQ(sheet.noteAt(row, col)->text, cell == "F1" ? "note text" : "two\nlines") << ext;
    }
}

TEST(FormatAttributes, LibreOfficeXlsKeepsWhatBiff8Holds) { expectConverted("xls"); }
TEST(FormatAttributes, LibreOfficeOdsKeepsWhatItsStylesHold) { expectConverted("ods"); }
// The flat form is a single XML document instead of a zip package, yet it must meet the same
// kCommon list.
TEST(FormatAttributes, LibreOfficeFlatOdsKeepsWhatItsStylesHold) { expectConverted("fods"); }

namespace {

// Workbooks the office suite saved in more than one format: each attribute a format holds
// reads alike from every one.
struct Twin {
    const char* reference;  // the xlsx
    const char* other;
};
// Paths are relative to the corpus directory. One xlsx may serve several pairs: the merge_cells
// workbook is the reference for its xlsb, XML and xls copies.
const Twin kTwins[] = {
    {"xlsx/sheetjs__cell_style_simple.xlsx", "xlsb/sheetjs__cell_style_simple.xlsb"},
    {"xlsx/sheetjs__merge_cells.xlsx", "xlsb/sheetjs__merge_cells.xlsb"},
    {"xlsx/sheetjs__rich_text_stress.xlsx", "xlsb/sheetjs__rich_text_stress.xlsb"},
    {"xlsx/sheetjs__formula_stress_test.xlsx", "xlsb/sheetjs__formula_stress_test.xlsb"},
    {"xlsx/calamine__issues.xlsx", "xlsb/calamine__issues.xlsb"},
    {"xlsx/poi__sample.xlsx", "xlsb/poi__sample.xlsb"},
    {"xlsx/sheetjs__sheet_visibility.xlsx", "xml2003/sheetjs__sheet_visibility.xml"},
    {"xlsx/sheetjs__sushi.xlsx", "xml2003/sheetjs__sushi.xml"},
    {"xlsx/sheetjs__merge_cells.xlsx", "xml2003/sheetjs__merge_cells.xlsx.xml"},
    {"xlsx/sheetjs__merge_cells.xlsx", "xls/sheetjs__merge_cells.xls"},
    {"xlsx/sheetjs__rich_text_stress.xlsx", "xls/sheetjs__rich_text_stress.xls"},
};

}  // namespace

TEST(FormatAttributes, TwinsInOtherFormatsReadAsTheirXlsx) {
    SORONEA_REQUIRE_CORPUS();
    const auto corpus = soronea::test::corpusDir();
    for (const Twin& t : kTwins) {
        const auto a = readWorkbook((corpus / t.reference).string());
        const auto b = readWorkbook((corpus / t.other).string());
        // The loop below indexes both books with the same i, so a differing sheet count must end
        // the test here.
        ASSERT_EQ(a->sheets.size(), b->sheets.size()) << t.other;
        for (std::size_t i = 0; i < a->sheets.size(); ++i) {
            const Sheet& sa = *a->sheets[i];
            const Sheet& sb = *b->sheets[i];
            // the cells of the other file: an XML Spreadsheet leaves out those a merge covers
            for (const Cell& c : sb.cells()) {
                const std::string cell = soronea::excel::cellReference(c.row(), c.col());
                // Each sheet is passed with its own workbook. The xlsx side is the expected value,
                // and a cell present only in the xlsx is not visited.
                EXPECT_EQ(soronea::test::formatLine(*b, sb, cell), soronea::test::formatLine(*a, sa, cell))
                    << t.other << " sheet " << i + 1 << " " << cell;
            }
            // Notes are compared by number only, but hidden rows and columns as whole collections,
            // which also covers hidden lines that have no cells for the loop above to reach.
            EXPECT_EQ(sb.notes().size(), sa.notes().size()) << t.other;
            EXPECT_EQ(sb.hiddenRows(), sa.hiddenRows()) << t.other;
            EXPECT_EQ(sb.hiddenCols(), sa.hiddenCols()) << t.other;
        }
    }
}

// The office suite's comments in a binary workbook: authors, texts with their line breaks,
// and the row and column its author hid.
TEST(FormatAttributes, XlsbCommentsAndHiddenLines) {
    SORONEA_REQUIRE_CORPUS();
    const auto book = readWorkbook((soronea::test::corpusDir() / "xlsb/sheetjs__comments_stress_test.xlsb").string());
    const Sheet& s = *book->sheets[0];
    // One expected string can carry several attributes joined by "; ", so B2 checks its note and
    // its hidden column together, and A3 its note and its hidden row.
    soronea::test::expectFormats(*book, s,
                                 {{"A1", "comment=[Author] Author:\nGod thinks this is good"},
                                  {"B2", "comment=[Author] Colors come in three:\nARR\nGEE\nBEE; hidden=column"},
                                  {"C1", "comment=[Author] I really hope that xlsx decides not to use magic like rPr"},
                                  {"A3", "comment=[Author] Satan:\nSatan approves of odd primes; hidden=row"}},
                                 "xlsb");
}

// soronea-dump --styles writes what the model holds, in lines scripts can read; without
// the option its output stays as it was.
TEST(FormatAttributes, DumpWritesTheAttributesOnlyWhenAsked) {
    const Written& w = written();
    ASSERT_FALSE(w.xlsx.empty()) << "openpyxl did not write the fixture";
    const auto plain = soronea::test::runDump({w.xlsx});
    const auto styled = soronea::test::runDump({"--styles", w.xlsx});
    ASSERT_EQ(plain.code, 0);
    ASSERT_EQ(styled.code, 0);
    // rfind with position 0 can match only at the very start, so this holds exactly when the plain
    // output is a prefix of the styled one.
    EXPECT_EQ(styled.out.rfind(plain.out, 0), 0u) << "the cell lines come first, unchanged";
    // The leading newline ties the match to the start of a line, so the word "format" inside a
    // cell's text does not count.
    EXPECT_EQ(plain.out.find("\nformat\t"), std::string::npos);
    // Format lines give sheet, row and column counted from 1, then attribute and value: "1 2 2
    // fill" is B2 on the first sheet. Hidden lines give a first and last index, so columns 10 to
    // 11 are J:K. The note's line break is expected as a backslash and an n, which keeps each
    // record on one line.
    for (const char* line : {"format\t1\t2\t2\tfill\tdarkGrid #FF0000 #0000FF\n",
                             "format\t1\t1\t3\tborder\tleft=thin #FF0000 bottom=double #0000FF\n",
                             "format\t1\t3\t4\talignment\tgeneral bottom rotation=135\n",
                             "format\t1\t1\t5\tnumber_format\t0.000\"kg\"\n",
                             "note\t1\t2\t6\tBob\ttwo\\nlines\n", "merge\t1\tG1:H2\n", "hidden\t1\trow\t8\t8\n",
                             "hidden\t1\tcolumn\t10\t11\n"})
        EXPECT_NE(styled.out.find(line), std::string::npos) << line;
}
