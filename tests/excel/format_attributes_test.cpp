// The formats and structure of cells (fills, borders, alignment, underlines, notes,
// hidden lines) as independent writers put them: openpyxl, libxlsxwriter and xlwt, and
// LibreOffice converting the openpyxl workbook to its own and the older formats.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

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
#include "tests/support/zip_package.h"

using namespace soronea::excel;
using soronea::test::WantFormat;

namespace {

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

std::string convert(const std::string& from, const std::string& to, const std::string& outDir) {
    const std::string cmd = "soffice -env:UserInstallation=file://" + outDir + "/profile --headless --convert-to '" +
                            to + "' --outdir '" + outDir + "' '" + from + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    const auto stem = std::filesystem::path(from).stem().string();
    return outDir + "/" + stem + "." + to.substr(0, to.find(':'));
}

struct Written {
    std::string xlsx;
    std::map<std::string, std::string> converted;  // by extension
};

const Written& written() {
    static Written w = [] {
        Written x;
        const auto dir = soronea::test::scratchDir();
        x.xlsx = (dir / "formats.xlsx").string();
        if (soronea::test::runPython(kOpenpyxl, {x.xlsx}) != 0) {
            x.xlsx.clear();
            return x;
        }
        const auto out = (dir / "converted").string();
        std::filesystem::create_directories(out);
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
    soronea::test::expectFormats(*book, *book->sheets[0], kCommon, "xlsx");
    soronea::test::expectFormats(*book, *book->sheets[0], kXlsxOnly, "xlsx");
}

void expectConverted(const std::string& ext) {
    const Written& w = written();
    ASSERT_FALSE(w.xlsx.empty()) << "openpyxl did not write the fixture";
    const std::string& path = w.converted.at(ext);
    ASSERT_FALSE(path.empty()) << "LibreOffice did not convert to " << ext;
    const auto book = readWorkbook(path);
    soronea::test::expectFormats(*book, *book->sheets[0], kCommon, ext);
    const Sheet& sheet = *book->sheets[0];
    for (const std::string cell : {"F1", "F2"}) {
        const auto [row, col] = soronea::test::cellAt(cell);
        ASSERT_NE(sheet.noteAt(row, col), nullptr) << ext << " " << cell;
        EXPECT_EQ(sheet.noteAt(row, col)->text, cell == "F1" ? "note text" : "two\nlines") << ext;
    }
}

TEST(FormatAttributes, LibreOfficeXlsKeepsWhatBiff8Holds) { expectConverted("xls"); }
TEST(FormatAttributes, LibreOfficeOdsKeepsWhatItsStylesHold) { expectConverted("ods"); }
TEST(FormatAttributes, LibreOfficeFlatOdsKeepsWhatItsStylesHold) { expectConverted("fods"); }

namespace {

// Workbooks the office suite saved in more than one format: each attribute a format holds
// reads alike from every one.
struct Twin {
    const char* reference;  // the xlsx
    const char* other;
};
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
        ASSERT_EQ(a->sheets.size(), b->sheets.size()) << t.other;
        for (std::size_t i = 0; i < a->sheets.size(); ++i) {
            const Sheet& sa = *a->sheets[i];
            const Sheet& sb = *b->sheets[i];
            // the cells of the other file: an XML Spreadsheet leaves out those a merge covers
            for (const Cell& c : sb.cells()) {
                const std::string cell = soronea::excel::cellReference(c.row(), c.col());
                EXPECT_EQ(soronea::test::formatLine(*b, sb, cell), soronea::test::formatLine(*a, sa, cell))
                    << t.other << " sheet " << i + 1 << " " << cell;
            }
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
    EXPECT_EQ(styled.out.rfind(plain.out, 0), 0u) << "the cell lines come first, unchanged";
    EXPECT_EQ(plain.out.find("\nformat\t"), std::string::npos);
    for (const char* line : {"format\t1\t2\t2\tfill\tdarkGrid #FF0000 #0000FF\n",
                             "format\t1\t1\t3\tborder\tleft=thin #FF0000 bottom=double #0000FF\n",
                             "format\t1\t3\t4\talignment\tgeneral bottom rotation=135\n",
                             "format\t1\t1\t5\tnumber_format\t0.000\"kg\"\n",
                             "note\t1\t2\t6\tBob\ttwo\\nlines\n", "merge\t1\tG1:H2\n", "hidden\t1\trow\t8\t8\n",
                             "hidden\t1\tcolumn\t10\t11\n"})
        EXPECT_NE(styled.out.find(line), std::string::npos) << line;
}

// xlwt, a writer of BIFF8 of its own: the XF's palette colours, pattern, borders and
// alignment, the FONT's underline and strike, hidden rows and columns.
TEST(FormatAttributes, XlwtWorkbookReadsEveryAttribute) {
    const char* script = R"PY(
import sys
import xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet("F")
def style(text):
    return xlwt.easyxf(text)
ws.write(0, 0, "A1", style("font: colour red"))
ws.write(1, 0, "A2", style("font: italic on"))
ws.write(2, 0, "A3", style("font: underline double"))
ws.write(3, 0, "A4", style("font: struck_out on"))
ws.write(0, 1, "B1", style("pattern: pattern solid, fore_colour green"))
ws.write(1, 1, "B2", style("pattern: pattern thick_backward_diag, fore_colour red, back_colour blue"))
ws.write(0, 2, "C1", style("borders: left thin, bottom double, left_colour red, bottom_colour blue"))
ws.write(1, 2, "C2", style("borders: top medium_dashed"))
ws.write(0, 3, "D1", style("align: horiz center, vert top, wrap on"))
ws.write(1, 3, "D2", style("align: horiz right, indent 2"))
ws.write(2, 3, "D3", style("align: rotation 45"))
ws.write(3, 3, "D4", style("align: rotation -30, shrink_to_fit on"))
ws.write(0, 4, 1.5, xlwt.easyxf("", num_format_str='0.000"kg"'))
ws.write(7, 0, "hidden row")
ws.row(7).hidden = True
ws.write(0, 9, "hidden column")
ws.col(9).hidden = True
wb.save(sys.argv[1])
)PY";
    const std::string path = (soronea::test::scratchDir() / "xlwt.xls").string();
    ASSERT_EQ(soronea::test::runPython(script, {path}), 0) << "xlwt did not write the fixture";
    const auto book = readWorkbook(path);
    soronea::test::expectFormats(*book, *book->sheets[0],
                                 {{"A1", "font_color=#FF0000"},
                                  {"A2", "italic=true"},
                                  {"A3", "underline=double"},
                                  {"A4", "strike=true"},
                                  {"B1", "fill=solid #008000"},  // xlwt's green is palette entry 17
                                  {"B2", "fill=darkDown #FF0000 #0000FF"},
                                  {"C1", "border=left=thin #FF0000 bottom=double #0000FF"},
                                  {"C2", "border=top=mediumDashed #000000"},
                                  {"D1", "alignment=center top wrap"},
                                  {"D2", "alignment=right bottom indent=2"},
                                  {"D3", "alignment=general bottom rotation=45"},
                                  {"D4", "alignment=general bottom shrink rotation=120"},
                                  {"E1", "number_format=0.000\"kg\""},
                                  {"A8", "hidden=row"},
                                  {"J1", "hidden=column"},
                                  {"A9", ""}},
                                 "xlwt");
}

// libxlsxwriter, the C writer: its own styles part (fills with both colours, borders by
// edge, alignment), comments with an author and VML, hidden rows and columns.
TEST(FormatAttributes, LibxlsxwriterWorkbookReadsEveryAttribute) {
    const std::string path = (soronea::test::scratchDir() / "libxlsxwriter.xlsx").string();
    lxw_workbook* wb = workbook_new(path.c_str());
    ASSERT_NE(wb, nullptr);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "F");
    const auto put = [&](const char* cell, lxw_format* f) {
        const auto [row, col] = soronea::test::cellAt(cell);
        worksheet_write_string(ws, row - 1, static_cast<lxw_col_t>(col - 1), cell, f);
    };
    lxw_format* f = workbook_add_format(wb);
    format_set_font_color(f, 0xFF0000);
    format_set_underline(f, LXW_UNDERLINE_DOUBLE_ACCOUNTING);
    put("A1", f);
    f = workbook_add_format(wb);
    format_set_font_strikeout(f);
    format_set_italic(f);
    put("A2", f);
    f = workbook_add_format(wb);
    format_set_pattern(f, LXW_PATTERN_LIGHT_VERTICAL);
    format_set_fg_color(f, 0x00FF00);
    format_set_bg_color(f, 0x0000FF);
    put("B1", f);
    f = workbook_add_format(wb);
    format_set_bottom(f, LXW_BORDER_MEDIUM_DASH_DOT);
    format_set_bottom_color(f, 0x808080);
    format_set_diag_type(f, LXW_DIAGONAL_BORDER_UP);
    format_set_diag_border(f, LXW_BORDER_SLANT_DASH_DOT);
    format_set_diag_color(f, 0xFF0000);
    put("C1", f);
    f = workbook_add_format(wb);
    format_set_align(f, LXW_ALIGN_CENTER_ACROSS);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    format_set_shrink(f);
    put("D1", f);
    f = workbook_add_format(wb);
    format_set_rotation(f, -45);
    format_set_num_format(f, "#,##0.000");
    put("D2", f);
    put("F1", nullptr);
    lxw_comment_options note{};
    note.author = const_cast<char*>("Carol");
    worksheet_write_comment_opt(ws, 0, 5, "from C", &note);
    lxw_row_col_options hidden{};
    hidden.hidden = 1;
    worksheet_set_row_opt(ws, 4, LXW_DEF_ROW_HEIGHT, nullptr, &hidden);
    worksheet_set_column_opt(ws, 7, 8, LXW_DEF_COL_WIDTH, nullptr, &hidden);
    put("A5", nullptr);
    put("H1", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const auto book = readWorkbook(path);
    soronea::test::expectFormats(*book, *book->sheets[0],
                                 {{"A1", "font_color=#FF0000; underline=doubleAccounting"},
                                  {"A2", "italic=true; strike=true"},
                                  {"B1", "fill=lightVertical #00FF00 #0000FF"},
                                  {"C1", "border=bottom=mediumDashDot #808080 diagonalUp=slantDashDot #FF0000"},
                                  {"D1", "alignment=centerContinuous center shrink"},
                                  {"D2", "alignment=general bottom rotation=135; number_format=#,##0.000"},
                                  {"F1", "comment=[Carol] from C"},
                                  {"A5", "hidden=row"},
                                  {"H1", "hidden=column"},
                                  {"G1", ""}},
                                 "libxlsxwriter");
}

// A thread replaces the placeholder note the office suite writes beside it, with its
// author from the persons part; its replies follow in order.
TEST(FormatAttributes, ThreadedCommentsKeepTheirAuthorsAndReplies) {
    SORONEA_REQUIRE_CORPUS();
    const auto rtl = readWorkbook((soronea::test::corpusDir() / "xlsx/poi__right-to-left.xlsx").string());
    ASSERT_NE(rtl->sheets[0]->noteAt(3, 1), nullptr);
    EXPECT_EQ(rtl->sheets[0]->noteAt(3, 1)->kind, Note::Kind::Threaded);
    soronea::test::expectFormats(*rtl, *rtl->sheets[0], {{"A3", "comment=[PJ Fanning] test comment"}}, "poi");

    const std::string ns = "http://schemas.openxmlformats.org/";
    const std::string rel = ns + "officeDocument/2006/relationships";
    const std::string pkg = ns + "package/2006/relationships";
    const std::string ms = "http://schemas.microsoft.com/office/2017/10/relationships/";
    const std::string path = (soronea::test::scratchDir() / "thread.xlsx").string();
    soronea::test::writeZipFile(
        path,
        {{"[Content_Types].xml", "<Types xmlns=\"" + ns + "package/2006/content-types\"/>"},
         {"_rels/.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"r\" Type=\"" + rel +
                             "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
         {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" + rel +
                                 "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"s\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"s\" Type=\"" + rel +
              "/worksheet\" Target=\"sheet.xml\"/><Relationship Id=\"p\" Type=\"" + ms +
              "person\" Target=\"persons/person.xml\"/></Relationships>"},
         {"xl/sheet.xml", "<worksheet xmlns=\"" + ns + "spreadsheetml/2006/main\"><sheetData><row r=\"2\"><c r=\"B2\">"
                                                        "<v>1</v></c></row></sheetData></worksheet>"},
         {"xl/_rels/sheet.xml.rels",
          "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"c\" Type=\"" + rel +
              "/comments\" Target=\"comments.xml\"/><Relationship Id=\"t\" Type=\"" +
              "http://schemas.microsoft.com/office/2017/10/relationships/threadedComment\" Target=\"thread.xml\"/>"
              "</Relationships>"},
         {"xl/comments.xml", "<comments xmlns=\"" + ns + "spreadsheetml/2006/main\"><authors><author>tc={1}</author>"
                             "</authors><commentList><comment ref=\"B2\" authorId=\"0\"><text><t>[Threaded comment]"
                             "</t></text></comment></commentList></comments>"},
         {"xl/thread.xml",
          "<ThreadedComments xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments\">"
          "<threadedComment ref=\"B2\" personId=\"{A}\" id=\"{1}\"><text>Is this right?</text></threadedComment>"
          "<threadedComment ref=\"B2\" personId=\"{B}\" id=\"{2}\" parentId=\"{1}\"><text>Yes.</text></threadedComment>"
          "<threadedComment ref=\"B2\" personId=\"{A}\" id=\"{3}\" parentId=\"{1}\"><text>Thanks</text></threadedComment>"
          "</ThreadedComments>"},
         {"xl/persons/person.xml",
          "<personList xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments\">"
          "<person displayName=\"Ann\" id=\"{A}\"/><person displayName=\"Ben\" id=\"{B}\"/></personList>"}});
    const auto book = readWorkbook(path);
    soronea::test::expectFormats(*book, *book->sheets[0],
                                 {{"B2", "comment=[Ann] Is this right? | [Ben] Yes. | [Ann] Thanks"}}, "thread");
}
