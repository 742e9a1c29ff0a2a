// One table of formulas written by independent writers (openpyxl, xlwt) and converted by
// headless LibreOffice to its formats, each read back to the A1 text the
// suite shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

// Column B of rows 1.. holds these; column A holds 1..5, sheets "Other" and "Other sheet"
// follow.
const std::vector<std::string> kFormulas = {
    "=SUM(A1:A5)",
    "=$A$1+A2*2",
    "=IF(A3>1,\"x;y\",'Other sheet'!B2)",
    "=SUMPRODUCT(A1:A2,A3:A4)",
    "=TRUE",
    "=Other!A1:B2",
    "=IFERROR(1/0,\"e\")",
    "=A1%",
    "=-A1^2",
    "=(A1+A2)*A3",
    "=A$1&\"a\"\"b\"",
    "=ROUND(AVERAGE($A$1:$A$5),2)",
    "=COUNTIF(A:A,\">2\")",
    "=SUM(Other!A1:A3)",
};

const char* kOpenpyxl = R"PY(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "S1"
for r in range(1, 6):
    ws.cell(r, 1, r)
for i, f in enumerate(sys.argv[2:]):
    ws.cell(i + 1, 2, f)
wb.create_sheet("Other")
wb.create_sheet("Other sheet")
wb.save(sys.argv[1])
)PY";

const char* kXlwt = R"PY(
import sys, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet("S1")
wb.add_sheet("Other")
wb.add_sheet("Other sheet")
for r in range(5):
    ws.write(r, 0, r + 1)
for i, f in enumerate(sys.argv[2:]):
    ws.write(i, 1, xlwt.Formula(f[1:]))
wb.save(sys.argv[1])
)PY";

std::vector<std::string> args(const std::string& path, const std::vector<std::string>& formulas) {
    std::vector<std::string> out{path};
    out.insert(out.end(), formulas.begin(), formulas.end());
    return out;
}

void expectFormulas(const std::string& path, const std::vector<std::string>& formulas) {
    SCOPED_TRACE(path);
    const auto book = readWorkbook(path);
    const Sheet& s = *book->sheets.at(0);
    for (std::size_t i = 0; i < formulas.size(); ++i) {
        EXPECT_EQ(s.formulaAt(static_cast<std::uint32_t>(i + 1), 2).value_or("-"), formulas[i]) << "row " << i + 1;
        EXPECT_FALSE(s.formulaAt(static_cast<std::uint32_t>(i + 1), 1)) << "row " << i + 1;
    }
}

std::string convert(const std::string& from, const std::string& to, const std::string& outDir) {
    const std::string cmd = "soffice -env:UserInstallation=file://" + outDir + "/profile --headless --convert-to " + to +
                            " --outdir '" + outDir + "' '" + from + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    const auto stem = std::filesystem::path(from).stem().string();
    return outDir + "/" + stem + "." + to;
}

}  // namespace

TEST(FormulaWriters, OpenpyxlAndLibreOfficeFormatsReadAsWritten) {
    const auto dir = soronea::test::scratchDir();
    const std::string xlsx = (dir / "formulas.xlsx").string();
    ASSERT_EQ(soronea::test::runPython(kOpenpyxl, args(xlsx, kFormulas)), 0);
    expectFormulas(xlsx, kFormulas);
    const auto converted = dir / "converted";
    std::filesystem::create_directories(converted);
    for (const char* to : {"ods", "fods", "xlsx", "xls"}) {
        const std::string out = convert(xlsx, to, converted.string());
        ASSERT_FALSE(out.empty()) << to;
        std::vector<std::string> want = kFormulas;
        // LibreOffice writes the constant as the function it is in its own formats; the
        // suite shows TRUE() as it finds it.
        if (std::string(to) == "xlsx") want[4] = "=TRUE()";
        expectFormulas(out, want);
    }
}

TEST(FormulaWriters, XlwtWritesTokensThatReadAsTheFormulaWritten) {
    // xlwt compiles each formula to the BIFF8 tokens the office suite would store.
    std::vector<std::string> formulas = kFormulas;
    formulas.erase(formulas.begin() + 6);  // IFERROR is newer than xlwt's function table
    formulas[11] = "=COUNTIF(A1:A9,\">2\")";  // whole columns are past its references
    const std::string xls = (soronea::test::scratchDir() / "xlwt.xls").string();
    ASSERT_EQ(soronea::test::runPython(kXlwt, args(xls, formulas)), 0);
    expectFormulas(xls, formulas);
}

TEST(FormulaWriters, SheetJsXmlSpreadsheetFormulasReadInA1) {
    // SheetJS writes XML Spreadsheet 2003 formulas in R1C1 form; into .xlsb it writes the
    // results alone, which therefore read without formulas.
    const std::string dir = soronea::test::writtenByNode(R"JS(
const XLSX = require('xlsx');
const dir = process.argv[2];
const ws = XLSX.utils.aoa_to_sheet([[1, 2, {t: 'n', v: 3, f: 'A1+B1'}], [4, 5, {t: 'n', v: 9, f: 'SUM(A2:B2)*2'}],
                                    [{t: 's', v: 'x', f: 'IF(A1>0,"x","y")'}]]);
const wb = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(wb, ws, 'S');
XLSX.writeFile(wb, dir + '/sheetjs.xml', {bookType: 'xlml'});
XLSX.writeFile(wb, dir + '/sheetjs.xlsb', {bookType: 'xlsb'});
)JS");
    ASSERT_FALSE(dir.empty()) << "SheetJS did not write the fixtures (run scripts/setup)";
    const auto xml = readWorkbook(dir + "/sheetjs.xml");
    const Sheet& s = *xml->sheets.at(0);
    EXPECT_EQ(s.formulaAt(1, 3).value_or("-"), "=A1+B1");
    EXPECT_EQ(s.formulaAt(2, 3).value_or("-"), "=SUM(A2:B2)*2");
    EXPECT_EQ(s.formulaAt(3, 1).value_or("-"), "=IF(A1>0,\"x\",\"y\")");
    EXPECT_EQ(xml->value(s, 2, 3).number, 9);
    const auto xlsb = readWorkbook(dir + "/sheetjs.xlsb");
    EXPECT_TRUE(xlsb->sheets.at(0)->formulas().empty());
    EXPECT_EQ(xlsb->value(*xlsb->sheets.at(0), 2, 3).number, 9);
}
