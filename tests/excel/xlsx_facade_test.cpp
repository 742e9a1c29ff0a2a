// An .xlsx seen through the automation facade, as the comparison sees it: open, count,
// name, used range, cells, fonts, paint, close with and without saving, and the file on
// disk never touched.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <fstream>
#include <iterator>
#include <string>

#include "excel/application.h"
#include "excel/open_error.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

// Drives an .xlsx through the facade from Application down to single cells. The first test writes
// a book with libxlsxwriter, keeps its bytes, reads and paints through references handed out by
// the open book, closes it with saving and compares the bytes again. Those references belong to
// the open book, so the test uses them only before Close. The second test opens a plain text file
// and expects an OpenError and no book left in the collection.
std::string writeBook() {
    const std::string path = (soronea::test::scratchDir() / "facade.xlsx").string();
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* first = workbook_add_worksheet(wb, "一枚目");
    lxw_worksheet* second = workbook_add_worksheet(wb, "Second");
    lxw_format* big = workbook_add_format(wb);
    format_set_font_size(big, 18);
    format_set_bold(big);
    format_set_font_name(big, "ＭＳ ゴシック");
    // libxlsxwriter counts rows and columns from 0, the facade from 1, so (2, 1) here is Cells(3,
    // 2) below.
    worksheet_write_number(first, 2, 1, 10, nullptr);    // B3
    worksheet_write_string(first, 5, 4, "end", big);     // E6
    worksheet_write_boolean(second, 0, 0, 1, nullptr);  // A1
    // The file is written here, and wb is freed together with its sheets and formats.
    workbook_close(wb);
    return path;
}

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

TEST(XlsxFacade, OperationsOfTheComparisonOnAnXlsx) {
    const std::string path = writeBook();
    const std::string before = bytesOf(path);
    auto app = Application::Create();
    EXPECT_FALSE(app->Visible());
    Workbook& book = app->Workbooks().Open(path);
    EXPECT_EQ(book.Name(), "facade.xlsx");
    ASSERT_EQ(book.Sheets().Count(), 2);

    Worksheet& one = book.Sheets().Item(1);
    EXPECT_EQ(one.Name(), "一枚目");
    // B3 to E6 is rows 3 to 6 and columns 2 to 5, hence 4 by 4.
    const UsedRangeInfo used = one.UsedRange();
    EXPECT_EQ(used.Row, 3);
    EXPECT_EQ(used.Column, 2);
    EXPECT_EQ(used.RowsCount, 4);
    EXPECT_EQ(used.ColumnsCount, 4);

    EXPECT_EQ(one.Cells(3, 2).Value().kind, ValueKind::Number);
    EXPECT_EQ(one.Cells(3, 2).Value().number, 10);
    EXPECT_EQ(one.Cells(6, 5).Value().text, "end");
    EXPECT_EQ(one.Cells(6, 5).Font().Size(), 18.0);
    EXPECT_EQ(one.Cells(6, 5).Font().Bold(), true);
    EXPECT_EQ(one.Cells(6, 5).Font().Name(), "ＭＳ ゴシック");
    // A1 is not in the file, yet answers with the default font and white.
    EXPECT_EQ(one.Cells(1, 1).Font().Name(), "Calibri");
    EXPECT_EQ(one.Cells(1, 1).Interior().Color(), kWhite);

    // F7 lies outside the used range and has no cell in the file, so painting must work without
    // one.
    one.Cells(7, 6).Interior().SetColor(rgb(255, 255, 0));
    EXPECT_EQ(one.Cells(7, 6).Interior().Color(), rgb(255, 255, 0));
    EXPECT_EQ(book.Sheets().Item(2).Cells(1, 1).Value().kind, ValueKind::Boolean);

    book.Close(true);  // painting changes the model only
    EXPECT_EQ(app->Workbooks().Count(), 0);
    EXPECT_EQ(bytesOf(path), before);
}

TEST(XlsxFacade, OpenOfAFileThatIsNoWorkbookThrowsTheReason) {
    auto app = Application::Create();
    const auto path = soronea::test::scratchDir() / "not.xlsx";
    // The temporary stream closes at the end of the statement, so the words are on disk before
    // Open.
    std::ofstream(path) << "plain words";
    try {
        app->Workbooks().Open(path.string());
        ADD_FAILURE() << "opened";
    } catch (const OpenError& e) {
        EXPECT_EQ(e.failure(), OpenFailure::Unsupported);
        EXPECT_EQ(e.path(), path.string());
    }
    EXPECT_EQ(app->Workbooks().Count(), 0);
}
