// The format and place criteria through soronea-diff, on pairs written by independent
// writers (openpyxl, xlwt, and LibreOffice converting the openpyxl pairs to .ods) that
// differ in one attribute alone in known cells: with every criterion compared, exactly
// those cells are reported, each by that criterion alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/dump_tool.h"

using namespace soronea::test;
namespace fs = std::filesystem;

namespace {

// Every pair shares a base of nine numbers in A1:C3; book 2 changes one attribute. The
// border pair also states one edge on different cells on each side (A6's bottom against
// A7's top), which is drawn alike and so is no difference.
constexpr const char* kScript = R"PY(
import sys, warnings
warnings.simplefilter("ignore")
from openpyxl import Workbook
from openpyxl.styles import Font, PatternFill, Border, Side, Alignment
from openpyxl.comments import Comment
import xlwt
out = sys.argv[1]

def font(ws, ref, **kw):
    ws[ref].font = ws[ref].font.copy(**kw)

thin = Side(style="thin", color="000000")
changes = {
    "font_color": lambda ws: font(ws, "B2", color="FFFF0000"),
    "fill": lambda ws: setattr(ws["C3"], "fill", PatternFill("solid", fgColor="FFFFFF00")),
    "italic": lambda ws: font(ws, "A2", italic=True),
    "underline": lambda ws: font(ws, "B3", underline="double"),
    "strike": lambda ws: font(ws, "A3", strike=True),
    "border": lambda ws: setattr(ws["B2"], "border", Border(bottom=thin)),
    "alignment": lambda ws: setattr(ws["C1"], "alignment", Alignment(horizontal="center", wrap_text=True)),
    "number_format": lambda ws: setattr(ws["B1"], "number_format", "0.00"),
    "comment": lambda ws: setattr(ws["A1"], "comment", Comment("確認してください", "山田")),
    "merge": lambda ws: ws.merge_cells("D1:E2"),
    "hidden": lambda ws: (setattr(ws.row_dimensions[3], "hidden", True),
                          setattr(ws.column_dimensions["B"], "hidden", True)),
}
for name, change in changes.items():
    for side in (1, 2):
        wb = Workbook()
        ws = wb.active
        ws.title = "S"
        for r in range(1, 4):
            for c in range(1, 4):
                ws.cell(r, c, r * 10 + c)
        if name == "border":
            if side == 1:
                ws["A6"].border = Border(bottom=thin)
            else:
                ws["A7"].border = Border(top=thin)
        if side == 2:
            change(ws)
        wb.save("%s/openpyxl_%s_%d.xlsx" % (out, name, side))

xls = {
    "font_color": ("B2", "font: colour red"),
    "fill": ("C3", "pattern: pattern solid, fore_colour yellow"),
    "italic": ("A2", "font: italic on"),
    "underline": ("B3", "font: underline double"),
    "strike": ("A3", "font: struck_out on"),
    "border": ("B2", "borders: bottom thin"),
    "alignment": ("C1", "align: horiz center, wrap on"),
    "number_format": ("B1", None),
}
for name in list(xls) + ["merge", "hidden"]:
    for side in (1, 2):
        wb = xlwt.Workbook()
        ws = wb.add_sheet("S")
        ref, style = xls.get(name, (None, None))
        for r in range(3):
            for c in range(3):
                here = "ABC"[c] + str(r + 1)
                if side == 2 and here == ref:
                    st = xlwt.easyxf(style) if style else xlwt.easyxf(num_format_str="0.00")
                    ws.write(r, c, (r + 1) * 10 + c + 1, st)
                else:
                    ws.write(r, c, (r + 1) * 10 + c + 1)
        if side == 2 and name == "merge":
            ws.merge(0, 1, 3, 4)
        if side == 2 and name == "hidden":
            ws.row(2).hidden = True
            ws.col(1).hidden = True
        wb.save("%s/xlwt_%s_%d.xls" % (out, name, side))
)PY";

const fs::path& dir() {
    static const fs::path d = [] {
        const fs::path p = scratchDir();
        if (runPython(kScript, {p.string()}) != 0) return fs::path();
        // LibreOffice's own .ods of the openpyxl pairs, all in one run of it
        std::string files;
        for (const auto& e : fs::directory_iterator(p))
            if (e.path().extension() == ".xlsx") files += " '" + e.path().string() + "'";
        const std::string command = "cd '" + p.string() + "' && HOME='" + p.string() +
                                    "' soffice --headless --convert-to ods --outdir ods" + files + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) fs::remove_all(p / "ods");
        return p;
    }();
    return d;
}

// The cells a --format csv report names, each with the criteria it gives.
std::map<std::string, std::string> reported(const std::string& csv) {
    std::map<std::string, std::string> out;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        // kind, sheet1, sheet2, cell1, cell2, what: none of them quoted in these pairs
        std::vector<std::string> fields;
        std::size_t at = 0;
        for (int k = 0; k < 6; ++k) {
            const std::size_t comma = line.find(',', at);
            fields.push_back(line.substr(at, comma - at));
            at = comma == std::string::npos ? line.size() : comma + 1;
        }
        if (fields[0] == "cell") out[fields[3]] = fields[5];
    }
    return out;
}

const std::string kAllCriteria =
    "value,size,bold,font,formula,stored,number_format,font_color,fill,italic,underline,strike,border,alignment,"
    "comment,merge,hidden";

struct Case {
    const char* criterion;
    std::set<std::string> cells;  // as the report names them: a cell, or a run of cells
    bool xls = true;              // xlwt writes it too
};

const std::vector<Case> kCases = {
    {"font_color", {"B2"}},
    {"fill", {"C3"}},
    {"italic", {"A2"}},
    {"underline", {"B3"}},
    {"strike", {"A3"}},
    // one edge as drawn lies on both cells beside it
    {"border", {"B2", "B3"}},
    {"alignment", {"C1"}},
    {"number_format", {"B1"}},
    {"comment", {"A1"}, false},
    {"merge", {"D1:E2"}},
    // painted across, as far as the sheet is used
    {"hidden", {"A3:C3", "B1:B3"}},
};

void expectOnly(const Case& c, const fs::path& one, const fs::path& two) {
    SCOPED_TRACE(one.filename().string());
    ASSERT_TRUE(fs::exists(one) && fs::exists(two));
    const DumpRun r = runDiff({"--format", "csv", "--criteria", kAllCriteria, one.string(), two.string()});
    ASSERT_EQ(r.code, 1) << r.err << r.out;
    std::map<std::string, std::string> expected;
    for (const std::string& cell : c.cells) expected[cell] = c.criterion;
    EXPECT_EQ(reported(r.out), expected) << r.out;
}

TEST(FormatCriteria, EachAttributeChangedAloneIsReportedInItsCellsByItsCriterionAlone) {
    ASSERT_FALSE(dir().empty());
    for (const Case& c : kCases) {
        const std::string name = c.criterion;
        expectOnly(c, dir() / ("openpyxl_" + name + "_1.xlsx"), dir() / ("openpyxl_" + name + "_2.xlsx"));
        if (c.xls) expectOnly(c, dir() / ("xlwt_" + name + "_1.xls"), dir() / ("xlwt_" + name + "_2.xls"));
        if (fs::exists(dir() / "ods"))
            expectOnly(c, dir() / "ods" / ("openpyxl_" + name + "_1.ods"), dir() / "ods" / ("openpyxl_" + name + "_2.ods"));
    }
    if (!fs::exists(dir() / "ods")) GTEST_SKIP() << "LibreOffice did not convert the pairs to .ods";
}

TEST(FormatCriteria, EachAttributeIsToldInWordsAndInMachineTokens) {
    ASSERT_FALSE(dir().empty());
    const auto pair = [](const std::string& name) {
        return std::vector<std::string>{(dir() / ("openpyxl_" + name + "_1.xlsx")).string(),
                                        (dir() / ("openpyxl_" + name + "_2.xlsx")).string()};
    };
    const auto text = [&](const std::string& name) {
        std::vector<std::string> args{"--criteria", name};
        for (const std::string& f : pair(name)) args.push_back(f);
        return runDiff(args).out;
    };
    EXPECT_EQ(text("border"),
              "[S] B2：罫線 下: なし → 細線 #000000\n"
              "[S] B3：罫線 上: なし → 細線 #000000\n"
              "相違が2件あります（1組のシートを比較）。\n");
    EXPECT_EQ(text("font_color"), "[S] B2：文字色 #000000 → #FF0000\n相違が1件あります（1組のシートを比較）。\n");
    EXPECT_EQ(text("alignment"),
              "[S] C1：配置 横: 標準 → 中央揃え・折り返し: しない → する\n相違が1件あります（1組のシートを比較）。\n");
    EXPECT_EQ(text("hidden"),
              "[S] A3:C3：非表示 表示 → 行が非表示\n[S] B1:B3：非表示 表示 → 列が非表示\n"
              "相違が2件あります（1組のシートを比較）。\n");

    std::vector<std::string> json{"--format", "json", "--criteria", "border,fill"};
    for (const std::string& f : pair("fill")) json.push_back(f);
    const std::string out = runDiff(json).out;
    EXPECT_NE(out.find("\"what\": [\"fill\"], \"1\": {\"fill\": \"none\", \"border\": "
                       "\"top:none; bottom:none; left:none; right:none\"}, \"2\": {\"fill\": \"solid #FFFF00\""),
              std::string::npos)
        << out;
}

}  // namespace
