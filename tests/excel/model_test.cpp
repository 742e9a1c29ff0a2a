/*
 * Checks the in-memory workbook model and the object facade built over it. The sheet tests mostly
 * share one path: entries go in out of order, finish() is called, and then order, lookups, extent,
 * hidden runs and notes are read back. How a cell packs its fields is tested on Cell itself,
 * without a sheet. The facade tests move a WorkbookData whose sheet is already finished into an
 * Application and follow it through visibility, activation, painting and closing.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "excel/application.h"
#include "excel/sheet.h"
#include "excel/workbook_data.h"

using namespace soronea::excel;

namespace {

// Rows and columns count from 1. Format 0 is the workbook's default, so a test that says nothing
// about formats gets a plain cell.
CellEntry numberCell(std::uint32_t row, std::uint32_t col, double v, std::uint32_t format = 0) {
    CellEntry c;
    c.row = row;
    c.col = col;
    c.kind = ValueKind::Number;
    c.number = v;
    c.format = format;
    return c;
}

}  // namespace

TEST(SheetModel, SortsCellsKeepsLastDuplicateAndComputesExtent) {
    Sheet s;
    s.addCell(numberCell(5, 3, 1));
    s.addCell(numberCell(2, 7, 2));
    // The same place as the first entry with another number: two cells remain of the three added,
    // and (5, 3) reads 9 rather than 1.
    s.addCell(numberCell(5, 3, 9));
    s.finish();
    ASSERT_EQ(s.cells().size(), 2u);
    EXPECT_EQ(s.cells()[0].row(), 2u);
    EXPECT_EQ(s.find(5, 3)->number, 9);
    // Rows and columns are bounded separately: cells at (5, 3) and (2, 7) span rows 2-5 and
    // columns 3-7, although no cell stands at the corner (2, 3).
    EXPECT_EQ(s.extent().firstRow, 2u);
    EXPECT_EQ(s.extent().lastRow, 5u);
    EXPECT_EQ(s.extent().firstCol, 3u);
    EXPECT_EQ(s.extent().lastCol, 7u);
}

TEST(SheetModel, EffectiveFormatFallsBackFromCellToRowToColumnToDefault) {
    Sheet s;
    s.addCell(numberCell(1, 1, 1, 4));
    // Row 2 carries format 2 and no height, the column run 3-5 format 3 and no width. Place (2, 4)
    // lies under both, which shows which one wins.
    s.addRow(RowInfo{2, 2u, std::nullopt});
    s.addCols(ColInfo{3, 5, 3u, std::nullopt});
    s.finish();
    EXPECT_EQ(s.effectiveFormat(1, 1), 4u);  // own
    EXPECT_EQ(s.effectiveFormat(2, 4), 2u);  // row beats column
    EXPECT_EQ(s.effectiveFormat(7, 4), 3u);  // column
    EXPECT_EQ(s.effectiveFormat(7, 6), 0u);  // default
}

TEST(SheetModel, HiddenRunsJoinAndNotesKeepTheLastOfACell) {
    Sheet s;
    s.hideRows(7, 9);
    s.hideRows(3, 3);
    s.hideRows(4, 5);     // touches 3: one run 3-5
    s.hideRows(8, 12);    // overlaps 7-9
    s.hideRows(20, 19);   // backwards: nothing
    // A run of a single column at the grid's last column, where a bound that is off by one would
    // lose it.
    s.hideCols(kMaxCols, kMaxCols);
    Note first;
    first.row = 2;
    first.col = 3;
    first.text = "old";
    // Copied from the first note so that both share cell (2, 3) and differ in nothing but the
    // text.
    Note second = first;
    second.text = "new";
    Note other;
    other.row = 1;
    other.col = 9;
    s.addNote(first);
    s.addNote(other);
    s.addNote(second);
    s.finish();
    // Runs come out sorted and joined. Row 6 is never hidden, so 3-5 and 7-12 stay two runs.
    EXPECT_EQ(s.hiddenRows(), (std::vector<LineRun>{{3, 5}, {7, 12}}));
    EXPECT_FALSE(s.rowHidden(2));
    EXPECT_TRUE(s.rowHidden(3));
    EXPECT_TRUE(s.rowHidden(5));
    EXPECT_FALSE(s.rowHidden(6));
    EXPECT_TRUE(s.rowHidden(12));
    EXPECT_FALSE(s.rowHidden(19));
    EXPECT_TRUE(s.colHidden(kMaxCols));
    EXPECT_FALSE(s.colHidden(1));
    ASSERT_EQ(s.notes().size(), 2u);
    // The note at (1, 9) was added second but is listed first, because notes are ordered by place.
    EXPECT_EQ(s.notes()[0].col, 9u);
    ASSERT_NE(s.noteAt(2, 3), nullptr);
    EXPECT_EQ(s.noteAt(2, 3)->text, "new");
    EXPECT_EQ(s.noteAt(2, 4), nullptr);
}

// A cell packs its place, kind and format into one word: every value a reader may hand
// over reads back as it was, at the grid's corners and the ends of each field.
TEST(SheetModel, ACellKeepsEveryPlaceKindAndFormatItCanHold) {
    // The expected format has a field of its own because an index too large for the cell does not
    // read back as it was given.
    struct Case {
        std::uint32_t row, col, format;
        ValueKind kind;
        std::uint32_t formatRead;
    };
    const Case cases[] = {
        {1, 1, 0, ValueKind::Empty, 0},
        {kMaxRows, kMaxCols, 65'535, ValueKind::Error, 65'535},
        {kMaxRows, 1, Cell::kFormatPastTable - 1, ValueKind::Date, Cell::kFormatPastTable - 1},
        {1, kMaxCols, Cell::kFormatPastTable, ValueKind::Text, Cell::kFormatPastTable},
        // an index past what a cell holds stays past every table
        {524'289, 8'193, 0xFFFF'FFFFu, ValueKind::Boolean, Cell::kFormatPastTable},
    };
    for (const Case& k : cases) {
        // The number is the same for each kind, Text and Error included, to show that packing the
        // other fields leaves it alone.
        CellEntry e = numberCell(k.row, k.col, -0.5, k.format);
        e.kind = k.kind;
        const Cell c(e);
        EXPECT_EQ(c.row(), k.row);
        EXPECT_EQ(c.col(), k.col);
        EXPECT_EQ(c.kind(), k.kind);
        EXPECT_EQ(c.format(), k.formatRead);
        EXPECT_EQ(c.number, -0.5);
    }
    StyleTable styles;
    // Addresses are compared, so the lookup must yield the table's first entry itself and not
    // merely an equal format.
    EXPECT_EQ(&styles.format(Cell(numberCell(1, 1, 0, 0xFFFF'FFFFu)).format()), &styles.formats[0]);
}

// Besides zero and one past each edge, two places would look valid if their high bits were
// dropped: column 32769 cut to 15 bits is column 1. They must throw, and the sheet must stay
// empty.
TEST(SheetModel, ACellOutsideTheGridIsRefusedNotCutShort) {
    for (const auto& [row, col] : {std::pair{0u, 1u}, {1u, 0u}, {kMaxRows + 1, 1u}, {1u, kMaxCols + 1},
                                   {kMaxRows + (1u << 21), 1u}, {1u, 1u << 15 | 1u}}) {
        Sheet s;
        EXPECT_THROW(s.addCell(numberCell(row, col, 1)), std::out_of_range) << row << "," << col;
        EXPECT_TRUE(s.cells().empty());
    }
}

// By place the order is (1, 2), (2, last), (3, 1), (last, last), so the numbers run 1, 2, 4, 3.
TEST(SheetModel, FindsCellsByPlaceAcrossTheWholeGrid) {
    Sheet s;
    s.addCell(numberCell(kMaxRows, kMaxCols, 3));
    s.addCell(numberCell(2, kMaxCols, 2));
    s.addCell(numberCell(3, 1, 4));
    s.addCell(numberCell(1, 2, 1));
    s.finish();
    ASSERT_EQ(s.cells().size(), 4u);
    EXPECT_EQ(s.cells()[1].number, 2);  // a row's last column sorts before the next row's first
    EXPECT_EQ(s.cells()[2].number, 4);
    EXPECT_EQ(s.find(kMaxRows, kMaxCols)->number, 3);
    EXPECT_EQ(s.find(2, 1), nullptr);
    EXPECT_EQ(s.lowerBound(2, kMaxCols + 1), 2u);  // a probe past the last column
    EXPECT_EQ(s.lowerBound(kMaxRows + 1, 1), 4u);
    // Even the largest 32-bit probe must sort behind the last cell and give the cell count, not
    // wrap round to a low position.
    EXPECT_EQ(s.lowerBound(0xFFFF'FFFFu, 0xFFFF'FFFFu), 4u);
}

// Bold is true in one run and false in the other, so it has no single value. Both runs say 11, so
// the size is known, and neither names a font, so the name comes from the cell's own format.
TEST(RichText, FontAttributeVaryingBetweenRunsIsMixed) {
    WorkbookData wb;
    Sheet& s = wb.addSheet("S");
    CellEntry c;
    c.row = 1;
    c.col = 1;
    c.kind = ValueKind::Text;
    // The cell does not hold the text. It holds what addRich returns, and the workbook's string
    // table is asked for the runs later.
    c.string = wb.strings.addRich("ab", {RunFont{std::nullopt, 11.0, true}, RunFont{std::nullopt, 11.0, false}});
    s.addCell(c);
    s.finish();
    const auto f = wb.font(s, 1, 1);
    EXPECT_FALSE(f.bold.has_value());
    ASSERT_TRUE(f.size.has_value());
    EXPECT_EQ(*f.size, 11.0);
    EXPECT_EQ(f.name, std::optional<std::string>("Calibri"));
}

namespace {
// Writes each notice down in the order it arrives, so one comparison checks order and number of
// notices together.
struct RecordingObserver : ApplicationObserver {
    std::vector<std::string> events;
    void applicationShown(const std::shared_ptr<Application>&) override { events.push_back("shown"); }
    void workbookActivated(Workbook& wb) override { events.push_back("activate " + wb.Name()); }
    void workbookClosing(Workbook& wb) override { events.push_back("close " + wb.Name()); }
};
}  // namespace

TEST(Facade, VisibleActivateAndCloseNotifyTheObserver) {
    RecordingObserver obs;
    auto app = Application::Create(&obs);
    auto data = std::make_unique<WorkbookData>();
    // The notices are expected to name the workbook by the last part of this path, a.xlsx.
    data->path = "/tmp/a.xlsx";
    data->addSheet("Sheet1").finish();
    Workbook& wb = app->Workbooks().Add(std::move(data));
    app->SetVisible(true);
    app->SetVisible(true);  // already visible: no second notice
    wb.Activate();
    wb.Close(false);
    EXPECT_EQ(obs.events, (std::vector<std::string>{"shown", "activate a.xlsx", "close a.xlsx"}));
    // Closing takes the workbook out of the collection, so the reference wb must not be used from
    // here on.
    EXPECT_EQ(app->Workbooks().Count(), 0);
}

TEST(Facade, PaintChangesInteriorColorAndUsedRangeOfEmptySheetIsA1) {
    auto app = Application::Create();
    auto data = std::make_unique<WorkbookData>();
    data->addSheet("Sheet1").finish();
    Workbook& wb = app->Workbooks().Add(std::move(data));
    Worksheet& ws = wb.Sheets().Item(1);
    // The sheet holds no cell here, yet the place can be read as white and then painted.
    EXPECT_EQ(ws.Cells(3, 2).Interior().Color(), kWhite);
    ws.Cells(3, 2).Interior().SetColor(255);
    EXPECT_EQ(ws.Cells(3, 2).Interior().Color(), 255);
    const auto ur = ws.UsedRange();
    EXPECT_EQ(ur.Row, 1);
    EXPECT_EQ(ur.RowsCount, 1);
    // Items and cells count from 1: with one sheet, item 2 is past the end, and row 0 does not
    // exist.
    EXPECT_THROW(wb.Sheets().Item(2), std::out_of_range);
    EXPECT_THROW(ws.Cells(0, 1), std::out_of_range);
}
