/*
 * Compares small workbooks built in memory and checks the window that shows the result: its two
 * facing grids, list of differences, filter, counts, notes and saved reports. Most tests take one
 * path: builders make two workbooks, compare() runs the engine on the chosen sheet pairs, and a
 * ComparisonWindow is opened on the results it returns. Others go through a ViewerManager, or call
 * the header model and the placement, colour and wording functions directly. Sheet numbers, rows
 * and columns count from 1 in the builders and the engine but from 0 in the grids, so B2 is index
 * (1, 1).
 */
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>
#include <QtTest>

#include <cstdio>
#include <filesystem>

#include "engine/compare_sheets.h"
#include "engine/pair_result.h"
#include "excel/application.h"
#include "tests/support/corpus.h"
#include "tests/ui/registry.h"
#include "tests/ui/viewer_fixtures.h"
#include "ui/cascade_placement.h"
#include "ui/compare/comparison_window.h"
#include "ui/compare/criterion_texts.h"
#include "ui/compare/difference_list_model.h"
#include "ui/compare/facing_sheet_model.h"
#include "ui/readable_colors.h"
#include "ui/viewer/cell_delegate.h"
#include "excel/formula_text.h"
#include "ui/viewer/grid_metrics.h"
#include "ui/viewer/viewer_manager.h"
#include "ui/viewer/workbook_window.h"

using namespace soronea;

namespace {

// The results hold plain pointers to the two workbooks that were added to this application, so a
// Run has to stay alive for as long as a window made from its results is in use.
struct Run {
    std::shared_ptr<excel::Application> app;
    ui::ComparisonResults results;
};

// Compares the pairs of two workbooks as a run does and gathers what it found.
Run compare(std::unique_ptr<excel::WorkbookData> one, std::unique_ptr<excel::WorkbookData> two,
            std::vector<engine::SheetPair> pairs, const engine::ComparisonSettings& settings) {
    // Runs without any viewer: the application is created with no manager and the progress object
    // is the headless one, so no window but the test's own takes part.
    Run run;
    run.app = excel::Application::Create();
    auto& wb1 = run.app->Workbooks().Add(std::move(one));
    auto& wb2 = run.app->Workbooks().Add(std::move(two));
    // Sized before the loop because comparePair() fills its element in place. Element k belongs to
    // pairs[k], and the window relies on both lists having the same order.
    std::vector<engine::PairResult> found(pairs.size());
    engine::NoProgress headless;
    for (std::size_t k = 0; k < pairs.size(); ++k)
        engine::comparePair(wb1, wb2, pairs[k].sheet1.number, pairs[k].sheet2.number, settings, headless, found[k]);
    run.results = {run.app, &wb1, &wb2, pairs, std::move(found), settings};
    return run;
}

// Takes grid positions, which count from 0, and gives the display text. A cell with nothing to
// show gives an empty string.
QString text(QTableView* view, int row, int col) { return view->model()->index(row, col).data().toString(); }

// Gives the six texts of a row in column order: the sheets, the cell in file 1, the cell in file
// 2, the kind of difference, and the text of either side. Tests cut out a part with mid(), so
// mid(1, 2) is the two cells and mid(4) the two texts.
QStringList listRow(ui::ComparisonWindow& w, int row) {
    QStringList out;
    for (int c = 0; c < ui::DifferenceListModel::ColumnCount; ++c) out << text(w.list(), row, c);
    return out;
}

}  // namespace

// The class has no members: each slot builds its own workbooks and window, so a slot can be run
// alone and a new one needs no set-up from another.
class ComparisonWindowTest : public QObject {
    Q_OBJECT
private slots:
    void thePairsSwitchAndBothGridsScrollTogether();
    void theListWalksInOrderMovesBothGridsAndFilters();
    void anInsertedRowFacesAHatchedGap();
    void aHiddenLinesHeaderSaysSoAsTheViewersDoes();
    void aMovedBlockIsBandedOnBothSidesAndTheRunSaysItsKeysAndUnpairedSheets();
    void theViewerWindowsShowTheComparedSheetsAndTellFilesOfOneNameApart();
    void theListIsSavedAsCsvThatTheOfficeSuiteReadsAsUtf8();
    void theListIsSavedAsAnXlsxReport();
    void anAlignedRunsReportNamesEachLineOnItsOwnSideInBothForms();
    void theWindowFitsTheScreensAndEachOpensAtItsOwnPlace();
    void theTextAndFrameOfAMarkContrastWithItsColour();
    void aClickInAGridChoosesItsDifferenceOrShowsBothTexts();
    void theGridsShowWhatTheyHold();
    void eachCriterionIsShownInWords();
    void theListTellsFormulaAndStoredValueDifferencesWithBothTexts();
    void eachWindowOfARunOpensInsideTheScreenAtItsOwnPlace();
};

// The window on a screen too small for its design: ctest runs this class at a scale
// factor of 2 on the offscreen platform's 800 × 800 screen (400 × 400 to the window).
class ComparisonWindowScaledTest : public QObject {
    Q_OBJECT
private slots:
    void everyPartOfTheWindowIsOnTheScreen();
};

namespace {

// Gives four differences in two pairs, which the tests count on by number and by order: B2 (202
// against 7), C5 (bold on the right only) and AI280 (28035 against 7) in Sheet1, then A1 in Data.
// A difference added here changes the expected rows and counts of several tests.
Run twoPairs() {
    test::ViewerBookBuilder left("/data/one/a.xlsx"), right("/data/two/b.xlsx");
    const std::uint32_t bold = right.format("Calibri", 11, true);
    auto& l1 = left.sheet("Sheet1");
    auto& r1 = right.sheet("Sheet1");
    for (std::uint32_t r = 1; r <= 300; ++r)
        for (std::uint32_t c = 1; c <= 40; ++c) {
            // With at most 40 columns, r * 100 + c is different for every cell, so a text read
            // back tells which cell it came from: 503 is C5 and 304 is D3.
            left.number(l1, r, c, r * 100 + c);
            // The third one lies far from the top left corner on purpose of scrolling: column 35
            // is AI, so the cell is AI280, outside the part of the grid first shown.
            const bool edited = r == 2 && c == 2, bolder = r == 5 && c == 3, far = r == 280 && c == 35;
            right.number(r1, r, c, edited || far ? 7 : r * 100 + c, bolder ? bold : 0);
        }
    // The second sheet call of each builder, so this sheet has number 2 in the pairs below.
    left.text(left.sheet("Data"), 1, 1, "old");
    right.text(right.sheet("Data"), 1, 1, "new");
    engine::ComparisonSettings settings;
    // Bold is compared in addition to the text, which the default settings already compare.
    // Without this line C5 would be no difference, as both sides hold 503 there.
    settings.gCompareBold = true;
    return compare(left.finish(), right.finish(), {{{1, "Sheet1"}, {1, "Sheet1"}}, {{2, "Data"}, {2, "Data"}}},
                   settings);
}

}  // namespace

// Checks the first pair as the window opens on it, then the scroll bars, then the second pair. The
// headers, grids, list and counts must all follow the one change of the switcher.
void ComparisonWindowTest::thePairsSwitchAndBothGridsScrollTogether() {
    Run run = twoPairs();
    ui::ComparisonWindow w(run.results, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QString("比較結果 - a.xlsx ↔ b.xlsx"));
    QCOMPARE(w.header(engine::Side::One)->text(), QString("ファイル1：a.xlsx［Sheet1］"));
    QCOMPARE(w.header(engine::Side::Two)->text(), QString("ファイル2：b.xlsx［Sheet1］"));
    QCOMPARE(text(w.grid(engine::Side::One), 1, 1), QString("202"));
    QCOMPARE(text(w.grid(engine::Side::Two), 1, 1), QString("7"));

    // The loop runs over two member function pointers, the getters of the vertical and the
    // horizontal bar, so the same check is made for both directions and from either side.
    for (QScrollBar* (QAbstractScrollArea::*bar)() const :
         {&QAbstractScrollArea::verticalScrollBar, &QAbstractScrollArea::horizontalScrollBar}) {
        (w.grid(engine::Side::One)->*bar)()->setValue(200);
        // setValue() keeps a value inside the bar's range, so this holds only while the sheets are
        // large enough for both bars to reach 200.
        QCOMPARE((w.grid(engine::Side::Two)->*bar)()->value(), 200);
        (w.grid(engine::Side::Two)->*bar)()->setValue(90);
        // A value other than the 200 of the step before, so the check cannot pass on a position
        // left over from it.
        QCOMPARE((w.grid(engine::Side::One)->*bar)()->value(), 90);
    }

    // Index 1 is the second pair given to compare(), Data against Data.
    w.pairSwitcher()->setCurrentIndex(1);
    QCOMPARE(w.header(engine::Side::One)->text(), QString("ファイル1：a.xlsx［Data］"));
    QCOMPARE(w.header(engine::Side::Two)->text(), QString("ファイル2：b.xlsx［Data］"));
    QCOMPARE(text(w.grid(engine::Side::One), 0, 0), QString("old"));
    QCOMPARE(text(w.grid(engine::Side::Two), 0, 0), QString("new"));
    // the list follows to the pair's difference
    QCOMPARE(listRow(w, w.list()->currentIndex().row()).mid(1, 2), (QStringList{"A1", "A1"}));
    // The first half counts the pair on show, the second the whole run: three differences in
    // Sheet1 and one in Data make four.
    QCOMPARE(w.countLabel()->text(), QString("このシート：相違1件（塗りつぶしたセル ファイル1：1、ファイル2：1）"
                                              "　全体：相違4件（塗りつぶしたセル ファイル1：4、ファイル2：4）"));
}

// Follows the current row of the list through keys, a direct choice and the filter. Choosing a row
// is what moves the rest: the pair on show, the scroll position of both grids and the frame.
void ComparisonWindowTest::theListWalksInOrderMovesBothGridsAndFilters() {
    Run run = twoPairs();
    ui::ComparisonWindow w(run.results, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The rows come pair by pair, and inside Sheet1 from the top down: B2, C5, AI280, then A1 of
    // Data.
    QCOMPARE(w.list()->model()->rowCount(), 4);
    QCOMPARE(listRow(w, 0), (QStringList{"Sheet1 / Sheet1", "B2", "B2", "テキスト", "202", "7"}));
    // bold in words, as the window says everything; the text forms stay the comparison's
    QCOMPARE(listRow(w, 1), (QStringList{"Sheet1 / Sheet1", "C5", "C5", "太さ", "標準", "太字"}));
    QCOMPARE(listRow(w, 3), (QStringList{"Data / Data", "A1", "A1", "テキスト", "old", "new"}));

    // F8 walks forwards through the pairs and round; Shift+F8 back
    w.activateWindow();
    // Qt by default lets a shortcut fire only in the active window, so the keys are sent after the
    // window has become active.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.list()->currentIndex().row(), 0);
    // The row expected after each press. The list starts on row 0, so the fourth press goes round
    // from row 3 to row 0.
    const int forwards[] = {1, 2, 3, 0};
    for (int row : forwards) {
        QTest::keyClick(&w, Qt::Key_F8);
        QCOMPARE(w.list()->currentIndex().row(), row);
    }
    // Going back from row 0 also goes round, to row 3. That row belongs to Data, so the pair on
    // show must change with it.
    QTest::keyClick(&w, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(w.list()->currentIndex().row(), 3);
    QCOMPARE(w.currentPair(), std::size_t(1));

    // choosing a row far down scrolls both grids to it and frames it on both sides
    w.list()->setCurrentIndex(w.list()->model()->index(2, 0));
    // The row chosen is AI280 of Sheet1 while Data was on show, so the choice has to switch the
    // pair back before it can scroll.
    QCOMPARE(w.currentPair(), std::size_t(0));
    for (const engine::Side side : {engine::Side::One, engine::Side::Two}) {
        QTableView* g = w.grid(side);
        const QModelIndex cell = g->model()->index(279, 34);
        // A cell that is partly in view is enough here, so the check does not depend on the exact
        // size of the window.
        QVERIFY(g->viewport()->rect().intersects(g->visualRect(cell)));
        // The frame goes with the choice: 15 on the cell chosen now, and 0 on B2, which was the
        // current difference when the window opened.
        QCOMPARE(cell.data(ui::FacingSheetModel::FrameRole).toInt(), 15);
        QCOMPARE(g->model()->index(1, 1).data(ui::FacingSheetModel::FrameRole).toInt(), 0);
    }

    // The filter goes by the kind of difference. Only C5 differs in bold, so one row of the four
    // remains.
    w.filterBox()->setCurrentText("太さ");
    QCOMPARE(w.list()->model()->rowCount(), 1);
    QCOMPARE(listRow(w, 0).mid(1, 3), (QStringList{"C5", "C5", "太さ"}));
    // the counts stay the run's; the filter says what it leaves
    QCOMPARE(w.countLabel()->text(), QString("このシート：相違3件（塗りつぶしたセル ファイル1：3、ファイル2：3）"
                                             "　全体：相違4件（塗りつぶしたセル ファイル1：4、ファイル2：4）"
                                             "　表示中：このシート1件、全体1件"));
    // Taking the filter away must bring back the whole list, as the filter hides rows and does not
    // drop them.
    w.filterBox()->setCurrentText("全て");
    QCOMPARE(w.list()->model()->rowCount(), 4);
}

// Sheet 2 has one more row than sheet 1, in the middle. With alignment on, that row is to be a
// single difference, and the rows after it are to match again.
void ComparisonWindowTest::anInsertedRowFacesAHatchedGap() {
    test::ViewerBookBuilder left("/data/a.xlsx"), right("/data/b.xlsx");
    auto& l = left.sheet("Sheet1");
    auto& r = right.sheet("Sheet1");
    const char* names[] = {"id", "apple", "banana", "cherry", "damson", "elder"};
    // The next free row of sheet 2. Sheet 1 uses k + 1, and the two part at k = 3: "inserted"
    // takes row 4 of sheet 2, so cherry is in row 4 on the left and row 5 on the right.
    std::uint32_t row2 = 1;
    for (std::uint32_t k = 0; k < 6; ++k) {
        left.text(l, k + 1, 1, names[k]);
        left.number(l, k + 1, 2, k);
        if (k == 3) {
            right.text(r, row2, 1, "inserted");
            right.number(r, row2++, 2, 99);
        }
        right.text(r, row2, 1, names[k]);
        right.number(r, row2++, 2, k);
    }
    engine::ComparisonSettings settings;
    // Without this the cells are compared by position, and cherry in row 4 would be set against
    // "inserted".
    settings.alignRowsAndColumns = true;
    Run run = compare(left.finish(), right.finish(), {{{1, "Sheet1"}, {1, "Sheet1"}}}, settings);
    ui::ComparisonWindow w(run.results, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // rows face each other: sheet 2's row 4 faces a gap in sheet 1, and cherry faces cherry
    QCOMPARE(text(w.grid(engine::Side::One), 3, 0), QString());
    // A gap has no cell behind it, so the pattern of the brush is what tells it from an empty
    // cell.
    QCOMPARE(w.grid(engine::Side::One)->model()->index(3, 0).data(Qt::BackgroundRole).value<QBrush>().style(), Qt::BDiagPattern);
    // A gap is no row of the sheet and so has no number in the header.
    QCOMPARE(w.grid(engine::Side::One)->model()->headerData(3, Qt::Vertical).toString(), QString());
    QCOMPARE(text(w.grid(engine::Side::Two), 3, 0), QString("inserted"));
    // Row 3 is left out, being the gap. In the other rows both grids must show the same name.
    for (int row : {0, 1, 2, 4, 5, 6}) QCOMPARE(text(w.grid(engine::Side::One), row, 0), text(w.grid(engine::Side::Two), row, 0));
    // One grid row, two numbers: the header gives each sheet's own row, which is 4 on the left and
    // 5 on the right from the gap onwards.
    QCOMPARE(w.grid(engine::Side::One)->model()->headerData(4, Qt::Vertical).toString(), QString("4"));
    QCOMPARE(w.grid(engine::Side::Two)->model()->headerData(4, Qt::Vertical).toString(), QString("5"));

    QCOMPARE(w.list()->model()->rowCount(), 1);
    // The inserted line is one row of the list, although it fills two cells. The place in file 1
    // is empty because that sheet has no such line.
    QCOMPARE(listRow(w, 0), (QStringList{"Sheet1 / Sheet1", "", "4行目", "挿入", "", ""}));
    // Nothing has been chosen yet: the window opens on its first difference, and both grids stand
    // on it.
    QCOMPARE(w.grid(engine::Side::One)->currentIndex().row(), 3);
    QCOMPARE(w.grid(engine::Side::Two)->currentIndex().row(), 3);
    // under a real display, SORONEA_SCREENSHOT_DIR keeps a picture of the window to look at
    if (const QString dir = qEnvironmentVariable("SORONEA_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QTest::qWait(300);
        w.grab().save(dir + "/comparison_aligned.png");
    }
    w.filterBox()->setCurrentText("行・列の削除");
    // A combo box that is not editable ignores setCurrentText() with a text it does not have, so
    // this check shows that the entry exists even though no row of this run matches it.
    QCOMPARE(w.filterBox()->currentText(), QString("行・列の削除"));
    QCOMPARE(w.list()->model()->rowCount(), 0);
}

// Works on the model alone, with no window and no comparison, since only the header's tooltips are
// in question.
void ComparisonWindowTest::aHiddenLinesHeaderSaysSoAsTheViewersDoes() {
    test::ViewerBookBuilder b("/data/a.xlsx");
    auto& s = b.sheet("Sheet1");
    for (std::uint32_t r = 1; r <= 4; ++r) b.number(s, r, 1, r);
    // The row and the column to hide are given as a first and a last number, counted from 1.
    // Column 2 is therefore section 1 of the horizontal header.
    s.hideRows(3, 3);
    s.hideCols(2, 2);
    auto wb = b.finish();
    // grid line 1 is a gap, so the sheet's hidden row 3 stands on grid line 3
    ui::FacingSheetModel m(*wb, *wb->sheets[0], ui::LineLayout({1, 0, 2, 3, 4}), ui::LineLayout(), 10, 10);
    QCOMPARE(m.headerData(3, Qt::Vertical, Qt::ToolTipRole).toString(), QStringLiteral("非表示の行"));
    QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("非表示の列"));
    for (int line : {0, 1, 2, 4}) QVERIFY(!m.headerData(line, Qt::Vertical, Qt::ToolTipRole).isValid());
    QVERIFY(!m.headerData(2, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // a moved band's text stays the tooltip of its rows, hidden or not
    m.setMovedBands({{3, 3, QStringLiteral("移動")}});
    QCOMPARE(m.headerData(3, Qt::Vertical, Qt::ToolTipRole).toString(), QStringLiteral("移動"));
    // The bands are for rows only, so the text of the hidden column is as before.
    QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("非表示の列"));
}

// The move has to be one row of the list, while the cells inside the moved rows are still compared
// with their partners. The key column and an unpaired sheet are reported in the notes.
void ComparisonWindowTest::aMovedBlockIsBandedOnBothSidesAndTheRunSaysItsKeysAndUnpairedSheets() {
    // Ids 11 to 14 (rows 12 to 15) stand at rows 28 to 31 of sheet 2, matched by a key
    // column chosen for the run; 13's value edited.
    test::ViewerBookBuilder left("/data/one/a.xlsx"), right("/data/two/b.xlsx");
    auto& l = left.sheet("社員");
    auto& r = right.sheet("社員");
    left.text(l, 1, 1, "id");
    left.text(l, 1, 2, "値");
    right.text(r, 1, 1, "id");
    right.text(r, 1, 2, "値");
    // "x" and the id, made without a string sum that GCC's -O3 misreads as overlapping
    const auto valueOf = [](std::uint32_t id) {
        char t[16];
        std::snprintf(t, sizeof t, "x%u", static_cast<unsigned>(id));
        return std::string(t);
    };
    // The ids in the order of sheet 2: 1 to 10, 15 to 30, 11 to 14, 31 to 40. The first two
    // stretches are 26 ids, so id 11 has index 26 and lands in row 28.
    std::vector<std::uint32_t> order;
    for (std::uint32_t id = 1; id <= 40; ++id) {
        left.number(l, id + 1, 1, id);
        left.text(l, id + 1, 2, valueOf(id));
        if (id < 11 || id > 14) order.push_back(id);
        // Put in after 30 has been added, so the block stays together and in its own order.
        if (id == 30)
            for (std::uint32_t m = 11; m <= 14; ++m) order.push_back(m);
    }
    for (std::uint32_t k = 0; k < order.size(); ++k) {
        // Row 1 holds the headings and k counts from 0, hence k + 2.
        right.number(r, k + 2, 1, order[k]);
        // Id 13 has index 28, so the changed value is in B30, while sheet 1 has it in B14.
        right.text(r, k + 2, 2, order[k] == 13 ? std::string("changed") : valueOf(order[k]));
    }
    engine::ComparisonSettings settings;
    // Leaves the choice of the key to the run, which takes the column "id" here, as the notes
    // below say.
    settings.keyColumns = "auto";
    Run run = compare(left.finish(), right.finish(), {{{1, "社員"}, {1, "社員"}}}, settings);
    // compare() sets no notes, so the sentence about the unpaired sheet is put in by hand before
    // the window reads the results.
    run.results.notes = {"ファイル1のシート「在庫」は組になっていません。"};
    ui::ComparisonWindow w(run.results, {});
    w.resize(1100, 900);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Two rows: the move of the block, and the edited value of id 13 inside it.
    QCOMPARE(w.list()->model()->rowCount(), 2);
    QCOMPARE(listRow(w, 0).mid(1, 3), (QStringList{"12～15行目", "28～31行目", "移動"}));
    QCOMPARE(listRow(w, 1).mid(1, 2), (QStringList{"B14", "B30"}));
    // Grid rows 11 to 14 hold the move on both sides, banded alike and saying so.
    const auto header = [&](engine::Side side, int row, int role) {
        return w.grid(side)->model()->headerData(row, Qt::Vertical, role);
    };
    const QString says = QStringLiteral("12～15行目 → 28～31行目 移動");
    // Rows 12 to 15 of sheet 1 are grid rows 11 to 14, and the rows they moved to in sheet 2 are
    // laid opposite them, so one range serves for both sides.
    for (int row = 11; row <= 14; ++row)
        for (const engine::Side side : {engine::Side::One, engine::Side::Two}) {
            QCOMPARE(header(side, row, Qt::BackgroundRole).value<QBrush>().color(),
                     ui::FacingSheetModel::movedBandColor());
            QCOMPARE(header(side, row, Qt::ToolTipRole).toString(), says);
        }
    // The grid row is that of sheet 1's row 12, but the header on the right still gives the row in
    // its own file.
    QCOMPARE(header(engine::Side::Two, 11, Qt::DisplayRole).toString(), QString("28"));
    // The rows directly before and after the block, to show that the band does not run over its
    // ends.
    for (const int row : {10, 15})
        QVERIFY(!header(engine::Side::One, row, Qt::BackgroundRole).isValid());
    // Chosen in the list, the move is framed and in view on both sides.
    w.list()->setCurrentIndex(w.list()->model()->index(1, 0));
    // Row 1 was chosen first so that going to row 0 is a real change of the current row.
    w.list()->setCurrentIndex(w.list()->model()->index(0, 0));
    QCOMPARE(w.grid(engine::Side::One)->currentIndex().row(), 11);
    QCOMPARE(w.grid(engine::Side::Two)->currentIndex().row(), 11);
    QVERIFY(w.grid(engine::Side::Two)->model()->index(11, 0).data(ui::FacingSheetModel::FrameRole).toInt() != 0);
    // The run's words: the sheet it left unpaired, and the key it chose.
    QVERIFY(w.notesLabel()->isVisible());
    // The notes given with the results come first, then the sentence about the key, each on its
    // own line.
    QCOMPARE(w.notesLabel()->text(),
             QStringLiteral("ファイル1のシート「在庫」は組になっていません。\nキー列を自動で選びました：id。"));
    if (const QString dir = qEnvironmentVariable("SORONEA_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QTest::qWait(300);
        w.grab().save(dir + "/comparison_moved.png");
    }
}

// Uses a real ViewerManager, so both workbooks have windows of their own next to the comparison.
// Both files are named a.xlsx and are told apart by the side and the folder in the title.
void ComparisonWindowTest::theViewerWindowsShowTheComparedSheetsAndTellFilesOfOneNameApart() {
    test::ViewerBookBuilder left("/data/one/a.xlsx"), right("/data/two/a.xlsx");
    left.text(left.sheet("Sheet1"), 1, 1, "x");
    left.text(left.sheet("Data"), 1, 1, "old");
    right.text(right.sheet("Sheet1"), 1, 1, "new");
    right.text(right.sheet("Other"), 1, 1, "y");
    ui::ViewerManager viewers;
    // Created with the manager, so that windowOf() finds a window for each workbook added
    // afterwards.
    auto app = excel::Application::Create(&viewers);
    auto& wb1 = app->Workbooks().Add(left.finish());
    auto& wb2 = app->Workbooks().Add(right.finish());
    // Sheet 2 of file 1 against sheet 1 of file 2. The numbers differ so that each viewer has to
    // turn to its own sheet: currentSheet() counts from 0 and is expected to be 1 and 0.
    const std::vector<engine::SheetPair> pairs{{{2, "Data"}, {1, "Sheet1"}}};
    std::vector<engine::PairResult> found(1);
    engine::NoProgress headless;
    // Default settings, so the one difference is the text of the two A1 cells, "old" against
    // "new".
    engine::comparePair(wb1, wb2, 2, 1, {}, headless, found[0]);
    app->SetVisible(true);
    ui::ComparisonWindow* c = viewers.showComparison({app, &wb1, &wb2, pairs, std::move(found), {}});
    QCOMPARE(viewers.windowOf(wb1)->currentSheet(), 1);
    QCOMPARE(viewers.windowOf(wb2)->currentSheet(), 0);
    QCOMPARE(viewers.windowOf(wb1)->windowTitle(), QString("ファイル1 - a.xlsx - /data/one"));
    QCOMPARE(viewers.windowOf(wb2)->windowTitle(), QString("ファイル2 - a.xlsx - /data/two"));
    // each viewer says the run's count and its own workbook's painted cells, as the window does
    for (excel::Workbook* wb : {&wb1, &wb2})
        QCOMPARE(viewers.windowOf(*wb)->findChild<QLabel*>("differenceCount")->text(), QString("相違1件（塗りつぶしたセル1）"));
    QCOMPARE(c->countLabel()->text(), QString("このシート：相違1件（塗りつぶしたセル ファイル1：1、ファイル2：1）"
                                              "　全体：相違1件（塗りつぶしたセル ファイル1：1、ファイル2：1）"));
    // Activation comes from the window system some time after the call, so the check waits for it.
    // The comparison is to end up in front of the two viewers.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(c));
    // closed, it can be found again from either workbook's window
    for (ui::WorkbookWindow* viewer : {viewers.windowOf(wb1), viewers.windowOf(wb2)}) {
        QVERIFY(viewer->showComparisonAction()->isEnabled());
        QCOMPARE(viewer->showComparisonAction()->text(), QString("比較結果を表示(&R)"));
        // Closing only hides the window: the manager still lists it, the pointer stays valid, and
        // the action of either viewer shows the same window again.
        c->close();
        QTRY_VERIFY(!c->isVisible());
        QCOMPARE(viewers.comparisonWindows().size(), std::size_t(1));
        viewer->showComparisonAction()->trigger();
        QTRY_VERIFY(c->isVisible());
    }
    // a workbook closed takes the window that reads it away first
    QPointer<ui::ComparisonWindow> watched = c;
    viewers.windowOf(wb2)->close();
    // Waits, as the window may be deleted in a later turn of the event loop and not inside
    // close().
    QTRY_VERIFY(watched.isNull());
    // The other viewer stays open, but there is no comparison left for its action to show.
    QVERIFY(!viewers.windowOf(wb1)->showComparisonAction()->isEnabled());
}

// Saves through the window and reads the file back in Python, so the encoding and the quoting are
// judged by another reader than the program that wrote them.
void ComparisonWindowTest::theListIsSavedAsCsvThatTheOfficeSuiteReadsAsUtf8() {
    Run run = twoPairs();
    // Renamed after the comparison, so that the file holds a sheet name outside ASCII. The list
    // takes its sheet names from the pairs, so the workbook itself need not change.
    run.results.pairs[1].sheet1.name = "データ";
    ui::ComparisonWindow w(run.results, {});
    const std::filesystem::path dir = test::scratchDir();
    QString proposed;
    // Stands in for the file dialog, which would wait for a user. It notes the path proposed and
    // answers with a CSV name, and the ending of that answer decides the format.
    w.setSaveFileName([&](QWidget*, const QString& path, const QString&) {
        proposed = path;
        return QString::fromStdString((dir / "list.csv").string());
    });
    QVERIFY(w.saveList());
    // The proposal is placed in the folder of file 1 and ends in .xlsx, whatever name is chosen
    // afterwards.
    QCOMPARE(proposed, QString("/data/one/相違一覧.xlsx"));
    // the list's own words, row by row
    QCOMPARE(listRow(w, 1), (QStringList{"Sheet1 / Sheet1", "C5", "C5", "太さ", "標準", "太字"}));
    const std::string file = (dir / "list.csv").string();
    // A failed assert ends Python with a status other than 0, which fails this comparison. The raw
    // bytes are tested for the UTF-8 mark first, because reading with utf-8-sig removes it without
    // a word.
    QCOMPARE(test::runPython("import sys, csv\n"
                             "raw = open(sys.argv[1], 'rb').read()\n"
                             "assert raw.startswith(b'\\xef\\xbb\\xbf'), raw[:8]\n"
                             "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
                             "assert rows[0] == ['シート', 'ファイル1のセル', 'ファイル2のセル', '相違の種類', 'ファイル1の値',"
                             " 'ファイル2の値'], rows[0]\n"
                             "got = rows[1:]\n"
                             "assert got[0] == ['Sheet1 / Sheet1', 'B2', 'B2', 'テキスト', '202', '7'], got\n"
                             "assert [r[1] for r in got] == ['B2', 'C5', 'AI280', 'A1'], got\n"
                             "assert got[1][3:] == ['太さ', '標準', '太字'], got[1]\n"
                             "assert got[3][0] == 'データ / Data', got[3]\n",
                             {file}),
             0);
}

void ComparisonWindowTest::theListIsSavedAsAnXlsxReport() {
    Run run = twoPairs();
    ui::ComparisonWindow w(run.results, {});
    const std::filesystem::path dir = test::scratchDir();
    // The answer has no ending. The report is then written as a workbook, with .xlsx added to the
    // name, which is where the script below looks for it.
    w.setSaveFileName([&](QWidget*, const QString&, const QString&) {
        return QString::fromStdString((dir / "report").string());
    });
    QVERIFY(w.saveList());
    // The report has a summary sheet and one sheet for each pair. Sheet1 has three differences, so
    // its table runs from the heading in row 1 to row 4, which gives the filter A1:F4. The summary
    // counts 3 and 1 and adds them up to 4.
    QCOMPARE(test::runPython("import sys, openpyxl\n"
                             "wb = openpyxl.load_workbook(sys.argv[1])\n"
                             "assert wb.sheetnames == ['概要', '比較1', '比較2'], wb.sheetnames\n"
                             "rows = list(wb['概要'].iter_rows(values_only=True))\n"
                             "s = {r[0]: r[1] for r in rows}\n"
                             "assert s['ファイル1'] == '/data/one/a.xlsx' and s['ファイル2'] == '/data/two/b.xlsx', s\n"
                             "assert s['比較方法'] == '同じ位置のセルどうしを比較する', s\n"
                             "assert s['比較対象'] == 'テキスト・太さ', s\n"
                             "assert s['比較日時'][:2] == '20', s\n"
                             "counts = rows[rows.index(('比較', 'シート', '相違件数')) + 1:]\n"
                             "assert counts == [('比較1', 'Sheet1 / Sheet1', 3), ('比較2', 'Data / Data', 1), ('合計', None, 4)], counts\n"
                             "p = wb['比較1']\n"
                             "rows = list(p.iter_rows(values_only=True))\n"
                             "assert rows[0][1:4] == ('ファイル1のセル', 'ファイル2のセル', '相違の種類'), rows[0]\n"
                             "assert all(c.font.b for c in p[1]), 'header not bold'\n"
                             "assert not p['A2'].font.b\n"
                             "assert rows[1] == ('Sheet1 / Sheet1', 'B2', 'B2', 'テキスト', '202', '7'), rows[1]\n"
                             "assert rows[2][3:] == ('太さ', '標準', '太字'), rows[2]\n"
                             "assert p.auto_filter.ref == 'A1:F4', p.auto_filter.ref\n"
                             "assert p.freeze_panes == 'A2', p.freeze_panes\n"
                             "assert p.column_dimensions['E'].width >= len('ファイル1の値'), p.column_dimensions['E'].width\n",
                             {(dir / "report.xlsx").string()}),
             0);
}

void ComparisonWindowTest::anAlignedRunsReportNamesEachLineOnItsOwnSideInBothForms() {
    // Sheet 2 lost sheet 1's row 3 (banana) and column B, and gained a row at its row 5
    // (kiwi) and columns C and D; cherry's number, C4 in sheet 1, is B3 in sheet 2.
    test::ViewerBookBuilder left("/data/one/a.xlsx"), right("/data/two/b.xlsx");
    auto& l = left.sheet("Sheet1");
    auto& r = right.sheet("Sheet1");
    const char* names[] = {"id", "apple", "banana", "cherry", "damson", "elder", "fig"};
    // The next free row of sheet 2. Leaving out banana makes cherry row 3, and kiwi, put in before
    // elder, takes row 5.
    std::uint32_t row2 = 1;
    for (std::uint32_t k = 0; k < 7; ++k) {
        left.text(l, k + 1, 1, names[k]);
        // Column B exists only in sheet 1. Its numbers are in column C and have to be matched with
        // column B of sheet 2.
        left.text(l, k + 1, 2, "gone" + std::to_string(k));
        left.number(l, k + 1, 3, k);
        if (k == 2) continue;
        if (k == 5) {
            right.text(r, row2, 1, "kiwi");
            right.number(r, row2, 2, 99);
            right.text(r, row2, 3, "new");
            right.text(r, row2++, 4, "more");
        }
        right.text(r, row2, 1, names[k]);
        // The only value changed in a row and column that both sheets have: 3 in C4 against 33 in
        // B3.
        right.number(r, row2, 2, k == 3 ? 33 : k);
        right.text(r, row2, 3, "new" + std::to_string(k));
        right.text(r, row2++, 4, "more" + std::to_string(k));
    }
    engine::ComparisonSettings settings;
    settings.alignRowsAndColumns = true;
    // Six differences are expected: row 3 and column B deleted, row 5 and columns C and D
    // inserted, and the one changed number. The cells of a deleted or inserted line add no rows of
    // their own.
    Run run = compare(left.finish(), right.finish(), {{{1, "Sheet1"}, {1, "Sheet1"}}}, settings);
    ui::ComparisonWindow w(run.results, {});
    const std::filesystem::path dir = test::scratchDir();
    QString name;
    // Returns the variable as it is at the time of the call, so the loop below can change the name
    // between the two saves.
    w.setSaveFileName([&](QWidget*, const QString&, const QString&) { return name; });
    // Both forms are saved from the same window, and the script then holds both against the same
    // list of rows.
    for (const char* file : {"report.xlsx", "report.csv"}) {
        name = QString::fromStdString((dir / file).string());
        QVERIFY(w.saveList());
    }
    // Each row of both: the sheets, ファイル1's cell or line, ファイル2's, what differs and both
    // texts, in the list's own words and under its own headers.
    QCOMPARE(test::runPython(R"PY(
import csv, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
s = {r[0]: r[1] for r in wb["概要"].iter_rows(values_only=True)}
assert s["比較方法"] == "挿入・削除された行と列を揃えて比較する", s
rows = list(wb["比較1"].iter_rows(values_only=True))
assert rows[0][1:4] == ("ファイル1のセル", "ファイル2のセル", "相違の種類"), rows[0]
got = [tuple("" if v is None else str(v) for v in r[1:6]) for r in rows[1:]]
want = [("3行目", "", "削除", "", ""), ("C4", "B3", "テキスト", "3", "33"), ("", "5行目", "挿入", "", ""),
        ("B列", "", "削除", "", ""), ("", "C列", "挿入", "", ""), ("", "D列", "挿入", "", "")]
assert got == want, got
rows = list(csv.DictReader(open(sys.argv[2], encoding="utf-8-sig", newline="")))
got = [tuple(r[k] for k in ("ファイル1のセル", "ファイル2のセル", "相違の種類", "ファイル1の値", "ファイル2の値")) for r in rows]
assert got == want, got
assert all(r["シート"] == "Sheet1 / Sheet1" for r in rows), rows
)PY",
                             {(dir / "report.xlsx").string(), (dir / "report.csv").string()}),
             0);
}

// Calls the placement function with made-up screens, so sizes can be tested that the machine
// running the test does not have.
void ComparisonWindowTest::theWindowFitsTheScreensAndEachOpensAtItsOwnPlace() {
    const QSize frame(8, 32), design(1100, 760), least(320, 240);
    // 1600 × 1000 and 1366 × 768, and both at a scale factor of 2, less a 32-px panel
    const struct Screen {
        QRect area;
        // The design with its frame takes 1108 × 792. That fits into 1600 × 968, but is too high
        // for 1366 × 736, where a smaller window is expected.
        bool roomForTheDesign;
    } screens[] = {
        {{0, 32, 1600, 968}, true},
        {{0, 32, 1366, 736}, false},
        {{0, 16, 800, 484}, false},
        {{0, 16, 683, 368}, false},
    };
    for (const Screen& screen : screens) {
        QList<QPoint> places;
        // Six windows one after the other, so that the steps of the cascade are tested further
        // along and not just at the first place.
        for (int opened = 0; opened < 6; ++opened) {
            const ui::CascadePlacement p = ui::cascadePlacement(screen.area, frame, design, least, opened);
            // The size returned is without the frame, so the frame is added before the whole is
            // held against the screen.
            const QRect whole(p.position, p.size + frame);
            QVERIFY2(screen.area.contains(whole), qPrintable(QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                                                                  .arg(whole.width()).arg(whole.height())
                                                                  .arg(whole.x()).arg(whole.y())
                                                                  .arg(screen.area.width()).arg(screen.area.height())));
            if (screen.roomForTheDesign) QCOMPARE(p.size, design);
            places << p.position;
        }
        // the second window never lies on the first
        QVERIFY(places[1] != places[0]);
    }
}

// Tests the two colour functions on a table first, then the pixels that the grid really draws for
// each colour on offer.
void ComparisonWindowTest::theTextAndFrameOfAMarkContrastWithItsColour() {
    // the rules: a font colour that reads well stays, one that does not gives way
    QCOMPARE(ui::contrastRatio(Qt::black, Qt::white), 21.0);
    const struct {
        // The first two go into the functions, the last two are expected. By the WCAG formula,
        // which gives 21 for black on white, black has a ratio of about 2.4 on pure blue and gives
        // way to white, but 5.25 on pure red, where it stays.
        QColor fill, font, text, frame;
    } rules[] = {
        {QColor(0, 0, 255), Qt::black, Qt::white, Qt::white},
        {QColor(255, 0, 0), Qt::black, Qt::black, QColor(0, 0, 160)},
        {QColor(0, 255, 0), Qt::black, Qt::black, QColor(0, 0, 160)},
        {QColor(0, 0, 255), QColor(255, 255, 0), QColor(255, 255, 0), Qt::white},
        {Qt::white, QColor(0, 0, 255), QColor(0, 0, 255), QColor(0, 0, 160)},
    };
    for (const auto& r : rules) {
        QCOMPARE(ui::readableTextOn(r.fill, r.font), r.text);
        QCOMPARE(ui::frameColorOn(r.fill, QColor(0, 0, 160)), r.frame);
    }
    // drawn: each colour of the options dialog, with the current difference framed on it
    for (const std::int32_t colour : {engine::kColorRed, engine::kColorBlue, engine::kColorGreen}) {
        test::ViewerBookBuilder left("/data/a.xlsx"), right("/data/b.xlsx");
        // B2 is the only difference, so it is the current one as soon as the window opens, and is
        // framed without a click.
        left.number(left.sheet("Sheet1"), 2, 2, 1);
        right.number(right.sheet("Sheet1"), 2, 2, 2);
        engine::ComparisonSettings settings;
        settings.gHighlightColor = colour;
        Run run = compare(left.finish(), right.finish(), {{{1, "Sheet1"}, {1, "Sheet1"}}}, settings);
        ui::ComparisonWindow w(run.results, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QModelIndex b2 = w.grid(engine::Side::One)->model()->index(1, 1);
        const QColor fill = b2.data(Qt::BackgroundRole).value<QBrush>().color();
        // The ratio is taken between the two colours of the model, before anything is drawn.
        QVERIFY(ui::contrastRatio(fill, b2.data(Qt::ForegroundRole).value<QBrush>().color()) >= 4.5);
        // In logical coordinates of the viewport. They are used below as pixel positions in the
        // grabbed image, which is right at a device pixel ratio of 1.
        const QRect cell = w.grid(engine::Side::One)->visualRect(b2);
        // selected, the text keeps the colour that reads on the mark
        const QColor ink = b2.data(Qt::ForegroundRole).value<QBrush>().color();
        const QImage selected = w.grid(engine::Side::One)->viewport()->grab().toImage();
        int inked = 0;
        // Four pixels are left out on each side so that the frame is not counted as text. A ratio
        // under 1.5 accepts a pixel near the text colour, as smoothed edges seldom have it
        // exactly.
        for (int y = cell.top() + 4; y < cell.bottom() - 4; ++y)
            for (int x = cell.left() + 4; x < cell.right() - 4; ++x)
                if (ui::contrastRatio(selected.pixelColor(x, y), ink) < 1.5) ++inked;
        QVERIFY2(inked > 0, qPrintable(ink.name()));
        w.grid(engine::Side::One)->selectionModel()->clearSelection();  // the selection's tint aside
        const QImage shown = w.grid(engine::Side::One)->viewport()->grab().toImage();
        // The point is three quarters across the cell and a quarter of the way down, clear of the
        // frame, and must have exactly the colour of the mark.
        QCOMPARE(shown.pixelColor(cell.center() + QPoint(cell.width() / 4, -cell.height() / 4)), fill);
        // One pixel in from the left edge at half height, where the frame runs and no text
        // reaches.
        const QColor frame = shown.pixelColor(cell.left() + 1, cell.center().y());
        QVERIFY2(ui::contrastRatio(frame, fill) >= 3,
                 qPrintable(QStringLiteral("frame %1 on %2").arg(frame.name(), fill.name())));
    }
}

// A click on a painted cell acts like choosing its row in the list, while a click elsewhere leaves
// the choice alone. In both cases the status bar shows the texts of the two sides.
void ComparisonWindowTest::aClickInAGridChoosesItsDifferenceOrShowsBothTexts() {
    Run run = twoPairs();
    ui::ComparisonWindow w(run.results, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Scrolls before asking for the rectangle: visualRect() is relative to the viewport, so a
    // rectangle taken earlier would point to the wrong place after the scroll.
    const auto click = [&](engine::Side side, int row, int col) {
        QTableView* g = w.grid(side);
        const QModelIndex at = g->model()->index(row, col);
        g->scrollTo(at);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(at).center());
    };
    // C5 (bold) on the right: its row of the list, framed on both sides
    click(engine::Side::Two, 4, 2);
    QCOMPARE(w.list()->currentIndex().row(), 1);
    // The click was on the right, so this shows that the left grid goes along with it.
    QCOMPARE(w.grid(engine::Side::One)->currentIndex(), w.grid(engine::Side::One)->model()->index(4, 2));
    QCOMPARE(w.grid(engine::Side::One)->model()->index(4, 2).data(ui::FacingSheetModel::FrameRole).toInt(), 15);
    // Both texts are 503, as C5 differs only in bold and the status bar shows texts.
    QCOMPARE(w.statusBar()->currentMessage(), QString("ファイル1 C5：503　ファイル2 C5：503"));
    // back to B2, from the left
    click(engine::Side::One, 1, 1);
    QCOMPARE(w.list()->currentIndex().row(), 0);
    QCOMPARE(w.statusBar()->currentMessage(), QString("ファイル1 B2：202　ファイル2 B2：7"));
    // an unpainted cell chooses nothing and shows what both sides hold
    click(engine::Side::One, 2, 3);
    // Still B2 from the click before.
    QCOMPARE(w.list()->currentIndex().row(), 0);
    QCOMPARE(w.statusBar()->currentMessage(), QString("ファイル1 D3：304　ファイル2 D3：304"));
}

// Three matters of display on one pair of sheets: row heights, a date that does not fit its
// column, and a long text that runs over empty cells.
void ComparisonWindowTest::theGridsShowWhatTheyHold() {
    test::ViewerBookBuilder left("/data/a.xlsx"), right("/data/b.xlsx");
    // Each workbook has its own format numbers, so the format is registered in both builders and
    // each number is used only with its own book.
    const std::uint32_t when = left.format("Calibri", 11, false, std::nullopt, 22, "yyyy/mm/dd h:mm");
    const std::uint32_t whenRight = right.format("Calibri", 11, false, std::nullopt, 22, "yyyy/mm/dd h:mm");
    auto& l = left.sheet("Sheet1");
    auto& r = right.sheet("Sheet1");
    left.text(l, 1, 1, "A long text that runs on over the empty cells to its right");
    right.text(r, 1, 1, "A long text that runs on over the empty cells to its right");
    // The whole part is the day 2024/04/01, and 0.5208333 of a day is 12.5 hours, so the cell
    // stands for 12:30.
    left.number(l, 3, 1, 45383.5208333, when);
    right.number(r, 3, 1, 45383.5208333, whenRight);
    left.text(l, 5, 2, "big");
    right.text(r, 5, 2, "bigger");
    // Only some rows are given a height: row 5 has 32 on the left and 18 on the right, row 7 has
    // 20 on the right only, and row 6 has none.
    l.addRow({5, std::nullopt, 32.0});
    r.addRow({7, std::nullopt, 20.0});
    r.addRow({5, std::nullopt, 18.0});
    Run run = compare(left.finish(), right.finish(), {{{1, "Sheet1"}, {1, "Sheet1"}}}, {});
    ui::ComparisonWindow w(run.results, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // the files' row heights, the larger of the two where both give one, on both grids alike
    const ui::GridMetrics metrics(w.logicalDpiX(), w.logicalDpiY());
    for (QTableView* g : {w.grid(engine::Side::One), w.grid(engine::Side::Two)}) {
        // Grid row 4 is row 5 of the sheets, where the larger height, 32, counts. Grid row 6 takes
        // the 20 of the one side that has a height, and grid row 5 keeps the default.
        QCOMPARE(g->rowHeight(4), metrics.rowPixels(32));
        QCOMPARE(g->rowHeight(6), metrics.rowPixels(20));
        QCOMPARE(g->rowHeight(5), metrics.defaultRowPixels());
    }

    // a date too wide for its column: "####" in the grid, its text in a tooltip and on a click
    QTableView* g = w.grid(engine::Side::One);
    const QModelIndex a3 = g->model()->index(2, 0);
    // Filled in by hand with the rectangle and font that the view would pass, because the delegate
    // is called directly here and has to measure the text against the cell.
    QStyleOptionViewItem option;
    option.initFrom(g);
    option.rect = g->visualRect(a3);
    option.font = g->font();
    QVERIFY(ui::CellDelegate::cutShort(option, a3));
    const QPoint at = option.rect.center();
    // Sent straight to the delegate, so the test does not have to hover over the cell and wait for
    // the tooltip's delay.
    QHelpEvent tip(QEvent::ToolTip, at, g->viewport()->mapToGlobal(at));
    QVERIFY(g->itemDelegate()->helpEvent(&tip, g, option, a3));
    QTRY_COMPARE(QToolTip::text(), QString("2024/04/01 12:30"));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    // the status line has the value in full, as a formula bar and the list of differences show it
    QCOMPARE(w.statusBar()->currentMessage(),
             QString("ファイル1 A3：2024/04/01 12:30:00　ファイル2 A3：2024/04/01 12:30:00"));

    // the text running on is not crossed by the grid line it runs over; an empty row's line stays
    g->selectionModel()->clearSelection();
    // Selection and current cell are both taken away so that their highlighting does not colour
    // the pixels looked at below.
    g->setCurrentIndex({});
    const QImage shown = g->viewport()->grab().toImage();
    const QColor line(static_cast<QRgb>(g->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, g)));
    // The last pixel column of column A, which is where a table view draws the vertical grid line.
    const int x = g->columnViewportPosition(0) + g->columnWidth(0) - 1;
    // Counts the pixels of the line's colour down one row. The last pixel of the row is left out,
    // as it belongs to the horizontal line, so an unbroken line gives the row's height less 1.
    const auto lined = [&](int row) {
        int n = 0;
        for (int y = g->rowViewportPosition(row); y < g->rowViewportPosition(row) + g->rowHeight(row) - 1; ++y)
            if (shown.pixelColor(x, y) == line) ++n;
        return n;
    };
    // Less than half is asked for and not zero, since the text need not cover the full height of
    // the row.
    QVERIFY2(lined(0) < g->rowHeight(0) / 2, qPrintable(QString::number(lined(0))));
    QCOMPARE(lined(1), g->rowHeight(1) - 1);
}

// First the functions that turn the comparison's texts into words, then a run with logical values
// and an error, which must read alike in the list and on the status bar.
void ComparisonWindowTest::eachCriterionIsShownInWords() {
    QCOMPARE(ui::shownBoldText(engine::boldText(true)), QString("太字"));
    QCOMPARE(ui::shownBoldText(engine::boldText(false)), QString("標準"));
    QCOMPARE(ui::shownSizeText(engine::sizeText(10.5)), QString("10.5pt"));
    QCOMPARE(ui::shownFontText(engine::nameText(std::string("ＭＳ ゴシック"))), QString("ＭＳ ゴシック"));
    QCOMPARE(ui::shownValueText(""), QString("（空白）"));
    QCOMPARE(ui::shownValueText("True"), QString("True"));  // a value is the cell's own text
    // an attribute that varies inside the cell's text
    for (const QString& mixed : {ui::shownBoldText(std::nullopt), ui::shownSizeText(std::nullopt),
                                 ui::shownFontText(std::nullopt)})
        QCOMPARE(mixed, QString("（混在）"));

    // logical values and errors as the office suite shows them, in the list and on the
    // status line alike; the comparison keeps its text forms, so a logical TRUE and a text
    // "True" do not differ
    test::ViewerBookBuilder left("/data/one/a.xlsx"), right("/data/two/b.xlsx");
    auto& l = left.sheet("Sheet1");
    auto& r = right.sheet("Sheet1");
    // Adds the cell to the sheet directly, as a logical value or an error has to carry its own
    // kind. An error fills the error field, and any other kind the number.
    const auto put = [](excel::Sheet& sheet, std::uint32_t col, excel::ValueKind kind, double number, std::int32_t error) {
        excel::CellEntry c;
        c.row = 1;
        c.col = col;
        c.kind = kind;
        if (kind == excel::ValueKind::Error) c.error = error;
        else c.number = number;
        sheet.addCell(c);
    };
    // Row 1 then holds TRUE against FALSE in A, #DIV/0! against 3 in C, and TRUE against the text
    // "True" in E. The last pair is no difference, so two rows are expected in the list.
    put(l, 1, excel::ValueKind::Boolean, 1, 0);
    put(r, 1, excel::ValueKind::Boolean, 0, 0);
    put(l, 3, excel::ValueKind::Error, 0, excel::kErrDiv0);
    right.number(r, 1, 3, 3);
    put(l, 5, excel::ValueKind::Boolean, 1, 0);
    right.text(r, 1, 5, "True");
    Run run = compare(left.finish(), right.finish(), {{{1, "Sheet1"}, {1, "Sheet1"}}}, {});
    ui::ComparisonWindow w(run.results, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.list()->model()->rowCount(), 2);
    QCOMPARE(listRow(w, 0).mid(4), (QStringList{"TRUE", "FALSE"}));
    QCOMPARE(listRow(w, 1).mid(4), (QStringList{"#DIV/0!", "3"}));
    QTableView* g = w.grid(engine::Side::One);
    // Index (0, 2) is C1, the cell with the error.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 2)).center());
    QCOMPARE(w.statusBar()->currentMessage(), QString("ファイル1 C1：#DIV/0!　ファイル2 C1：3"));
}

// All three cells show the same text on both sides, so each row of the list comes from the formula
// or the stored value and none from the text.
void ComparisonWindowTest::theListTellsFormulaAndStoredValueDifferencesWithBothTexts() {
    // A1 the same result of two formulas, A2 a formula against its result, A3 two numbers
    // the value's 15 digits call equal.
    test::ViewerBookBuilder left("/data/a.xlsx"), right("/data/b.xlsx");
    auto& l = left.sheet("S");
    auto& r = right.sheet("S");
    // Goes over both books with pointers, so A1 and A2 get the same 6 on either side and only
    // their formulas can differ.
    for (auto [book, sheet] : {std::pair{&left, &l}, std::pair{&right, &r}}) {
        book->number(*sheet, 1, 1, 6);
        book->number(*sheet, 2, 1, 6);
    }
    // In doubles the sum is 0.30000000000000004 and not 0.3. Rounded to 15 digits both are 0.3, so
    // only the comparison of stored values tells them apart.
    left.number(l, 3, 1, 0.1 + 0.2);
    right.number(r, 3, 1, 0.3);
    auto one = left.finish(), two = right.finish();
    excel::SheetFormulas& f1 = one->sheets[0]->formulas();
    // The formula is first made relative to its own cell, so the row and column passed to
    // relativeFormula() must be those passed to set(). intern() gives the entry that set() then
    // ties to the cell.
    f1.set(1, 1, f1.intern(excel::relativeFormula("=SUM(B1:B3)", 1, 1)));
    f1.set(2, 1, f1.intern(excel::relativeFormula("=2*3", 2, 1)));
    // Called after the last formula of the sheet has been set, and before the workbook is handed
    // to compare().
    f1.finish();
    excel::SheetFormulas& f2 = two->sheets[0]->formulas();
    f2.set(1, 1, f2.intern(excel::relativeFormula("=SUM(B1:B2)+B3", 1, 1)));
    f2.finish();
    engine::ComparisonSettings settings;
    settings.compareFormula = true;
    settings.compareStored = true;
    Run run = compare(std::move(one), std::move(two), {{{1, "S"}, {1, "S"}}}, settings);
    ui::ComparisonWindow w(run.results, {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.list()->model()->rowCount(), 3);
    QCOMPARE(listRow(w, 0), (QStringList{"S / S", "A1", "A1", "数式", "=SUM(B1:B3)", "=SUM(B1:B2)+B3"}));
    // The right side has only the number 6 in A2 and no formula, so its text is empty.
    QCOMPARE(listRow(w, 1), (QStringList{"S / S", "A2", "A2", "数式", "=2*3", ""}));
    QCOMPARE(listRow(w, 2), (QStringList{"S / S", "A3", "A3", "保存値", "0.30000000000000004", "0.3"}));
    // A click shows both sides' formulas after their texts.
    QTableView* g = w.grid(engine::Side::One);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(1, 0)).center());
    // The left side has its formula after the text, and the right side, which has none, shows the
    // text alone.
    QCOMPARE(w.statusBar()->currentMessage(), QString("ファイル1 A2：6 =2*3　ファイル2 A2：6"));
    w.filterBox()->setCurrentText("保存値");
    QCOMPARE(w.list()->model()->rowCount(), 1);
    w.filterBox()->setCurrentText("数式");
    // The two formula rows, A1 and A2. The stored value of A3 is filtered out.
    QCOMPARE(w.list()->model()->rowCount(), 2);
}

// Two runs with the same file names must give two windows. Their titles are the same, so the place
// on the screen is what shows the user that there is a second one.
void ComparisonWindowTest::eachWindowOfARunOpensInsideTheScreenAtItsOwnPlace() {
    Run one = twoPairs(), two = twoPairs();
    ui::ViewerManager viewers;
    ui::ComparisonWindow* first = viewers.showComparison(one.results);
    ui::ComparisonWindow* second = viewers.showComparison(two.results);
    QTRY_VERIFY(first->isVisible() && second->isVisible());
    QCOMPARE(second->windowTitle(), QString("比較結果 - a.xlsx ↔ b.xlsx"));
    QVERIFY(first->pos() != second->pos());
    // The available area leaves out panels and docks, and frameGeometry() below includes the title
    // bar, so the whole window is tested and not just its contents.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (ui::ComparisonWindow* w : {first, second}) QVERIFY(area.contains(w->frameGeometry()));
}

// The window has to shrink below its design size here, and a part could be pushed out or squeezed
// away while the window itself still fits. The parts are therefore tested one by one.
void ComparisonWindowScaledTest::everyPartOfTheWindowIsOnTheScreen() {
    Run run = twoPairs();
    ui::ViewerManager viewers;
    ui::ComparisonWindow* w = viewers.showComparison(run.results);
    QTRY_VERIFY(w->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QRect area = w->screen()->availableGeometry();
    QVERIFY2(area.contains(w->frameGeometry()),
             qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(w->frameGeometry().width())
                            .arg(w->frameGeometry().height()).arg(area.width()).arg(area.height())));
    // the second grid, the filter, the list and the status bar are all inside the window
    for (QWidget* part : std::initializer_list<QWidget*>{w->grid(engine::Side::Two), w->filterBox(), w->list(), w->statusBar()}) {
        // Turned into coordinates of the window, as a part may lie inside several nested widgets.
        const QRect at(part->mapTo(w, QPoint(0, 0)), part->size());
        // Lying inside the window is not enough: a part with no visible region is covered or has
        // no room, and could not be used.
        QVERIFY2(w->rect().contains(at) && !part->visibleRegion().isEmpty(), qPrintable(part->objectName()));
    }
}

SORONEA_UI_TEST(ComparisonWindowTest);
// Qt reads the scale factor when the application object is created, so a slot could not set it.
// That is why this class is registered apart from the other one, with its own environment.
SORONEA_UI_TEST_WITH_ENVIRONMENT(ComparisonWindowScaledTest, "QT_SCALE_FACTOR=2");
#include "comparison_window_test.moc"
