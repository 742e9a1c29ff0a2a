// The window "フォルダー比較" driven as a user drives it: opened from the main window's
// menu, two folders compared, a pair opened by a double-click, the list saved.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "engine/comparison_settings.h"
#include "tests/support/corpus.h"
#include "tests/support/folder_tree.h"
#include "tests/ui/registry.h"
#include "ui/folder/folder_window.h"
#include "ui/frm_main.h"

using soronea::engine::ComparisonSettings;
using soronea::engine::Side;
using soronea::ui::FolderWindow;
using soronea::ui::FrmMain;
namespace fs = std::filesystem;

// The tree is built once and shared by the tests, which only read it; anything written goes to a
// scratch directory. Settings and main window are made anew for each test.
class FolderWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ComparisonSettings> settings;
    // Built on *settings and still reading it later, so settings has to outlive it: cleanup
    // destroys main before the next init replaces settings.
    std::unique_ptr<FrmMain> main;
    fs::path tree;

    // Works only because the action opens the window before trigger returns and because that
    // window is a QObject child of main; the result is null when none was opened.
    FolderWindow* openFromMenu() {
        main->findChild<QAction*>(QStringLiteral("menufolders"))->trigger();
        return main->findChild<FolderWindow*>();
    }
    static QString q(const fs::path& p) { return QString::fromStdString(p.string()); }
    // Matches the whole cell, so a pair with differing names is found only by its full "first →
    // second" text. Gives -1 when no line matches.
    static int rowOf(FolderWindow& w, const QString& path) {
        for (int r = 0; r < w.list()->topLevelItemCount(); ++r)
            if (w.list()->topLevelItem(r)->text(FolderWindow::PathColumn) == path) return r;
        return -1;
    }
    static QStringList row(FolderWindow& w, int r) {
        QStringList out;
        for (int c = 0; c < FolderWindow::ColumnCount; ++c) out << w.list()->topLevelItem(r)->text(c);
        return out;
    }
    // Compares the tree's two folders as the user does, the similar names paired.
    void runTree(FolderWindow& w) {
        w.findChild<QLineEdit*>(QStringLiteral("folder1"))->setText(q(tree / "one"));
        w.findChild<QLineEdit*>(QStringLiteral("folder2"))->setText(q(tree / "two"));
        w.findChild<QCheckBox*>(QStringLiteral("similarNames"))->setChecked(true);
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("compare")), Qt::LeftButton);
        // The run has to have begun by the time the click returns. The wait after it keeps
        // handling events, so the window can report its end.
        QVERIFY(w.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isRunning(), 120000);
    }

private slots:
    void initTestCase() {
        tree = soronea::test::folderTree();
        // A skip in initTestCase skips the whole class, so no test has to check for an empty tree
        // itself.
        if (tree.empty()) QSKIP("openpyxl or LibreOffice missing");
    }
    void init() {
        settings = std::make_unique<ComparisonSettings>();
        main = std::make_unique<FrmMain>(*settings);
        main->show();
    }
    void cleanup() { main.reset(); }

    void the_menu_opens_one_window_showing_the_main_windows_settings() {
        // Set after init has built the main window, because its constructor puts the settings back
        // to their defaults. The text then shows the default 値 together with the bold and blue
        // chosen here.
        settings->gCompareBold = true;
        settings->gHighlightColor = soronea::engine::kColorBlue;
        FolderWindow* w = openFromMenu();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("フォルダー比較"));
        // A second trigger gives the same pointer and the child count stays 1, so the open window
        // is reused.
        QCOMPARE(openFromMenu(), w);
        QCOMPARE(main->findChildren<FolderWindow*>().size(), 1);
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("settingsText"))->text(),
                 QStringLiteral("比較する項目：値・太さ　塗りつぶしの色：青"));
    }

    void the_list_fills_in_path_order_with_states_and_counts() {
        FolderWindow* w = openFromMenu();
        runTree(*w);
        // Columns are path, state and number of differences. The number is empty where nothing was
        // compared, against "0" for equal files. Order goes by the whole path: "links/loop"
        // precedes "lo/aes.ods" since i sorts before o.
        const QStringList expected[] = {
            {"added.xlsx", "ファイル2だけ", ""},
            {"broken.xlsx", "開けません：ファイル1を開けません。ファイルが破損しています。", ""},
            {"gone.xlsx", "開けません：フォルダー2：見つかりません", ""},
            {"links/loop", "開けません：フォルダー1：フォルダーを読めません：リンクが循環しています", ""},
            // the window asks no password on its worker threads; a double-click asks
            {"lo/aes.ods", "開けません：ファイル1を開けません。パスワードで保護されています。", ""},
            {"lo/plain.xls", "同じ", "0"},
            {"notes.md", "比較しません", ""},
            {"pipe.xlsx", "開けません：フォルダー1：通常のファイルではありません", ""},
            {"quotes/見積書_v2.xlsx → quotes/見積書_v3.xlsx", "相違 1 件", "1"},
            {"same.xlsx", "同じ", "0"},
            {"sub/changed.xlsx", "相違 1 件", "1"},
            {"sub/deep/removed.xlsx", "ファイル1だけ", ""},
        };
        // Checked before the loop, because row() uses topLevelItem(r) unchecked and a short list
        // would give it a null item.
        QCOMPARE(w->list()->topLevelItemCount(), int(std::size(expected)));
        for (int r = 0; r < int(std::size(expected)); ++r) QCOMPARE(row(*w, r), expected[r]);
        auto* bar = w->findChild<QProgressBar*>(QStringLiteral("progress"));
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(w->findChild<QPushButton*>(QStringLiteral("saveList"))->isEnabled());
        QVERIFY(!w->findChild<QPushButton*>(QStringLiteral("stop"))->isEnabled());
    }

    void a_double_click_runs_the_pair_as_the_main_window_does() {
        FolderWindow* w = openFromMenu();
        runTree(*w);
        std::vector<soronea::ui::ComparisonResults> shown;
        // Installed after the folder run, so shown can hold only what the double-click brings
        // about.
        main->setResultsShower([&](soronea::ui::ComparisonResults r) { shown.push_back(std::move(r)); });
        const int r = rowOf(*w, QStringLiteral("quotes/見積書_v2.xlsx → quotes/見積書_v3.xlsx"));
        QVERIFY(r >= 0);
        QTreeWidgetItem* item = w->list()->topLevelItem(r);
        // visualItemRect is in viewport coordinates, which is why the clicks go to viewport() and
        // not to the list itself.
        const QPoint at = w->list()->visualItemRect(item).center();
        // a double-click is a press and release, then a second press that doubles it
        QTest::mouseClick(w->list()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(w->list()->viewport(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(shown.size(), std::size_t(1));
        // Each half of the line's text is joined to its own folder: the name before the arrow to
        // "one", the name after it to "two".
        QCOMPARE(main->pathText(Side::One), (tree / "one" / "quotes" / "見積書_v2.xlsx").string());
        QCOMPARE(main->pathText(Side::Two), (tree / "two" / "quotes" / "見積書_v3.xlsx").string());
        QCOMPARE(shown[0].pairs.size(), std::size_t(1));
        QCOMPARE(shown[0].pairResults.size(), std::size_t(1));
        // a one-sided line opens nothing
        QVERIFY(!w->openRow(rowOf(*w, QStringLiteral("added.xlsx"))));
    }

    void the_list_is_saved_as_csv_and_as_a_workbook_another_reader_reads() {
        FolderWindow* w = openFromMenu();
        runTree(*w);
        const fs::path dir = soronea::test::scratchDir();
        QString target = q(dir / "一覧.csv");
        // The lambda holds target by reference, so giving target a new value further down changes
        // the next save's name without setting the function again.
        w->setSaveFileName([&](QWidget*, const QString&, const QString&) { return target; });
        QVERIFY(w->saveList());
        const std::string csv = soronea::test::readText(dir / "一覧.csv");
        // The CSV starts with a UTF-8 byte order mark and uses fixed English state words, not the
        // list's Japanese ones. A one-sided line leaves its last three fields empty.
        QVERIFY(csv.starts_with("\xEF\xBB\xBFpath,state,paired_with,differences,error\nadded.xlsx,only_in_2,,,\n"));
        QVERIFY(csv.find("quotes/見積書_v2.xlsx,different,quotes/見積書_v3.xlsx,1,\n") != std::string::npos);

        target = q(dir / "一覧");  // no extension: a workbook
        QVERIFY(w->saveList());
        // Three rows stand above the column headings, so the headings are rows[3] and the sheet
        // has 4 + 12 = 16 rows. A failed assert makes Python exit with a non-zero code.
        constexpr const char* kRead = R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
rows = [tuple(c.value for c in r) for r in ws.iter_rows()]
assert ws.title == "フォルダー比較", ws.title
assert rows[3] == ("パス", "状態", "相違数", "比較した相手"), rows[3]
assert ("sub/changed.xlsx", "相違 1 件", 1, None) in rows, rows
assert ("quotes/見積書_v2.xlsx", "相違 1 件", 1, "quotes/見積書_v3.xlsx") in rows, rows
assert len(rows) == 4 + 12, len(rows)
)PY";
        QCOMPARE(soronea::test::runPython(kRead, {(dir / "一覧.xlsx").string()}), 0);
    }

    void stop_ends_the_run_with_the_lines_finished_so_far() {
        const fs::path root = soronea::test::scratchDir();
        for (const char* side : {"one", "two"}) fs::create_directories(root / side);
        // Enough pairs that the stop arrives before the end. Names run from book1000 to book1199,
        // and each pair has the same single difference, so any finished line must read "相違 1 件".
        for (int i = 0; i < 200; ++i) {
            const std::string name = "book" + std::to_string(1000 + i) + ".xlsx";
            fs::copy_file(tree / "one" / "sub" / "changed.xlsx", root / "one" / name);
            fs::copy_file(tree / "two" / "sub" / "changed.xlsx", root / "two" / name);
        }
        FolderWindow* w = openFromMenu();
        w->setFolders(q(root / "one"), q(root / "two"));
        QVERIFY(w->compare());
        QVERIFY(!w->compare());  // one run at a time
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("stop")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isRunning(), 60000);
        // The list may even be empty here; what counts is that no line stands in it half finished.
        QVERIFY(w->list()->topLevelItemCount() < 200);
        QVERIFY(w->statusBar()->currentMessage().startsWith(QStringLiteral("中止しました")));
        for (int r = 0; r < w->list()->topLevelItemCount(); ++r)
            QCOMPARE(w->list()->topLevelItem(r)->text(FolderWindow::StateColumn), QStringLiteral("相違 1 件"));
        // and runs again to its end
        QVERIFY(w->compare());
        QTRY_VERIFY_WITH_TIMEOUT(!w->isRunning(), 120000);
        // Exactly 200 shows that the second run replaces the earlier lines and that the stop does
        // not carry over to it.
        QCOMPARE(w->list()->topLevelItemCount(), 200);
    }

    void closing_the_main_window_mid_run_waits_for_the_workers() {
        FolderWindow* w = openFromMenu();
        w->setFolders(q(tree / "one"), q(tree / "two"));
        // Nothing waits after this, so main is destroyed with the run just begun. The test passes
        // if that returns without a crash or a hang; the reset in cleanup then finds an empty
        // pointer.
        QVERIFY(w->compare());
        main.reset();  // the folder window goes with it, its worker joined
    }
};

SORONEA_UI_TEST(FolderWindowTest);
#include "folder_window_test.moc"
