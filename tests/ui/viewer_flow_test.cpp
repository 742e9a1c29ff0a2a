#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <filesystem>

#include "excel/application.h"
#include "tests/support/corpus.h"
#include "tests/ui/registry.h"
#include "ui/compare/comparison_window.h"
#include "ui/frm_main.h"
#include "ui/viewer/viewer_manager.h"
#include "ui/viewer/workbook_window.h"

using soronea::engine::Side;
using soronea::ui::ComparisonWindow;
using soronea::ui::FrmMain;
using soronea::ui::ViewerManager;
using soronea::ui::WorkbookWindow;

namespace {

// An empty result means there is no corpus directory, and the tests turn it into a skip. A file
// missing from an existing corpus still gives a path here.
QString corpusFile(const char* relative) {
    const auto dir = soronea::test::corpusDir();
    if (dir.empty()) return {};
    return QString::fromStdString((dir / relative).string());
}

// Takes the steps a user takes, in the same order: path, sheet list, selection. LoadSheetList()
// has to run before the rows are picked, because item(r) is null for a row the list does not have.
// Rows count from 0, so {1} is the second sheet.
void choose(FrmMain& window, Side side, const QString& path, std::initializer_list<int> rows) {
    auto* box = window.findChild<QLineEdit*>(side == Side::One ? "txtfilename1" : "txtfilename2");
    box->setText(path);
    window.LoadSheetList(side);
    auto* list = window.findChild<QListWidget*>(side == Side::One ? "lst1" : "lst2");
    for (int r : rows) list->item(r)->setSelected(true);
}

// The cells painted, as the status counts them: "相違{n}件（塗りつぶしたセル{cells}）" once the run's
// result is there, "塗りつぶしたセル{cells}" without it.
int countOf(WorkbookWindow* w) {
    const QString text = w->findChild<QLabel*>("differenceCount")->text();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("塗りつぶしたセル([0-9,]+)")).match(text);
    return m.hasMatch() ? m.captured(1).remove(QLatin1Char(',')).toInt() : -1;
}

// Windows on screen: the program ends when none is left.
int visibleWindows() {
    int n = 0;
    // Each bool adds 0 or 1. Hidden top-level widgets stay in the list until they are deleted, so
    // being listed is not enough to count.
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible() && w->isWindow() && !w->isHidden();
    return n;
}

}  // namespace

// The whole road: a run on two corpus workbooks through the main window, the viewer
// taking the visible instance.
class ViewerFlowTest : public QObject {
    Q_OBJECT
private slots:
    void aRunOpensBothWorkbooksInOrderAndTheyOutliveTheMainWindow() {
        const QString left = corpusFile("xlsx/sheetjs__write.xlsx");
        const QString right = corpusFile("xlsx/sheetjs__artifacts_wps_write.xlsx");
        if (left.isEmpty()) QSKIP("../shared/corpus absent");
        ViewerManager viewers;
        auto main = std::make_unique<FrmMain>();
        main->setInstanceObserver(&viewers);
        main->show();
        choose(*main, Side::One, left, {0});
        choose(*main, Side::Two, right, {0});
        QTest::mouseClick(main->findChild<QPushButton*>("cmdhikaku"), Qt::LeftButton);
        QTRY_VERIFY(!main->isRunning());
        QTRY_COMPARE(viewers.windows().size(), std::size_t(2));
        auto windows = viewers.windows();
        // workbook 2 was activated last: its window is in front
        QVERIFY2(windows[0]->windowTitle().startsWith("ファイル1 - sheetjs__write.xlsx - "), qPrintable(windows[0]->windowTitle()));
        QVERIFY2(windows[1]->windowTitle().startsWith("ファイル2 - sheetjs__artifacts_wps_write.xlsx - "), qPrintable(windows[1]->windowTitle()));
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(windows[1]));
        for (WorkbookWindow* w : windows) {
            QVERIFY(w->isVisible());
            QVERIFY(countOf(w) > 0);  // the corpus notes two real differences
            QCOMPARE(std::size_t(countOf(w)), w->differences().count());
        }
        QCOMPARE(countOf(windows[0]), countOf(windows[1]));

        // F8 selects the first painted cell, which shows the highlight
        QVERIFY(QTest::qWaitForWindowActive(windows[1]));
        QTest::keyClick(windows[1], Qt::Key_F8);
        QTRY_VERIFY(windows[1]->currentCell().has_value());
        const auto at = *windows[1]->currentCell();
        const auto& sheet = *windows[1]->workbook()->data().sheets[static_cast<std::size_t>(at.sheet)];
        QVERIFY(sheet.painted(at.row, at.col).has_value());
        // under a real display, SORONEA_SCREENSHOT_DIR keeps pictures of the windows to look at
        if (const QString dir = qEnvironmentVariable("SORONEA_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QTest::qWait(300);
            main->grab().save(dir + "/main.png");
            for (std::size_t i = 0; i < windows.size(); ++i)
                windows[i]->grab().save(dir + QStringLiteral("/viewer%1.png").arg(i + 1));
        }

        // the main window goes; the results stay
        main->close();
        main.reset();
        QCoreApplication::processEvents();
        QCOMPARE(viewers.windows().size(), std::size_t(2));
        for (WorkbookWindow* w : viewers.windows()) QVERIFY(w->isVisible());
        QCOMPARE(visibleWindows(), 2);
        for (WorkbookWindow* w : viewers.windows()) w->close();
        QTRY_VERIFY(viewers.windows().empty());
        QTRY_COMPARE(visibleWindows(), 0);  // what ends the program
        QCOMPARE(viewers.instanceCount(), std::size_t(0));
    }

    void theSameFileCopyNeverStaysAndASecondRunAddsWindows() {
        const QString file = corpusFile("xlsx/calamine__errors.xlsx");  // three sheets
        if (file.isEmpty()) QSKIP("../shared/corpus absent");
        ViewerManager viewers;
        FrmMain main;
        main.setInstanceObserver(&viewers);
        main.show();
        choose(main, Side::One, file, {0});
        choose(main, Side::Two, file, {1});
        QSignalSpy opened(&viewers, &ViewerManager::windowOpened);
        QTest::mouseClick(main.findChild<QPushButton*>("cmdhikaku"), Qt::LeftButton);
        QTRY_VERIFY(!main.isRunning());
        QTRY_COMPARE(opened.count(), 2);  // both were shown when the instance became visible
        QTRY_COMPARE(viewers.windows().size(), std::size_t(1));  // the copy's is gone
        QVERIFY2(viewers.windows()[0]->windowTitle().startsWith("ファイル1 - calamine__errors.xlsx - "), qPrintable(viewers.windows()[0]->windowTitle()));
        QCOMPARE(QString::fromStdString(viewers.windows()[0]->workbook()->FullName()), file);

        // a second run: new windows beside the old one
        QTest::mouseClick(main.findChild<QPushButton*>("cmdhikaku"), Qt::LeftButton);
        QTRY_VERIFY(!main.isRunning());
        QTRY_COMPARE(opened.count(), 4);
        QTRY_COMPARE(viewers.windows().size(), std::size_t(2));
        QCOMPARE(viewers.instanceCount(), std::size_t(2));
        QVERIFY(viewers.windows()[0]->pos() != viewers.windows()[1]->pos());
        for (WorkbookWindow* w : viewers.windows()) w->close();
        QTRY_VERIFY(viewers.windows().empty());
    }

    void aRunShowsItsComparisonWindowInFrontAndItGoesWithItsWorkbooks() {
        const QString left = corpusFile("xls/sheetjs__write.xls");
        const QString right = corpusFile("xls/sheetjs__artifacts_wps_write.xls");
        if (left.isEmpty()) QSKIP("../shared/corpus absent");
        ViewerManager viewers;
        FrmMain main;
        main.setInstanceObserver(&viewers);
        // "待機中" only once the results are there: while they are being built the line says so
        QString statusWhileShowing;
        main.setResultsShower([&](soronea::ui::ComparisonResults r) {
            statusWhileShowing = main.findChild<QLabel*>("lblmsg")->text();
            viewers.showComparison(std::move(r));
        });
        main.show();
        choose(main, Side::One, left, {0});
        choose(main, Side::Two, right, {0});
        QTest::mouseClick(main.findChild<QPushButton*>("cmdhikaku"), Qt::LeftButton);
        QTRY_VERIFY(!main.isRunning());
        QCOMPARE(statusWhileShowing, QString("比較結果を表示中"));
        QTRY_COMPARE(viewers.comparisonWindows().size(), std::size_t(1));
        QTRY_COMPARE(main.findChild<QLabel*>("lblmsg")->text(), QString("待機中"));
        QVERIFY(viewers.comparisonWindows()[0]->isVisible());
        ComparisonWindow* c = viewers.comparisonWindows()[0];
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(c));
        QCOMPARE(c->header(Side::One)->text(), QString("ファイル1：sheetjs__write.xls［SheetJS］"));
        QCOMPARE(c->header(Side::Two)->text(), QString("ファイル2：sheetjs__artifacts_wps_write.xls［Sheet1］"));
        // what differs at C3 is the time of day, which the list shows as the comparison saw it
        QStringList first;
        for (int col = 0; col < 6; ++col) first << c->list()->model()->index(0, col).data().toString();
        QCOMPARE(first, (QStringList{"SheetJS / Sheet1", "C3", "C3", "テキスト", "2014/02/19 14:30:00", "2014/02/19"}));
        if (const QString dir = qEnvironmentVariable("SORONEA_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QTest::qWait(300);
            c->grab().save(dir + "/comparison.png");
        }

        // the menu "表示" reaches each workbook's window
        c->findChild<QAction*>("viewer1")->trigger();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(viewers.windows().back()));
        QVERIFY2(viewers.windows().back()->windowTitle().startsWith("ファイル1 - sheetjs__write.xls - "), qPrintable(viewers.windows().back()->windowTitle()));

        // a second run has a window of its own; closing a workbook takes its run's window away
        QTest::mouseClick(main.findChild<QPushButton*>("cmdhikaku"), Qt::LeftButton);
        QTRY_VERIFY(!main.isRunning());
        QTRY_COMPARE(viewers.comparisonWindows().size(), std::size_t(2));
        QPointer<ComparisonWindow> firstRun = c;
        for (WorkbookWindow* w : viewers.windows())
            if (c->shows(*w->workbook())) {
                w->close();
                break;
            }
        QTRY_VERIFY(firstRun.isNull());
        QCOMPARE(viewers.comparisonWindows().size(), std::size_t(1));
        for (WorkbookWindow* w : viewers.windows()) w->close();
        QTRY_VERIFY(viewers.comparisonWindows().empty());
    }
};

SORONEA_UI_TEST(ViewerFlowTest);
#include "viewer_flow_test.moc"
