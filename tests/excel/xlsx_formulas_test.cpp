// Formulas of .xlsx files: as libxlsxwriter writes them (plain, array, dynamic array,
// newer functions), and the shared formulas and data tables only the office suites write,
// in a part small enough to read in one pass and in one cut into pieces.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <optional>
#include <string>

#include "excel/reading_threads.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"
#include "tests/support/zip_package.h"

using namespace soronea::excel;

namespace {

std::string formulaAt(const Sheet& s, std::uint32_t row, std::uint32_t col) {
    return s.formulaAt(row, col).value_or("-");
}

std::string xlsxWithSheet(const std::string& name, const std::string& sheetData) {
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string rels = "http://schemas.openxmlformats.org/package/2006/relationships";
    return soronea::test::writeZipFile(
        (soronea::test::scratchDir() / name).string(),
        {{"[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/xl/workbook.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
          "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
         {"_rels/.rels", "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                             "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
         {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                                 "\"><sheets><sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" +
                                            rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/worksheets/sheet1.xml",
          "<worksheet xmlns=\"" + main + "\"><sheetData>" + sheetData + "</sheetData></worksheet>"}});
}

}  // namespace

TEST(XlsxFormulas, WhatLibxlsxwriterWritesReadsAsTheSuiteShowsIt) {
    const std::string path = (soronea::test::scratchDir() / "formulas.xlsx").string();
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "F");
    workbook_add_worksheet(wb, "Other sheet");
    for (int r = 0; r < 3; ++r) worksheet_write_number(ws, r, 0, r + 1, nullptr);
    worksheet_write_formula_num(ws, 0, 1, "=SUM(A1:A3)*$A$1", nullptr, 6);
    worksheet_write_formula(ws, 1, 1, "=IF(A2>1,\"a&b<c\",'Other sheet'!$B$2)", nullptr);
    worksheet_write_formula(ws, 2, 1, "=_xlfn.STDEV.S(A1:A3)+A:A", nullptr);
    worksheet_write_array_formula(ws, 0, 2, 2, 2, "{=A1:A3*2}", nullptr);
    worksheet_write_dynamic_array_formula(ws, 0, 3, 2, 3, "=SORT(A1:A3)", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const auto book = readWorkbook(path);
    const Sheet& s = *book->sheets[0];
    EXPECT_EQ(formulaAt(s, 1, 2), "=SUM(A1:A3)*$A$1");
    EXPECT_EQ(formulaAt(s, 2, 2), "=IF(A2>1,\"a&b<c\",'Other sheet'!$B$2)");
    EXPECT_EQ(formulaAt(s, 3, 2), "=STDEV.S(A1:A3)+A:A");
    // An array formula shows on every cell of its range, in braces.
    for (std::uint32_t row = 1; row <= 3; ++row) EXPECT_EQ(formulaAt(s, row, 3), "{=A1:A3*2}") << row;
    // A dynamic array only in its first cell, without them.
    EXPECT_EQ(formulaAt(s, 1, 4), "=SORT(A1:A3)");
    EXPECT_EQ(formulaAt(s, 2, 4), "-");
    EXPECT_EQ(formulaAt(s, 1, 1), "-");
    // The value stays what the file cached.
    EXPECT_EQ(book->value(s, 1, 2).number, 6);
}

TEST(XlsxFormulas, SharedFormulasAndDataTablesGiveEachCellItsOwnReferences) {
    const std::string rows =
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c>"
        "<c r=\"B1\"><f t=\"shared\" ref=\"B1:C3\" si=\"0\">A1+$A$1&amp;\"x\"</f><v>2</v></c>"
        "<c r=\"C1\"><f t=\"shared\" si=\"0\"/><v>3</v></c></row>"
        "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>2</v></c>"
        "<c r=\"D2\"><f t=\"dataTable\" ref=\"D2:E3\" dt2D=\"1\" dtr=\"1\" r1=\"A1\" r2=\"A2\"/><v>0</v></c>"
        "<c r=\"E2\"><v>0</v></c></row>"
        "<row r=\"3\"><c r=\"C3\"><f t=\"shared\" si=\"0\"/><v>4</v></c>"
        "<c r=\"D3\"><v>0</v></c><c r=\"F3\"><f t=\"shared\" si=\"7\"/><v>5</v></c></row>";
    const auto book = readWorkbook(xlsxWithSheet("shared.xlsx", rows));
    const Sheet& s = *book->sheets[0];
    EXPECT_EQ(formulaAt(s, 1, 2), "=A1+$A$1&\"x\"");
    EXPECT_EQ(formulaAt(s, 1, 3), "=B1+$A$1&\"x\"");
    EXPECT_EQ(formulaAt(s, 2, 2), "=A2+$A$1&\"x\"");
    EXPECT_EQ(formulaAt(s, 3, 3), "=B3+$A$1&\"x\"");
    EXPECT_EQ(formulaAt(s, 2, 4), "{=TABLE(A1,A2)}");
    EXPECT_EQ(formulaAt(s, 3, 4), "{=TABLE(A1,A2)}");
    // A shared cell without its master keeps its value and says so.
    EXPECT_EQ(formulaAt(s, 3, 6), "#FORMULA?");
    EXPECT_EQ(book->value(s, 3, 6).number, 5);
    // One text for the shared formula, one per cell of the data table (the same A1 text
    // seen from three cells), one for the formula that did not decode.
    EXPECT_EQ(s.formulas().textCount(), 5u);
}

TEST(XlsxFormulas, ASharedFormulaReachesEveryPieceOfALargePart) {
    // Parts this large are parsed in pieces on two threads; the master is in the first.
    std::string rows;
    constexpr int kRows = 60'000;
    for (int r = 1; r <= kRows; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\">" +
                (r == 1 ? std::string("<f t=\"shared\" ref=\"B1:B60000\" si=\"0\">A1*2+SUM($A$1:A1)</f>")
                        : std::string("<f t=\"shared\" si=\"0\"/>")) +
                "<v>0</v></c><c r=\"C" + n + "\"><f>B" + n + "+1</f><v>0</v></c></row>";
    }
    const auto book = readWorkbook(xlsxWithSheet("shared_large.xlsx", rows));
    const Sheet& s = *book->sheets[0];
    EXPECT_EQ(formulaAt(s, 1, 2), "=A1*2+SUM($A$1:A1)");
    EXPECT_EQ(formulaAt(s, 45'678, 2), "=A45678*2+SUM($A$1:A45678)");
    EXPECT_EQ(formulaAt(s, kRows, 2), "=A60000*2+SUM($A$1:A60000)");
    EXPECT_EQ(formulaAt(s, kRows, 3), "=B60000+1");
    EXPECT_EQ(s.formulas().cellCount(), 2u * kRows);
    EXPECT_EQ(s.formulas().textCount(), 2u);

    // With no reading thread to spare (a folder run with a pair on every core) the part is
    // inflated and its pieces parsed on the reading thread itself, to the same sheet.
    const ReadingThreadBound none(0);
    EXPECT_FALSE(ReadingThread::take());
    const auto alone = readWorkbook(xlsxWithSheet("shared_large_alone.xlsx", rows));
    const Sheet& a = *alone->sheets[0];
    ASSERT_EQ(a.cells().size(), s.cells().size());
    EXPECT_EQ(a.formulas().cellCount(), 2u * kRows);
    for (const std::uint32_t row : {1u, 2u, 29'999u, 45'678u, 60'000u})
        for (const std::uint32_t col : {1u, 2u, 3u}) {
            EXPECT_EQ(formulaAt(a, row, col), formulaAt(s, row, col)) << row << "," << col;
            EXPECT_EQ(alone->value(a, row, col).number, book->value(s, row, col).number) << row << "," << col;
        }
}

TEST(ReadingThreads, TheBoundCountsTheThreadsTakenAndGivenBack) {
    const ReadingThreadBound two(2);
    std::optional<ReadingThread> first = ReadingThread::take();
    const ReadingThread second = ReadingThread::take();
    EXPECT_TRUE(*first && second);
    EXPECT_FALSE(ReadingThread::take());
    first.reset();
    EXPECT_TRUE(ReadingThread::take());
    {
        const ReadingThreadBound inner(std::nullopt);  // unbounded while it lasts
        EXPECT_TRUE(ReadingThread::take());
    }
    const ReadingThread third = ReadingThread::take();
    EXPECT_TRUE(third);
    EXPECT_FALSE(ReadingThread::take());
}
