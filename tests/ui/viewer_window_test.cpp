/*
 * Drives the workbook viewer from outside and checks what a user would see: window titles and
 * order, F8 navigation, key handling, saving, temporary copies and drawn pixels. The usual path is
 * a workbook from paintedBook, a ViewerBookBuilder or a file, added to an excel::Application that
 * reports to a ui::ViewerManager; SetVisible(true) then makes the manager open a window for each
 * workbook, and windowOf finds it. Dialogs are replaced through setDialogs with callbacks that
 * answer at once and record what they were asked. Showing, activating and destroying windows
 * finish in the event loop, so those results are awaited with the QTRY macros. Sheets in a
 * CellPosition count from 0 but its rows and columns from 1, while the table models count from 0
 * throughout.
 */
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/compare_sheets.h"
#include "engine/run_progress.h"
#include "excel/application.h"
#include "excel/formula_text.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"
#include "tests/support/whole_grid.h"
#include "tests/ui/registry.h"
#include "tests/ui/viewer_fixtures.h"
#include "ui/viewer/external_copies.h"
#include "ui/viewer/hidden_lines.h"
#include "ui/viewer/viewer_manager.h"
#include "ui/viewer/workbook_window.h"

using namespace soronea;
using soronea::excel::rgb;
namespace fs = std::filesystem;

namespace {

// The path is a label for the tests that use this book: nothing is written there, so a save that
// needs the original file finds none. The contents are fixed because many expectations rest on
// them: three sheets, the middle one empty, and three painted cells, B2 and A9 on the first sheet
// and C4 on the third.
std::unique_ptr<excel::WorkbookData> paintedBook(const std::string& path) {
    test::ViewerBookBuilder b(path);
    auto& s1 = b.sheet("一");
    b.number(s1, 1, 1, 1);
    b.number(s1, 2, 2, 2);
    b.sheet("二");
    auto& s3 = b.sheet("三");
    b.text(s3, 4, 3, "x");
    auto wb = b.finish();
    wb->sheets[0]->paint(2, 2, rgb(255, 255, 0));
    // A9 is painted but holds no value. It makes the marks reach further down than the data, which
    // the Ctrl+End expectations depend on.
    wb->sheets[0]->paint(9, 1, rgb(255, 255, 0));
    wb->sheets[2]->paint(4, 3, rgb(255, 255, 0));
    return wb;
}

// Counts the times a widget was shown.
struct ShowCounter : QObject {
    int shows = 0;
    // Returning false lets the event travel on to the window, so counting does not alter how it is
    // shown.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) ++shows;
        return false;
    }
};

// Dialogs that answer as told and keep what they were shown.
struct ScriptedDialogs {
    // Handed back as the user's choice in the save dialog. An empty string stands for a cancelled
    // dialog.
    QString savePath;
    // The reply given both by ask and by askNoFirst; the question texts go to separate lists so a
    // test can tell which of the two was used.
    bool answer = true;
    QStringList filters, questions, warnings;
    QStringList overwrites;  // the questions whose default answer is no

    // Starts from the desktop set, so a callback not replaced here is still the real one. The
    // lambdas hold a pointer to this object: changing savePath or answer later takes effect
    // without another setDialogs, but the object must stay where it is for as long as a callback
    // may run.
    ui::ViewerDialogs dialogs() {
        ui::ViewerDialogs d = ui::ViewerDialogs::desktop();
        d.saveFileName = [this](QWidget*, const QString&, const QString& filter) {
            filters << filter;
            return savePath;
        };
        d.ask = [this](QWidget*, const QString&, const QString& text) {
            questions << text;
            return answer;
        };
        d.askNoFirst = [this](QWidget*, const QString&, const QString& text) {
            overwrites << text;
            return answer;
        };
        d.warn = [this](QWidget*, const QString& title, const QString& text) { warnings << title + "|" + text; };
        return d;
    }
};

// Reads in binary so that two results can be compared byte for byte. A file that cannot be opened
// gives an empty string rather than an error.
std::string fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Finds the label by its object name. Renaming it in the window makes findChild return null, and
// this line would then crash instead of failing a check.
QString statusCount(ui::WorkbookWindow* w) {
    return w->findChild<QLabel*>(QStringLiteral("differenceCount"))->text();
}

}  // namespace

// QtTest runs the private slots as test functions in the order declared here, each building its
// own manager and application so that no windows are carried over by design. A new test needs its
// declaration in this list as well as its definition below, and the moc include at the end of the
// file has to stay for the slots to be found.
class ViewerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowsOpenWhenShownAndFollowActivation();
    void aWorkbookClosedRightAfterShowingNeverReachesTheScreen();
    void closingAWindowClosesItsWorkbook();
    void windowsOutliveTheRunAndASecondRunAddsWindows();
    void theWindowsOfManyRunsStayOnTheScreen();
    void f8AndShiftF8WalkTheDifferences();
    void aWholeGridOfDifferencesIsCountedAndWalkedCellByCell();
    void menusHaveTheirCaptions();
    void keysChangeSheetsAndCopyCells();
    void aFailedSaveSaysWhyAndKeepsTheWindow();
    void aProtectedWorkbooksCopyIsProtectedUnlessTheUserSaysNo();
    void aSaveWritesTheCopyWithItsExtension();
    void aGoneOriginalCanStillBeSavedFromWhatIsShown();
    void anXlsCopySavedUnderItsOwnNameBecomesAnXlsxBesideIt();
    void aCopySavedOverAComparedFileAsksFirst();
    void anOriginalChangedOnDiskIsOfferedAsANewWorkbook();
    void openingWithoutAnApplicationSaysSo();
    void aCopyThatCannotBeWrittenLeavesNoFolderBehind();
    void copiesOpenedElsewhereGoAtTheEndAndStaleOnesAtTheStart();
    void aPaintedLineOnlyOneSheetHasSaysWhy();
    void aMergedAreaIsOneCell();
    void theFilesFormatsAreDrawn();
    void theStatusLineShowsTheSelectedCellsFormula();
};

// Follows two workbooks through hidden, visible, activated and closed. The list returned by
// windows() keeps the last activated window at the back, which is checked at once, while the
// window system's own activation arrives later and is waited for.
void ViewerWindowTest::windowsOpenWhenShownAndFollowActivation() {
    ui::ViewerManager manager;
    auto app = excel::Application::Create(&manager);
    auto& wb1 = app->Workbooks().Add(paintedBook("/data/left.xlsx"));
    auto& wb2 = app->Workbooks().Add(paintedBook("/data/right.xlsx"));
    QVERIFY(manager.windows().empty());  // hidden instances show nothing
    app->SetVisible(true);
    QCOMPARE(manager.windows().size(), std::size_t(2));
    auto* w1 = manager.windowOf(wb1);
    auto* w2 = manager.windowOf(wb2);
    QVERIFY(w1 && w2);
    QTRY_VERIFY(w1->isVisible() && w2->isVisible());
    QCOMPARE(w1->windowTitle(), QString("ファイル1 - left.xlsx - /data"));
    QCOMPARE(w2->windowTitle(), QString("ファイル2 - right.xlsx - /data"));
    QCOMPARE(w1->sheetCount(), 3);
    auto* tabs = w1->findChild<QTabWidget*>();
    QCOMPARE(tabs->tabText(0), QString("一"));
    QCOMPARE(tabs->tabText(2), QString("三"));
    // Two painted cells on the first sheet and one on the third: the status adds up the whole
    // workbook, not the sheet in view.
    QCOMPARE(statusCount(w1), QString("塗りつぶしたセル3"));

    // Activating workbook 2 first makes the activation of workbook 1 a real change of order, so
    // the check on back() cannot pass merely because of the order of opening.
    wb2.Activate();
    wb1.Activate();
    QCOMPARE(manager.windows().back(), w1);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w1));
    wb2.Activate();
    QCOMPARE(manager.windows().back(), w2);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w2));

    // Close on a workbook takes its window away
    QPointer<ui::WorkbookWindow> gone = w2;
    // The QPointer turns null when the window object is destroyed, which may wait for the event
    // loop. It is the reason the test can watch the window without touching a dangling pointer.
    wb2.Close(false);
    QTRY_VERIFY(gone.isNull());
    QCOMPARE(manager.windows().size(), std::size_t(1));
    QCOMPARE(app->Workbooks().Count(), 1);
}

void ViewerWindowTest::aWorkbookClosedRightAfterShowingNeverReachesTheScreen() {
    // the run's last steps: show, activate 1 then 2, close the same-file copy (2)
    ui::ViewerManager manager;
    ShowCounter copyShows;
    auto app = excel::Application::Create(&manager);
    auto& wb1 = app->Workbooks().Add(paintedBook("/data/book.xlsx"));
    auto& copy = app->Workbooks().Add(paintedBook("/tmp/Temp_book.xlsx"));
    // Connected before SetVisible because the windows are created there. The filter is thus on the
    // copy's window from the moment it is announced, and a show event sent after that is counted.
    connect(&manager, &ui::ViewerManager::windowOpened, this, [&](ui::WorkbookWindow* w) {
        if (w->workbook() == &copy) w->installEventFilter(&copyShows);
    });
    // These four calls run without returning to the event loop. The copy's window is created and
    // closed within them, so a window that was shown directly instead of a little later would
    // raise the count below.
    app->SetVisible(true);
    wb1.Activate();
    copy.Activate();
    copy.Close(false);
    auto* w1 = manager.windowOf(wb1);
    QTRY_VERIFY(w1->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w1));
    QCOMPARE(manager.windows().size(), std::size_t(1));
    // Read after workbook 1's window has become visible and active, when the event loop has run
    // and a postponed show of the copy would have had its chance to happen.
    QCOMPARE(copyShows.shows, 0);
}

// Checks who owns an instance once the run has dropped it. The weak pointer sees the Application
// without keeping it alive, and the inner block ends the test's own strong reference, so what
// survives is held by the viewer.
void ViewerWindowTest::closingAWindowClosesItsWorkbook() {
    ui::ViewerManager manager;
    std::weak_ptr<excel::Application> watch;
    {
        auto app = excel::Application::Create(&manager);
        watch = app;
        app->Workbooks().Add(paintedBook("/data/a.xlsx"));
        app->Workbooks().Add(paintedBook("/data/b.xlsx"));
        app->SetVisible(true);
    }
    // the run let the instance go: the viewer keeps it while it shows its workbooks
    QVERIFY(!watch.expired());
    QCOMPARE(manager.instanceCount(), std::size_t(1));
    QPointer<ui::WorkbookWindow> first = manager.windows().front();
    // The first window is closed through its menu action and the second through close(), so both
    // ways must end in the workbook being closed.
    first->closeAction()->trigger();
    QTRY_VERIFY(first.isNull());
    // With one of two workbooks closed the instance has to remain, since the other window still
    // shows its data. lock() takes a reference for this one expression and does not prolong the
    // instance's life beyond it.
    QCOMPARE(watch.lock()->Workbooks().Count(), 1);
    QPointer<ui::WorkbookWindow> second = manager.windows().front();
    second->close();
    QTRY_VERIFY(second.isNull());
    QVERIFY(manager.windows().empty());
    QCOMPARE(manager.instanceCount(), std::size_t(0));
    QVERIFY(watch.expired());  // the last window freed the instance and its workbooks
}

void ViewerWindowTest::windowsOutliveTheRunAndASecondRunAddsWindows() {
    ui::ViewerManager manager;
    // The shared pointer dies at the end of each pass, as it does when a run finishes. Two passes
    // with two workbooks each must leave four windows and two instances; indices 0 and 2 below are
    // then the first windows of the two runs.
    for (int run = 0; run < 2; ++run) {
        auto app = excel::Application::Create(&manager);
        app->Workbooks().Add(paintedBook("/data/a.xlsx"));
        app->Workbooks().Add(paintedBook("/data/b.xlsx"));
        app->SetVisible(true);
    }
    QCOMPARE(manager.windows().size(), std::size_t(4));
    QCOMPARE(manager.instanceCount(), std::size_t(2));
    // beside each other, not on top of each other
    QVERIFY(manager.windows()[0]->pos() != manager.windows()[2]->pos());
}

// Opens twelve windows, enough for placement that shifts each new window a little further to run
// off the screen unless it starts over. Windows of different runs may share a position; the two of
// one run may not.
void ViewerWindowTest::theWindowsOfManyRunsStayOnTheScreen() {
    ui::ViewerManager manager;
    // Keeps strong references to the applications for the length of the test, so their lifetime
    // plays no part in what is checked here.
    std::vector<std::shared_ptr<excel::Application>> runs;
    for (int run = 0; run < 6; ++run) {
        auto app = excel::Application::Create(&manager);
        app->Workbooks().Add(paintedBook("/data/a.xlsx"));
        app->Workbooks().Add(paintedBook("/data/b.xlsx"));
        app->SetVisible(true);
        runs.push_back(app);
    }
    const auto windows = manager.windows();
    QCOMPARE(windows.size(), std::size_t(12));
    // The frame around a window is known once the window system has shown it, so all windows are
    // awaited before a geometry is read.
    for (ui::WorkbookWindow* w : windows) QTRY_VERIFY(w->isVisible());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // frameGeometry includes the title bar and borders, which geometry() leaves out. A window
        // whose content fits but whose title bar is off the screen fails here.
        const QRect frame = windows[i]->frameGeometry();
        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("window %1 at %2,%3 %4x%5 outside %6x%7")
                                                       .arg(i + 1).arg(frame.x()).arg(frame.y()).arg(frame.width())
                                                       .arg(frame.height()).arg(area.width()).arg(area.height())));
        // the two windows of a run never lie exactly on each other
        if (i % 2 == 1) QVERIFY(windows[i]->pos() != windows[i - 1]->pos());
    }
    // under a real display, SORONEA_SCREENSHOT_DIR keeps a picture of the screen
    if (const QString dir = qEnvironmentVariable("SORONEA_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QTest::qWait(500);
        QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/viewer-windows.png");
    }
}

// Walks the three marks of paintedBook in both directions. The order is by sheet, then row, then
// column: B2 comes before A9 although A9 is further left, the sheet without marks is passed over,
// and after the last mark the walk starts again at the first.
void ViewerWindowTest::f8AndShiftF8WalkTheDifferences() {
    ui::ViewerManager manager;
    auto app = excel::Application::Create(&manager);
    auto& wb = app->Workbooks().Add(paintedBook("/data/a.xlsx"));
    app->SetVisible(true);
    wb.Activate();
    auto* w = manager.windowOf(wb);
    QTRY_VERIFY(w->isVisible());
    // Qt matches shortcuts in the active window, so keys sent before activation could be lost. The
    // tests that press F8 wait here for the same reason.
    QVERIFY(QTest::qWaitForWindowActive(w));

    using P = ui::CellPosition;
    const P expected[] = {{0, 2, 2}, {0, 9, 1}, {2, 4, 3}, {0, 2, 2}};
    for (const P& p : expected) {
        QTest::keyClick(w, Qt::Key_F8);
        // currentCell() is empty until a cell is chosen. The fallback has sheet -1, which equals
        // no expected position, so an empty result fails the comparison instead of being
        // dereferenced.
        QTRY_COMPARE(w->currentCell().value_or(P{-1, 0, 0}), p);
        QCOMPARE(w->currentSheet(), p.sheet);
    }
    // The loop ended by wrapping to B2 on the first sheet, so one step back has to cross the start
    // and land on C4 of the last sheet, and the next one on A9.
    QTest::keyClick(w, Qt::Key_F8, Qt::ShiftModifier);
    QTRY_COMPARE(w->currentCell().value_or(P{-1, 0, 0}), (P{2, 4, 3}));
    QTest::keyClick(w, Qt::Key_F8, Qt::ShiftModifier);
    QTRY_COMPARE(w->currentCell().value_or(P{-1, 0, 0}), (P{0, 9, 1}));
    // the cell found is selected and in view
    QTableView* view = w->view(0);
    // Row 9, column 1 in a CellPosition is row 8, column 0 in the model.
    QVERIFY(view->selectionModel()->isSelected(view->model()->index(8, 0)));
    QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->model()->index(8, 0))));
}

// Uses a pair of files whose comparison paints nearly the whole grid, so counting and stepping
// must work without a list of single cells. Text comparison is turned off and bold turned on,
// which makes the bold difference the one that paints.
void ViewerWindowTest::aWholeGridOfDifferencesIsCountedAndWalkedCellByCell() {
    const auto& files = test::wholeGridPair();
    QVERIFY(!files.left.empty());
    ui::ViewerManager manager;
    auto app = excel::Application::Create(&manager);
    auto& left = app->Workbooks().Open(files.left.string());
    auto& right = app->Workbooks().Open(files.right.string());
    engine::ComparisonSettings bold;
    bold.gCompareText = false;
    bold.gCompareBold = true;
    engine::NoProgress headless;
    engine::CompareSheets(left, right, 1, 1, bold, headless);
    // Shown after the comparison, so the window opens on finished marks and its count is complete
    // from the start.
    app->SetVisible(true);
    left.Activate();
    auto* w = manager.windowOf(left);
    QTRY_VERIFY(w->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The grid has 1,048,576 rows by 16,384 columns, or 17,179,869,184 cells, and one of them is
    // not painted. The number is beyond 32 bits, so a count kept in an int or a 32-bit unsigned
    // would come out wrong.
    QCOMPARE(statusCount(w), QString("塗りつぶしたセル17,179,869,183"));

    using P = ui::CellPosition;
    const P forwards[] = {{0, 1, 1}, {0, 1, 2}, {0, 1, 3}};
    for (const P& p : forwards) {
        QTest::keyClick(w, Qt::Key_F8);
        QTRY_COMPARE(w->currentCell().value_or(P{-1, 0, 0}), p);
    }
    QTest::keyClick(w, Qt::Key_F8, Qt::ShiftModifier);
    QTRY_COMPARE(w->currentCell().value_or(P{-1, 0, 0}), (P{0, 1, 2}));
    // From the last column of a row to the first of the next, and from the first painted
    // cell back round to the last one, which is left of the stray cell.
    w->showCell(P{0, 1, 16384});
    QTest::keyClick(w, Qt::Key_F8);
    QTRY_COMPARE(w->currentCell().value_or(P{-1, 0, 0}), (P{0, 2, 1}));
    w->showCell(P{0, 1, 1});
    QTest::keyClick(w, Qt::Key_F8, Qt::ShiftModifier);
    // The unpainted cell is the very last of the grid, row 1048576 and column 16384, so the last
    // mark is in the column before it.
    QTRY_COMPARE(w->currentCell().value_or(P{-1, 0, 0}), (P{0, 1048576, 16383}));
    QTableView* view = w->view(0);
    // Being the current cell is not enough: the view must also have scrolled from the first row to
    // the last.
    QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->model()->index(1048575, 16382))));
}

// Covers copying, changing sheets by key and Ctrl+End. Every sheet has a view of its own, so after
// each change the next key goes to the view of the sheet now in front.
void ViewerWindowTest::keysChangeSheetsAndCopyCells() {
    ui::ViewerManager manager;
    auto app = excel::Application::Create(&manager);
    auto& wb = app->Workbooks().Add(paintedBook("/data/a.xlsx"));
    app->SetVisible(true);
    auto* w = manager.windowOf(wb);
    QTRY_VERIFY(w->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTableView* v = w->view(0);
    v->setFocus();
    v->selectionModel()->select(QItemSelection(v->model()->index(0, 0), v->model()->index(1, 2)),
                                QItemSelectionModel::ClearAndSelect);
    // The selection is A1:C2 with 1 in A1 and 2 in B2. Tabs stand between the three columns, empty
    // cells keep their place, and each row ends in a line break, the last one too.
    QCOMPARE(w->selectionText(), QString("1\t\t\n\t2\t\n"));
    QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("1\t\t\n\t2\t\n"));
    QTest::keyClick(v, Qt::Key_PageDown, Qt::ControlModifier);
    QTRY_COMPARE(w->currentSheet(), 1);
    QTest::keyClick(w->view(1), Qt::Key_PageDown, Qt::ControlModifier);
    QTRY_COMPARE(w->currentSheet(), 2);
    QTest::keyClick(w->view(2), Qt::Key_PageDown, Qt::ControlModifier);  // stays on the last
    // Compared at once and not awaited: a wait would accept the starting value just the same,
    // since nothing is meant to change.
    QCOMPARE(w->currentSheet(), 2);
    QTest::keyClick(w->view(2), Qt::Key_PageUp, Qt::ControlModifier);
    QTRY_COMPARE(w->currentSheet(), 1);
    // Ctrl+End: the last used cell (C4 of 三, B2 and a mark at A9 on 一), not the grid's end;
    // on an empty sheet, A1
    const struct {
        int sheet;
        ui::CellPosition last;
    } ends[] = {{2, {2, 4, 3}}, {0, {0, 9, 2}}, {1, {1, 1, 1}}};
    // Row and column of the last used cell are found separately. On the first sheet the mark at A9
    // gives row 9 and the value in B2 gives column 2, so the key goes to B9, a cell that is itself
    // empty. The empty sheet falls back to A1.
    for (const auto& e : ends) {
        w->showSheet(e.sheet);
        w->view(e.sheet)->setFocus();
        QTest::keyClick(w->view(e.sheet), Qt::Key_End, Qt::ControlModifier);
        QTRY_COMPARE(w->currentCell().value_or(ui::CellPosition{-1, 0, 0}), e.last);
    }
    QCOMPARE(w->saveAsAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
}

// Pins captions together with their mnemonics, the letters after the ampersands, and the
// shortcuts. The windows can be asked for right after SetVisible because they exist by then, even
// if they are not on the screen yet.
void ViewerWindowTest::menusHaveTheirCaptions() {
    ui::ViewerManager manager;
    auto app = excel::Application::Create(&manager);
    auto& wb = app->Workbooks().Add(paintedBook("/data/a.xlsx"));
    app->SetVisible(true);
    auto* w = manager.windowOf(wb);
    QCOMPARE(w->saveAsAction()->text(), QString("名前を付けて保存(&A)..."));
    QCOMPARE(w->openExternallyAction()->text(), QString("表計算ソフトで開く(&O)"));
    QCOMPARE(w->closeAction()->text(), QString("閉じる(&C)"));
    QCOMPARE(w->nextDifferenceAction()->text(), QString("次の相違(&N)"));
    QCOMPARE(w->nextDifferenceAction()->shortcut(), QKeySequence(Qt::Key_F8));
    QCOMPARE(w->previousDifferenceAction()->text(), QString("前の相違(&P)"));
    QCOMPARE(w->previousDifferenceAction()->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F8));
    QStringList menus;
    // The menu bar has one action for each menu, so this list is the menus' titles from left to
    // right.
    for (QAction* a : w->menuBar()->actions()) menus << a->text();
    QCOMPARE(menus, (QStringList{"ファイル(&F)", "表示(&V)"}));
    // The suggested name puts the suffix between the base name and the extension and keeps the
    // original's folder.
    QCOMPARE(w->proposedSavePath(), QString("/data/a_比較結果.xlsx"));
}

// The original cannot be read, so the viewer asks whether to save from what is shown instead.
// Declining makes saveAs return false with one warning, and neither the window nor its workbook is
// lost by the failure.
void ViewerWindowTest::aFailedSaveSaysWhyAndKeepsTheWindow() {
    ui::ViewerManager manager;
    QStringList warnings;
    QString proposed;
    ui::ViewerDialogs dialogs = ui::ViewerDialogs::desktop();
    dialogs.saveFileName = [&](QWidget*, const QString& p, const QString&) {
        proposed = p;
        return QStringLiteral("/nonexistent-folder/out.xlsx");
    };
    // Title and text are joined with a bar so that one string comparison checks both.
    dialogs.warn = [&](QWidget*, const QString& title, const QString& text) { warnings << title + "|" + text; };
    int questions = 0;
    dialogs.ask = [&](QWidget*, const QString&, const QString&) {
        ++questions;
        return false;
    };
    manager.setDialogs(dialogs);
    auto app = excel::Application::Create(&manager);
    auto& wb = app->Workbooks().Add(paintedBook("/nonexistent-folder/in.xlsx"));
    app->SetVisible(true);
    auto* w = manager.windowOf(wb);
    QTRY_VERIFY(w->isVisible());
    QVERIFY(!w->saveAs());  // the original is gone; the question is answered no
    QCOMPARE(questions, 1);
    QCOMPARE(proposed, QString("/nonexistent-folder/in_比較結果.xlsx"));
    QCOMPARE(warnings.size(), 1);
    // the reason in words, without the reader's English detail
    QCOMPARE(warnings[0], QString("保存できません|「/nonexistent-folder/out.xlsx」を保存できませんでした。元のファイルを読み込めません。"));
    QVERIFY(w->isVisible());
    QCOMPARE(manager.windows().size(), std::size_t(1));
}

void ViewerWindowTest::aProtectedWorkbooksCopyIsProtectedUnlessTheUserSaysNo() {
    QTemporaryDir dir;
    // The same save is made twice, once with each answer, into separate files. Both must succeed:
    // the answer decides about the protection of the copy, not about whether it is written.
    for (const bool keep : {true, false}) {
        ui::ViewerManager manager;
        ui::ViewerDialogs dialogs = ui::ViewerDialogs::desktop();
        const QString target = dir.filePath(keep ? "kept.xlsx" : "plain.xlsx");
        dialogs.saveFileName = [&](QWidget*, const QString&, const QString&) { return target; };
        QStringList questions;
        dialogs.ask = [&](QWidget*, const QString&, const QString& text) {
            questions << text;
            return keep;
        };
        manager.setDialogs(dialogs);
        auto app = excel::Application::Create(&manager);
        auto book = paintedBook("/data/secret.csv");
        // As a CSV the workbook is written out anew from memory, so the path given above does not
        // have to exist. Left as an .xlsx, the save would first need the original and ask about
        // that as well.
        book->format = excel::FileFormat::Csv;
        book->password = std::make_shared<const excel::crypto::Secret>("s3cret");
        auto& wb = app->Workbooks().Add(std::move(book));
        app->SetVisible(true);
        auto* w = manager.windowOf(wb);
        QVERIFY(w->saveAs());
        // Comparing the whole list also proves that exactly one question was asked.
        QCOMPARE(questions, QStringList{"「secret.csv」はパスワードで保護されています。\nコピーも同じパスワードで保護しますか？"});
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // an OLE2 container holds the encrypted package; a plain copy is a zip
        QCOMPARE(f.read(4), keep ? QByteArray("\xD0\xCF\x11\xE0", 4) : QByteArray("PK\x03\x04", 4));
    }
}

void ViewerWindowTest::aSaveWritesTheCopyWithItsExtension() {
    ui::ViewerManager manager;
    QTemporaryDir dir;
    QStringList warnings;
    ui::ViewerDialogs dialogs = ui::ViewerDialogs::desktop();
    // Returns a name without an extension, and returns it only when the filter offers .xlsx. With
    // another filter the result is empty, which counts as cancelling and makes the saveAs check
    // below fail.
    dialogs.saveFileName = [&](QWidget*, const QString&, const QString& filter) {
        return filter.contains("*.xlsx") ? dir.filePath("painted") : QString();
    };
    dialogs.warn = [&](QWidget*, const QString& title, const QString& text) { warnings << title + "|" + text; };
    manager.setDialogs(dialogs);
    auto app = excel::Application::Create(&manager);
    auto& wb = app->Workbooks().Add(paintedBook("/data/list.csv"));
    wb.data().format = excel::FileFormat::Csv;
    app->SetVisible(true);
    auto* w = manager.windowOf(wb);
    QVERIFY(w->saveAs());
    QVERIFY(warnings.isEmpty());
    QVERIFY(QFileInfo::exists(dir.filePath("painted.xlsx")));
    QVERIFY(w->statusBar()->currentMessage().startsWith("「" + dir.filePath("painted.xlsx") + "」を保存しました。"));
    // A wait cursor set during the save must have been taken off again; a leftover override would
    // stay over the whole program.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // cancelling the dialog writes nothing and says nothing
    ui::ViewerDialogs cancel = dialogs;
    cancel.saveFileName = [](QWidget*, const QString&, const QString&) { return QString(); };
    // Installed while windows are already open, to be used by the window of the workbook added
    // next. The copied set still has the recording warn callback, so the final check on warnings
    // covers the cancelled save too.
    manager.setDialogs(cancel);
    auto& other = app->Workbooks().Add(paintedBook("/data/other.csv"));
    other.data().format = excel::FileFormat::Csv;
    other.Activate();
    auto* w2 = manager.windowOf(other);
    QVERIFY(w2);
    QVERIFY(!w2->saveAs());
    QVERIFY(warnings.isEmpty());
}

// The counterpart of the declined question: the folder exists but the workbook was never in it,
// and the answer is yes. The copy is then built from the data in memory, and no warning may
// follow.
void ViewerWindowTest::aGoneOriginalCanStillBeSavedFromWhatIsShown() {
    ui::ViewerManager manager;
    QTemporaryDir dir;
    QStringList warnings, questions;
    ui::ViewerDialogs dialogs = ui::ViewerDialogs::desktop();
    dialogs.saveFileName = [&](QWidget*, const QString&, const QString&) { return dir.filePath("kept.xlsx"); };
    dialogs.warn = [&](QWidget*, const QString& title, const QString& text) { warnings << title + "|" + text; };
    dialogs.ask = [&](QWidget*, const QString&, const QString& text) {
        questions << text;
        return true;
    };
    manager.setDialogs(dialogs);
    auto app = excel::Application::Create(&manager);
    auto& wb = app->Workbooks().Add(paintedBook(dir.filePath("moved-away.xlsx").toStdString()));
    app->SetVisible(true);
    auto* w = manager.windowOf(wb);
    QVERIFY(w->saveAs());
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions[0].contains("」を読み込めません。\n"), qPrintable(questions[0]));
    QVERIFY(warnings.isEmpty());
    QVERIFY(QFileInfo(dir.filePath("kept.xlsx")).size() > 0);
}

// Runs four cases, refusing and accepting for each of the two compared files. The question must
// come through askNoFirst, whose default is no, because accepting replaces a file the user
// compared.
void ViewerWindowTest::aCopySavedOverAComparedFileAsksFirst() {
    const fs::path dir = test::scratchDir();
    const fs::path one = dir / "a.xlsx", two = dir / "b.xlsx";
    // over workbook 2's own file from workbook 1's window, and over its own file
    for (const bool yes : {false, true}) {
        for (const fs::path& target : {two, one}) {
            // Both files are written again for every case, since an accepted save has replaced one
            // of them. A1 holds 0 in the first and 1 in the second, which gives the comparison a
            // difference to paint.
            QCOMPARE(test::runPython("import sys, openpyxl\n"
                                     "for k, p in enumerate(sys.argv[1:]):\n"
                                     "    wb = openpyxl.Workbook(); wb.active['A1'] = k; wb.save(p)\n",
                                     {one.string(), two.string()}),
                     0);
            const std::string before = fileBytes(target);
            ui::ViewerManager manager;
            ScriptedDialogs script;
            script.savePath = QString::fromStdString(target.string());
            QStringList firstNo;
            ui::ViewerDialogs d = script.dialogs();
            // Takes the place of the script's own askNoFirst in the copied set, so the answer
            // follows the loop while the save path still comes from the script.
            d.askNoFirst = [&](QWidget*, const QString&, const QString& text) {
                firstNo << text;
                return yes;
            };
            manager.setDialogs(d);
            auto app = excel::Application::Create(&manager);
            auto& wb1 = app->Workbooks().Open(one.string());
            auto& wb2 = app->Workbooks().Open(two.string());
            engine::NoProgress headless;
            engine::CompareSheets(wb1, wb2, 1, 1, {}, headless);
            app->SetVisible(true);
            QCOMPARE(manager.windowOf(wb1)->saveAs(), yes);
            // The question names the file without its folder, and names the target: b.xlsx when
            // saving over workbook 2 from workbook 1's window.
            QCOMPARE(firstNo, QStringList{QString("比較したファイル「%1」を上書きします。\n元のセルの塗りつぶしは失われます。\nよろしいですか？")
                                              .arg(QString::fromStdString(target.filename().string()))});
            // Reads as two cases in one. After a no the bytes must equal the earlier ones, after a
            // yes they must differ.
            QVERIFY2((fileBytes(target) == before) == !yes, target.c_str());
        }
    }
}

// An .xls cannot be kept in its own format here, so choosing its own name yields book.xlsx in the
// same folder and leaves book.xls untouched. That changed name is one the save dialog did not
// check, which is why the viewer has to ask about an existing file itself.
void ViewerWindowTest::anXlsCopySavedUnderItsOwnNameBecomesAnXlsxBesideIt() {
    const fs::path dir = test::scratchDir();
    const fs::path original = dir / "book.xls";
    QCOMPARE(test::runPython("import sys, xlwt\n"
                             "wb = xlwt.Workbook(); ws = wb.add_sheet('S')\n"
                             "for r in range(40): ws.write(r, 0, xlwt.Formula('%d+1' % r))\n"
                             "wb.save(sys.argv[1])\n",
                             {original.string()}),
             0);
    const std::string before = fileBytes(original);
    ui::ViewerManager manager;
    ScriptedDialogs script;
    script.savePath = QString::fromStdString(original.string());  // "save under its own name"
    // A no as the standing answer makes the first save fail if it asks anything through ask,
    // besides the check that the list of questions is empty.
    script.answer = false;
    manager.setDialogs(script.dialogs());
    // References, not copies: the lists fill up as the callbacks run, and the checks below see the
    // current contents.
    const QStringList& filters = script.filters;
    const QStringList& questions = script.questions;
    const QStringList& warnings = script.warnings;
    auto app = excel::Application::Create(&manager);
    auto& wb = app->Workbooks().Add(excel::readWorkbook(original.string()));
    wb.data().sheets[0]->paint(1, 1, rgb(255, 255, 0));
    app->SetVisible(true);
    auto* w = manager.windowOf(wb);
    QVERIFY(w->saveAs());
    QVERIFY(warnings.isEmpty());
    QVERIFY(questions.isEmpty());
    // value(0) gives an empty string when no dialog was opened, so the comparison fails cleanly
    // where an index would be out of range.
    QCOMPARE(filters.value(0), QString("Excel ブック (*.xlsx)"));
    QCOMPARE(excel::readSheetNames((dir / "book.xlsx").string()), std::vector<std::string>{"S"});
    QVERIFY(fileBytes(original) == before);
    // the type list has no room to say the copy is new: the status says it once written
    QCOMPARE(w->statusBar()->currentMessage(),
             QString("「%1」を保存しました。「book.xls」の内容から新しい .xlsx ブックとして作成しました。")
                 .arg(QString::fromStdString((dir / "book.xlsx").string())));
    // the dialog asked about book.xls, not about the book.xlsx now there: that is asked here
    const std::string saved = fileBytes(dir / "book.xlsx");
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // saveAs looks at the file.
    std::ofstream(dir / "book.xlsx", std::ios::binary) << "someone's file";
    QVERIFY(!w->saveAs());
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions[0].contains("book.xlsx"), qPrintable(questions[0]));
    QCOMPARE(fileBytes(dir / "book.xlsx"), std::string("someone's file"));
    // The callbacks read this field through the script, so the next save is answered yes without
    // installing the dialogs again.
    script.answer = true;
    QVERIFY(w->saveAs());
    QCOMPARE(excel::readSheetNames((dir / "book.xlsx").string()), std::vector<std::string>{"S"});
    QVERIFY(fileBytes(original) == before);
}

// Two halves. First another program rewrites the file after it was read, and the viewer must
// notice and offer to save what is shown. Then the viewer itself writes the original twice, which
// must not be mistaken for such a change.
void ViewerWindowTest::anOriginalChangedOnDiskIsOfferedAsANewWorkbook() {
    const fs::path dir = test::scratchDir();
    const fs::path original = dir / "book.xlsx";
    const char* const kBook = "import sys, openpyxl\n"
                              "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'S'\n"
                              "for r in range(1, int(sys.argv[2]) + 1): ws.cell(row=r, column=1, value=r)\n"
                              "wb.save(sys.argv[1])\n";
    QCOMPARE(test::runPython(kBook, {original.string(), "5"}), 0);
    ui::ViewerManager manager;
    ScriptedDialogs script;
    script.savePath = QString::fromStdString((dir / "kept.xlsx").string());
    manager.setDialogs(script.dialogs());
    const QStringList& questions = script.questions;
    const QStringList& warnings = script.warnings;
    auto app = excel::Application::Create(&manager);
    auto& wb = app->Workbooks().Add(excel::readWorkbook(original.string()));
    wb.data().sheets[0]->paint(2, 1, rgb(255, 255, 0));
    app->SetVisible(true);
    // another program saves over the original after the run, keeping its sheet names
    QCOMPARE(test::runPython(kBook, {original.string(), "9"}), 0);
    auto* w = manager.windowOf(wb);
    QVERIFY(w->saveAs());
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions[0].startsWith("元のファイル「" + QString::fromStdString(original.string()) + "」は開いた後に変更されています。\n"),
             qPrintable(questions[0]));
    QVERIFY(warnings.isEmpty());
    // what the window shows: five rows, not the nine the file has now
    auto kept = excel::readWorkbook((dir / "kept.xlsx").string());
    // The window was loaded with five rows, each one cell. Nine here would mean that the copy was
    // patched from the newer file and no longer matched what the user had seen.
    QCOMPARE(kept->sheets[0]->cells().size(), std::size_t(5));

    // A save over the original itself is no change by another program: the next save
    // patches the file the first one wrote.
    QCOMPARE(test::runPython(kBook, {original.string(), "5"}), 0);
    auto& fresh = app->Workbooks().Add(excel::readWorkbook(original.string()));
    fresh.data().sheets[0]->paint(2, 1, rgb(255, 255, 0));
    fresh.Activate();
    auto* again = manager.windowOf(fresh);
    QVERIFY(again);
    // Aims the save at the file the workbook was read from; the script's callback picks the new
    // path up at its next call.
    script.savePath = QString::fromStdString(original.string());
    QVERIFY(again->saveAs());
    // The first save has changed the file on disk. If the viewer did not take that state as its
    // new reference, this second save would find a changed original and ask again.
    QVERIFY(again->saveAs());
    // Still the one question from the first half. Texts asked through askNoFirst are kept in
    // overwrites and do not count here.
    QCOMPARE(questions.size(), 1);
    QVERIFY(warnings.isEmpty());
    QCOMPARE(excel::readWorkbook(original.string())->sheets[0]->cells().size(), std::size_t(5));
}

// openUrl returning false stands for a desktop with no program for the file type. The copy has
// been written by then and must be kept, since the warning tells the user where it is.
void ViewerWindowTest::openingWithoutAnApplicationSaysSo() {
    ui::ViewerManager manager;
    QStringList warnings;
    QList<QUrl> opened;
    ui::ViewerDialogs dialogs = ui::ViewerDialogs::desktop();
    dialogs.openUrl = [&](const QUrl& url) {
        opened << url;
        return false;
    };
    dialogs.warn = [&](QWidget*, const QString& title, const QString& text) { warnings << title + "|" + text; };
    manager.setDialogs(dialogs);
    auto app = excel::Application::Create(&manager);
    // a CSV has no package to copy: its copy is a new workbook
    auto& wb = app->Workbooks().Add(paintedBook("/data/list.csv"));
    wb.data().format = excel::FileFormat::Csv;
    app->SetVisible(true);
    auto* w = manager.windowOf(wb);
    QVERIFY(!w->openExternally());
    QCOMPARE(opened.size(), 1);
    // The copy takes the original's base name with the new extension, so list.csv becomes
    // list.xlsx.
    QVERIFY(opened[0].toLocalFile().endsWith("/list.xlsx"));
    QVERIFY(QFileInfo::exists(opened[0].toLocalFile()));
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings[0], "表計算ソフトで開く|拡張子 .xlsx のファイルを開くアプリケーションが設定されていません。\n"
                          "相違を塗りつぶしたコピーは「" + QDir::toNativeSeparators(opened[0].toLocalFile()) + "」に保存されています。");
    // The failed opening leaves the copy on disk on purpose, so the test removes the folder that
    // was made for it.
    QDir(QFileInfo(opened[0].toLocalFile()).absolutePath()).removeRecursively();
}

void ViewerWindowTest::aCopyThatCannotBeWrittenLeavesNoFolderBehind() {
    QTemporaryDir tmp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // Points the temporary folder at an empty directory of the test's own, so that anything left
    // behind can be seen by listing it.
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    ui::ViewerManager manager;
    QStringList warnings;
    bool opened = false;
    ui::ViewerDialogs dialogs = ui::ViewerDialogs::desktop();
    dialogs.openUrl = [&](const QUrl&) { return opened = true; };
    dialogs.warn = [&](QWidget*, const QString& title, const QString& text) { warnings << title + "|" + text; };
    dialogs.ask = [](QWidget*, const QString&, const QString&) { return false; };
    manager.setDialogs(dialogs);
    auto app = excel::Application::Create(&manager);
    // the original package is gone, and the offer to save what is shown is declined
    auto& wb = app->Workbooks().Add(paintedBook("/nonexistent-folder/in.xlsx"));
    app->SetVisible(true);
    auto* w = manager.windowOf(wb);
    const bool result = w->openExternally();
    // Restored before the first check: a failing QVERIFY leaves the function at once, and later
    // tests would otherwise inherit a temporary folder that has been deleted.
    qputenv("TMPDIR", oldTmp);
    QVERIFY(!result);
    QVERIFY(!opened);
    QCOMPARE(warnings.size(), 1);
    // Hidden entries are listed too, so neither the copy's folder nor a partly written file under
    // a dotted name can go unnoticed.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Covers both cleanups. removeStaleExternalCopies goes by folder name and age and picks up what
// earlier runs left, while removeExternalCopies takes away the copies made by this process.
void ViewerWindowTest::copiesOpenedElsewhereGoAtTheEndAndStaleOnesAtTheStart() {
    QTemporaryDir tmp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    const std::filesystem::path root = tmp.path().toStdString();
    // left by runs that were killed: a day old, an hour old, and a name not ours
    const auto dayOld = std::filesystem::file_time_type::clock::now() - std::chrono::hours(25);
    for (const char* name : {"soronea-open-AAAAAA", "soronea-open-BBBBBB", "soronea-AAAAAA"}) {
        std::filesystem::create_directory(root / name);
        std::ofstream(root / name / "book.xlsx") << "x";
    }
    // Set after the file was put into the folder, because creating an entry updates the folder's
    // own time and would make it look new again.
    std::filesystem::last_write_time(root / "soronea-open-AAAAAA", dayOld);
    // As old as the folder that is removed, so it is the name without the open- part that must
    // save it.
    std::filesystem::last_write_time(root / "soronea-AAAAAA", dayOld);
    // Of the three folders one has both the right name and the age, 25 hours. The BBBBBB folder
    // has the name but was written just now, and may belong to a program still running.
    QCOMPARE(ui::removeStaleExternalCopies(), 1);
    QVERIFY(!std::filesystem::exists(root / "soronea-open-AAAAAA"));
    QVERIFY(std::filesystem::exists(root / "soronea-open-BBBBBB"));
    QVERIFY(std::filesystem::exists(root / "soronea-AAAAAA"));  // a run's copy folder is not ours to judge

    ui::ViewerManager manager;
    QList<QUrl> opened;
    ui::ViewerDialogs dialogs = ui::ViewerDialogs::desktop();
    dialogs.openUrl = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    manager.setDialogs(dialogs);
    auto app = excel::Application::Create(&manager);
    auto& wb = app->Workbooks().Add(paintedBook("/data/list.csv"));
    wb.data().format = excel::FileFormat::Csv;
    app->SetVisible(true);
    QVERIFY(manager.windowOf(wb)->openExternally());
    // value(0) gives an empty URL if nothing was opened, and the prefix check on the next line
    // then fails instead of the test crashing.
    const QString folder = QFileInfo(opened.value(0).toLocalFile()).absolutePath();
    QVERIFY2(folder.startsWith(tmp.path() + "/soronea-open-"), qPrintable(folder));
    // the window going leaves the copy for the other program; the program's end takes it
    manager.windowOf(wb)->close();
    QVERIFY(QFileInfo::exists(opened[0].toLocalFile()));
    // Removes the whole folder of this process's copy. BBBBBB has the same prefix but was not made
    // by it, so it has to be still there afterwards.
    ui::removeExternalCopies();
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(std::filesystem::exists(root / "soronea-open-BBBBBB"));
    qputenv("TMPDIR", oldTmp);
}

SORONEA_UI_TEST(ViewerWindowTest);

// Checks the reasons shown for painted cells when rows and columns are aligned: a cell painted
// because its line was inserted says so, and a cell painted for its value does not.
void ViewerWindowTest::aPaintedLineOnlyOneSheetHasSaysWhy() {
    // Sheet 2 has a row inserted at 2 and a column inserted at B; C3 differs from B2.
    test::ViewerBookBuilder one("/data/one.xlsx"), two("/data/two.xlsx");
    auto& s1 = one.sheet("S");
    auto& s2 = two.sheet("S");
    for (std::uint32_t r = 1; r <= 4; ++r) {
        one.text(s1, r, 1, "行" + std::to_string(r));
        one.number(s1, r, 2, r);
        // Leaves row 2 of the second sheet free for the inserted row: rows 1, 2, 3 and 4 of the
        // first sheet go to 1, 3, 4 and 5. Column B moves to C in the same way, so B2 with 2 is
        // the partner of C3 with 20, the single edited value.
        const std::uint32_t r2 = r == 1 ? 1 : r + 1;
        two.text(s2, r2, 1, "行" + std::to_string(r));
        two.text(s2, r2, 2, "新しい列");
        two.number(s2, r2, 3, r == 2 ? 20 : r);
    }
    two.text(s2, 1, 2, "新しい列");
    two.text(s2, 2, 1, "挿入");
    ui::ViewerManager manager;
    auto app = excel::Application::Create(&manager);
    auto& wb1 = app->Workbooks().Add(one.finish());
    auto& wb2 = app->Workbooks().Add(two.finish());
    engine::ComparisonSettings settings;
    // Without alignment cells are compared by position, and everything past the inserted row and
    // column would be taken for a difference.
    settings.alignRowsAndColumns = true;
    engine::NoProgress quiet;
    QCOMPARE(engine::CompareSheets(wb1, wb2, 1, 1, settings, quiet), engine::CompareOutcome::Completed);
    app->SetVisible(true);
    wb2.Activate();
    auto* w = manager.windowOf(wb2);
    QTRY_VERIFY(w->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto* label = w->findChild<QLabel*>(QStringLiteral("cellLabel"));
    struct Step {
        ui::CellPosition at;
        // The words that must appear in the cell label. Empty means that neither an insertion nor
        // a deletion may be mentioned.
        QString why;
    } steps[] = {
        {{0, 1, 2}, QStringLiteral("挿入された列")},
        {{0, 2, 1}, QStringLiteral("挿入された行")},
        {{0, 2, 2}, QStringLiteral("挿入された行")},
        {{0, 2, 3}, QStringLiteral("挿入された行")},
        {{0, 3, 2}, QStringLiteral("挿入された列")},
        {{0, 3, 3}, QString()},  // an edited cell: painted for its value
    };
    // The first six marks in reading order. B2 lies in both the inserted row and the inserted
    // column and is explained by the row. The walk stops at C3, the edited cell, though the
    // inserted column has further marks below it.
    for (const Step& step : steps) {
        QTest::keyClick(w, Qt::Key_F8);
        QTRY_COMPARE(w->currentCell().value_or(ui::CellPosition{-1, 0, 0}), step.at);
        const QString text = label->text();
        if (step.why.isEmpty()) {
            QVERIFY2(!text.contains(QStringLiteral("挿入")) && !text.contains(QStringLiteral("削除")), qPrintable(text));
        } else {
            QVERIFY2(text.contains(step.why), qPrintable(text));
        }
    }
    // Sheet 1 lost nothing: its one painted cell is the edited one.
    auto* w1 = manager.windowOf(wb1);
    wb1.Activate();
    QTRY_VERIFY(w1->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(w1));
    QCOMPARE(wb1.Sheets().Item(1).data().marks().cellCount(), 1u);
    QTest::keyClick(w1, Qt::Key_F8);
    // The partner of the second sheet's C3: one row up and one column to the left, where the cell
    // stood before the insertions.
    QTRY_COMPARE(w1->currentCell().value_or(ui::CellPosition{-1, 0, 0}), (ui::CellPosition{0, 2, 2}));
}


// A merged area must act as one cell in the table, and areas far from the visible part must not be
// set up in advance.
void ViewerWindowTest::aMergedAreaIsOneCell() {
    test::ViewerBookBuilder b("/data/merged.xlsx");
    auto& s = b.sheet("S");
    b.text(s, 2, 2, "見出し");
    auto wb = b.finish();
    // First row, last row, first column, last column: this is B2:D3, two rows by three columns,
    // which the span checks below expect at model index (1, 1).
    wb->sheets[0]->merged.push_back({2, 3, 2, 4});
    wb->sheets[0]->merged.push_back({1000000, 1000001, 1, 2});  // far below: shown once scrolled to
    wb->sheets[0]->paint(2, 2, rgb(255, 0, 0));
    ui::ViewerManager manager;
    auto app = excel::Application::Create(&manager);
    auto& book = app->Workbooks().Add(std::move(wb));
    app->SetVisible(true);
    book.Activate();
    auto* w = manager.windowOf(book);
    QTRY_VERIFY(w->isVisible());
    QTableView* view = w->view(0);
    QCOMPARE(view->rowSpan(1, 1), 2);
    QCOMPARE(view->columnSpan(1, 1), 3);
    // The area's painted top-left cell covers it all.
    QCOMPARE(view->visualRect(view->model()->index(1, 1)),
             view->visualRect(view->model()->index(1, 1)).united(view->visualRect(view->model()->index(2, 3))));
    // Row 1000000 starts the second merged area, two rows high. The span is still 1 because the
    // view has not been near it; preparing every area on opening would make this 2.
    QCOMPARE(view->rowSpan(999999, 0), 1);
}

// Checks formats in two ways, first through the roles the model answers and then through the
// pixels drawn, because borders, note corners and hatching have no role that is asked here.
void ViewerWindowTest::theFilesFormatsAreDrawn() {
    test::ViewerBookBuilder b("/data/formats.xlsx");
    auto& s = b.sheet("S");
    // Two calls with equal arguments, so that the border can be given to one format and the
    // alignment to the other. The indices are used again below to change the styles after
    // finish().
    const std::uint32_t bordered = b.format("Calibri", 11, false);
    const std::uint32_t struck = b.format("Calibri", 11, false);
    b.text(s, 2, 2, "注");
    b.number(s, 3, 3, 7, bordered);
    b.text(s, 2, 4, "済", struck);
    for (std::uint32_t r = 1; r <= 6; ++r) b.number(s, r, 1, r);
    s.addNote({2, 2, excel::Note::Kind::Legacy, "山田", "確認してください", {}});
    // First and last hidden line, counted from 1. Row 4 and column 5 are sections 3 and 4 in the
    // headers.
    s.hideRows(4, 4);
    s.hideCols(5, 5);
    auto wb = b.finish();
    wb->styles.formats[bordered].borders.bottom = {excel::BorderStyle::Thick, rgb(0, 0, 255)};
    excel::CellFormat& f = wb->styles.formats[struck];
    f.alignment.horizontal = excel::HorizontalAlignment::Center;
    wb->styles.fonts[f.font].strike = true;
    wb->styles.fonts[f.font].color = rgb(255, 0, 0);
    ui::ViewerManager manager;
    auto app = excel::Application::Create(&manager);
    auto& book = app->Workbooks().Add(std::move(wb));
    app->SetVisible(true);
    book.Activate();
    auto* w = manager.windowOf(book);
    QTRY_VERIFY(w->isVisible());
    QTableView* view = w->view(0);
    const QAbstractItemModel* m = view->model();
    // a note is its cell's tooltip and a red corner
    QCOMPARE(m->index(1, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("山田: 確認してください"));
    QVERIFY(!m->index(1, 0).data(Qt::ToolTipRole).isValid());
    // hidden lines are narrowed, hatched, and their headers say why
    QCOMPARE(view->verticalHeader()->sectionSize(3), ui::kHiddenLinePixels);
    QCOMPARE(view->horizontalHeader()->sectionSize(4), ui::kHiddenLinePixels);
    // A visible neighbour as a control: the narrowing must stop at the hidden row.
    QCOMPARE(view->verticalHeader()->sectionSize(2), view->verticalHeader()->defaultSectionSize());
    QCOMPARE(m->headerData(3, Qt::Vertical, Qt::ToolTipRole).toString(), QStringLiteral("非表示の行"));
    QCOMPARE(m->headerData(4, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("非表示の列"));
    // the font and alignment as the format gives them
    QVERIFY(m->index(1, 3).data(Qt::FontRole).value<QFont>().strikeOut());
    QVERIFY(m->index(1, 3).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter);
    QCOMPARE(m->index(1, 3).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));

    // The checks below read this picture at the positions visualRect gives. That holds at a device
    // pixel ratio of 1, where a widget coordinate and an image pixel are the same.
    const QImage shot = view->viewport()->grab().toImage();
    const QRect note = view->visualRect(m->index(1, 1));
    // One pixel in from the top right corner, clear of the cell's very edge. The opposite corner
    // is tested next so that a cell filled with the same red would not pass.
    QCOMPARE(shot.pixelColor(note.topRight() + QPoint(-1, 1)), QColor(192, 0, 0));
    QVERIFY(shot.pixelColor(note.bottomLeft() + QPoint(1, -1)) != QColor(192, 0, 0));
    const QRect edge = view->visualRect(m->index(2, 2));
    // The thick bottom border of C3 covers the cell's last three pixel rows, and the fourth from
    // the bottom must be free, so a border too thin or too thick fails.
    for (int k = 0; k < 3; ++k) QCOMPARE(shot.pixelColor(edge.center().x(), edge.bottom() - k), QColor(0, 0, 255));
    QVERIFY(shot.pixelColor(edge.center().x(), edge.bottom() - 3) != QColor(0, 0, 255));
    const QRect hidden = view->visualRect(m->index(3, 1));
    bool hatched = false;
    // Hatching leaves gaps, so no single pixel is sure to be dark. One dark enough pixel along the
    // middle of the hidden row, within column B, is sufficient.
    for (int x = hidden.left(); x < hidden.right(); ++x) hatched = hatched || shot.pixelColor(x, hidden.center().y()).lightness() < 200;
    QVERIFY(hatched);
}

// Checks that the cell label adds the formula for a cell that has one and leaves it out for a
// constant.
void ViewerWindowTest::theStatusLineShowsTheSelectedCellsFormula() {
    test::ViewerBookBuilder b("/data/formulas.xlsx");
    auto& s = b.sheet("S");
    b.number(s, 2, 2, 21);
    // The stored result of C2. The formula set below would give 63 from B2's 21, so the 42
    // expected in the label shows that the viewer displays the stored value and does not
    // calculate.
    b.number(s, 2, 3, 42);
    b.number(s, 3, 3, 5);
    auto wb = b.finish();
    excel::SheetFormulas& formulas = wb->sheets[0]->formulas();
    // The formula is stored relative to its own cell, which is why row 2 and column 3 are passed
    // with the text as well as used as the key. The label must turn it back into the original A1
    // form, with $B$2 still absolute.
    formulas.set(2, 3, formulas.intern(excel::relativeFormula("=B2*2+$B$2", 2, 3)));
    formulas.finish();
    ui::ViewerManager manager;
    auto app = excel::Application::Create(&manager);
    auto& book = app->Workbooks().Add(std::move(wb));
    app->SetVisible(true);
    book.Activate();
    auto* w = manager.windowOf(book);
    QTRY_VERIFY(w->isVisible());
    auto* label = w->findChild<QLabel*>(QStringLiteral("cellLabel"));
    QVERIFY(label);
    QTableView* view = w->view(0);
    view->setCurrentIndex(view->model()->index(1, 2));  // C2
    QTRY_VERIFY2(label->text().endsWith(QStringLiteral("42　数式 =B2*2+$B$2")), qPrintable(label->text()));
    view->setCurrentIndex(view->model()->index(2, 2));  // C3: a constant
    // Waiting for the C3 prefix makes sure the label has moved on. The check after it looks for
    // something absent and would mean nothing against the text of the cell before.
    QTRY_VERIFY2(label->text().startsWith(QStringLiteral("C3")), qPrintable(label->text()));
    QVERIFY2(!label->text().contains(QStringLiteral("数式")), qPrintable(label->text()));
}

#include "viewer_window_test.moc"
