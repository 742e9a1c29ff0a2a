/*
 * Drives the main window through the ways a file can be named for either side: typed and left,
 * confirmed with Enter, browsed, or dropped as text. Most tests put text in a box or queue an
 * answer for a scripted chooser, let the window react, then read the status label and the sheet
 * list. The fixture builds a new window, settings and scratch folder for each run, and the
 * window's chooser and the test share one DialogScript. The window must be active before focus is
 * moved, since taking up a typed path hangs on focus events. The last test leaves the script aside
 * and works the toolkit's own file dialog from a timer.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QRegularExpression>
#include <QTimer>
#include <QHeaderView>
#include <QTreeView>
#include <QtTest>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/comparison_settings.h"
#include "tests/support/corpus.h"
#include "tests/ui/registry.h"
#include "ui/file_chooser.h"
#include "ui/frm_main.h"

using soronea::engine::ComparisonSettings;
using soronea::engine::Side;
using soronea::ui::FrmMain;
namespace fs = std::filesystem;

namespace {

// What the open-file dialog was asked, and what it answers next.
struct DialogScript {
    QStringList answers;  // taken from the front; empty means cancel
    // Gets one entry per call, so its size also tells how often the dialog was asked for.
    QStringList initialDirs;
    QStringList filters;
    // Runs after the request is recorded and before the answer is given, so a test can look at the
    // window as it stands when the dialog would open. May be left empty.
    std::function<void()> whenShown;
};

// Stands in for the file dialog. The window owns the chooser, but the script stays with the test,
// which can queue answers and read requests at any time; the script must therefore outlive the
// window.
class ScriptedChooser : public soronea::ui::FileChooser {
public:
    explicit ScriptedChooser(DialogScript& script) : script_(script) {}
    QString chooseOpenFile(QWidget*, const QString& initialDir, const QString& filter) override {
        script_.initialDirs << initialDir;
        script_.filters << filter;
        if (script_.whenShown) script_.whenShown();
        // Each answer serves one call. With two queued, a third call gets the empty string that
        // stands for cancel.
        return script_.answers.isEmpty() ? QString() : script_.answers.takeFirst();
    }

private:
    DialogScript& script_;
};

// fromStdString reads UTF-8, so names such as 売上.csv come through where paths are held in UTF-8.
QString qs(const fs::path& p) { return QString::fromStdString(p.string()); }

// Writes two short rows and gives back the path. The stream is a temporary, closed before the
// return, so the file can be read at once. Several tests rely on such a file being listed as one
// row, its name without the extension.
fs::path writeCsv(const fs::path& dir, const std::string& name) {
    std::ofstream(dir / name) << "a,b\n1,2\n";
    return dir / name;
}

QStringList rowsOf(const QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

int selectedCount(const QListWidget* l) {
    int n = 0;
    for (int i = 0; i < l->count(); ++i) n += l->item(i)->isSelected();
    return n;
}

}  // namespace

// The fixture. Qt Test runs init() and cleanup() around every test function and every data row, so
// no window, script or settings carry over from one row to the next.
class FileSelectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ComparisonSettings> settings;
    // Built on *settings, so it is made after the settings and must be destroyed before them.
    std::unique_ptr<FrmMain> window;
    DialogScript dialog;
    fs::path dir;
    fs::path startDir;

    // Looks the widget up by object name on each call, so no pointer is kept from a window that
    // init() has since replaced. Whatever is not Side::One counts as side 2.
    QLineEdit* box(Side s) const {
        return window->findChild<QLineEdit*>(s == Side::One ? "txtfilename1" : "txtfilename2");
    }
    QListWidget* list(Side s) const {
        return window->findChild<QListWidget*>(s == Side::One ? "lst1" : "lst2");
    }
    QPushButton* browseButton(Side s) const {
        return window->findChild<QPushButton*>(s == Side::One ? "cmddialog1" : "cmddialog2");
    }
    QString status() const { return window->findChild<QLabel*>("lblmsg")->text(); }
    void setStatus(const char* text) { window->setStatusText(text); }
    // Rows that a load or a missing-file report would replace.
    void markList(Side s) {
        // Leaves two rows with the second one selected. The count shows whether the list was
        // emptied, the texts whether it was replaced, and the selection whether the rows were
        // really left alone.
        list(s)->clear();
        list(s)->addItems({QStringLiteral("old1"), QStringLiteral("old2")});
        list(s)->item(1)->setSelected(true);
    }
    // Moves the focus to cmdhikaku without pressing it, so the box is left but no comparison
    // starts.
    void leaveBox() { window->findChild<QWidget*>("cmdhikaku")->setFocus(Qt::TabFocusReason); }

private slots:
    void init() {
        settings = std::make_unique<ComparisonSettings>();
        window = std::make_unique<FrmMain>(*settings);
        // Assigned in place, so the chooser made next refers to an emptied script at the same
        // address.
        dialog = DialogScript{};
        window->setFileChooser(std::make_unique<ScriptedChooser>(dialog));
        dir = soronea::test::scratchDir();
        // Kept because one test changes the current directory, which belongs to the whole process.
        startDir = fs::current_path();
        window->show();
        window->activateWindow();
        // Focus moves only within an active window; without this wait the focus checks could fail
        // at random. If it fails, Qt Test skips the test function.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // Runs after a failed test as well, so the current directory is put back here and not at the
    // end of the test that changed it. The window goes before the settings it was built on.
    void cleanup() {
        fs::current_path(startDir);
        window.reset();
        settings.reset();
    }

    // Each row: the box's text before it gains focus, the texts it is given while it
    // has focus, and whether leaving it takes up the text.
    void focus_cycle_data() {
        // The rows fix the rule: the text on leaving is compared with the text at the moment of
        // focus, not with each edit. So "a.xls" changed to "a.xlsx" and back is no change,
        // "Book.xls" to "book.xls" is one because case counts, and text set beforehand is merely
        // the starting point.
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<bool>("takenUp");
        QTest::newRow("no edit") << 1 << "" << QStringList{} << false;
        QTest::newRow("typed path") << 1 << "" << QStringList{"nowhere.xlsx"} << true;
        QTest::newRow("typed path, side 2") << 2 << "" << QStringList{"nowhere.xlsx"} << true;
        QTest::newRow("edited and restored") << 1 << "a.xls" << QStringList{"a.xlsx", "a.xls"} << false;
        QTest::newRow("case only") << 2 << "Book.xls" << QStringList{"book.xls"} << true;
        QTest::newRow("emptied") << 1 << "a.xls" << QStringList{""} << true;
        QTest::newRow("set while unfocused, no edit") << 2 << "elsewhere.xls" << QStringList{} << false;
        QTest::newRow("set while unfocused, edited") << 2 << "elsewhere.xls" << QStringList{"elsewhere2.xls"} << true;
    }
    void focus_cycle() {
        QFETCH(int, side);
        QFETCH(QString, before);
        QFETCH(QStringList, edits);
        QFETCH(bool, takenUp);
        // Relies on the enumerators having the values 1 and 2, the same numbers the status message
        // shows.
        const Side s = static_cast<Side>(side);
        const Side other = s == Side::One ? Side::Two : Side::One;
        box(s)->setText(before);
        markList(s);
        // The other side gets rows too, so a load that hit the wrong list would show.
        markList(other);
        setStatus("marker");
        box(s)->setFocus(Qt::TabFocusReason);
        QVERIFY(box(s)->hasFocus());
        QCOMPARE(window->focusText(s), before);
        for (const QString& e : edits) box(s)->setText(e);
        leaveBox();
        // Only the last edit is in the box when it is left; with no edits it still holds the
        // starting text.
        const QString expectedText = edits.isEmpty() ? before : edits.last();
        QCOMPARE(box(s)->text(), expectedText);
        QCOMPARE(window->focusText(s), before);  // leaving records nothing
        if (takenUp) {
            // None of the texts names a file that is there, so taking one up ends in this report
            // and an empty list. That holds for the emptied box as well.
            QCOMPARE(status(), QStringLiteral("ファイル%1が存在しません。").arg(side));
            QCOMPARE(list(s)->count(), 0);
        } else {
            QCOMPARE(status(), QStringLiteral("marker"));
            QCOMPARE(list(s)->count(), 2);
        }
        QCOMPARE(list(other)->count(), 2);
        QCOMPARE(box(other)->text(), QString());
    }

    // Sends real key events, where the other tests set the text directly. Tab must also lead from
    // the first box straight to the second.
    void typed_keys_are_taken_up() {
        box(Side::One)->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(box(Side::One), "zz.csv");
        QTest::keyClick(box(Side::One), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box(Side::Two));
        QCOMPARE(status(), QStringLiteral("ファイル1が存在しません。"));
    }

    // A message about a file that is not there, or not named, goes once the file loads.
    void a_load_clears_what_no_longer_holds() {
        const auto one = writeCsv(dir, "one.csv");
        const auto two = writeCsv(dir, "two.csv");
        box(Side::One)->setFocus(Qt::TabFocusReason);
        box(Side::One)->setText(qs(dir / "nowhere.csv"));
        leaveBox();
        QCOMPARE(status(), QStringLiteral("ファイル1が存在しません。"));
        box(Side::One)->setFocus(Qt::TabFocusReason);
        box(Side::One)->setText(qs(one));
        leaveBox();
        // 待機中 is the idle text, which a successful load puts in place of the earlier report.
        QCOMPARE(status(), QStringLiteral("待機中"));

        // Box and list are emptied by hand so that the comparison has no file to work on and
        // reports that instead.
        box(Side::One)->clear();
        list(Side::One)->clear();
        QTest::mouseClick(window->findChild<QPushButton*>("cmdhikaku"), Qt::LeftButton);
        // The click may start work that goes on in the background, so the status is read only
        // after it has ended.
        QTRY_VERIFY(!window->isRunning());
        QCOMPARE(status(), QStringLiteral("比較ファイルを指定してください。"));
        // The answers are used in order: the first click gets one.csv, the second two.csv. The
        // status is checked after both, when each side has its file.
        dialog.answers = {qs(one), qs(two)};
        QTest::mouseClick(browseButton(Side::One), Qt::LeftButton);
        QTest::mouseClick(browseButton(Side::Two), Qt::LeftButton);
        QCOMPARE(status(), QStringLiteral("待機中"));

        // The name says workbook but the content is plain text, so side 2 fails to open. The
        // second answer then loads a good file, which must clear that failure too.
        std::ofstream(dir / "notes.xlsx") << "not a workbook";
        dialog.answers = {qs(dir / "notes.xlsx"), qs(two)};
        QTest::mouseClick(browseButton(Side::Two), Qt::LeftButton);
        QCOMPARE(status(), QStringLiteral("ファイル2を開けません。対応していないファイル形式です。"));
        QTest::mouseClick(browseButton(Side::Two), Qt::LeftButton);
        QCOMPARE(status(), QStringLiteral("待機中"));
    }

    // Enter takes the typed path up as leaving the box would, and only once.
    void enter_takes_up_the_typed_path_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");  // relative to the scratch folder; empty: no edit
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("rows");
        // Must match the rows that markList() puts in, since the row without an edit expects them
        // untouched.
        const QStringList old{"old1", "old2"};
        QTest::newRow("missing, Return") << 1 << int(Qt::Key_Return) << "nowhere.csv"
                                         << "ファイル1が存在しません。" << QStringList{};
        QTest::newRow("missing, keypad Enter, side 2") << 2 << int(Qt::Key_Enter) << "nowhere.csv"
                                                       << "ファイル2が存在しません。" << QStringList{};
        QTest::newRow("existing") << 1 << int(Qt::Key_Return) << "there.csv" << "待機中" << QStringList{"there"};
        QTest::newRow("no edit") << 2 << int(Qt::Key_Return) << "" << "marker" << old;
    }
    void enter_takes_up_the_typed_path() {
        QFETCH(int, side);
        QFETCH(int, key);
        QFETCH(QString, typed);
        const Side s = static_cast<Side>(side);
        // Written for every row, though only the "existing" row names it.
        writeCsv(dir, "there.csv");
        markList(s);
        setStatus("marker");
        box(s)->setFocus(Qt::TabFocusReason);
        // Full paths into the scratch folder keep the result free of the current directory. An
        // empty entry leaves the box as it was when it gained focus.
        if (!typed.isEmpty()) box(s)->setText(qs(dir) + "/" + typed);
        QTest::keyClick(box(s), Qt::Key(key));
        // QTEST compares with the data column of that name, so "status" and "rows" need no QFETCH.
        QTEST(status(), "status");
        QTEST(rowsOf(list(s)), "rows");
        // Enter must not move the focus; otherwise the checks below would be testing a leave and
        // not a second Enter.
        QVERIFY(box(s)->hasFocus());
        // Neither a second report when the box is left, nor a run started by Enter.
        setStatus("after");
        QTest::keyClick(box(s), Qt::Key(key));
        leaveBox();
        QCOMPARE(status(), QStringLiteral("after"));
        // An edit after Enter is a change again.
        box(s)->setFocus(Qt::TabFocusReason);
        // This file is not created, so taking the path up must bring the missing-file report back.
        box(s)->setText(qs(dir / "elsewhere.csv"));
        QTest::keyClick(box(s), Qt::Key(key));
        QCOMPARE(status(), QStringLiteral("ファイル%1が存在しません。").arg(side));
    }

    // Losing the focus to another window must not count as leaving the box. The edit also has to
    // stay pending on return: if regaining the focus took "nowhere.xls" as the new starting text,
    // the real leave at the end would report nothing.
    void switching_windows_is_no_leave() {
        markList(Side::One);
        setStatus("marker");
        box(Side::One)->setFocus(Qt::TabFocusReason);
        box(Side::One)->setText(QStringLiteral("nowhere.xls"));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(status(), QStringLiteral("marker"));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCOMPARE(status(), QStringLiteral("marker"));
        leaveBox();
        QCOMPARE(status(), QStringLiteral("ファイル1が存在しません。"));
        QCOMPARE(list(Side::One)->count(), 0);
    }

    // Written by openpyxl, not by us.
    void an_xlsx_lists_its_sheets_in_order_and_a_reload_clears_the_selection() {
        const auto file = dir / "three.xlsx";
        const char* script =
            "import sys, openpyxl\n"
            "wb = openpyxl.Workbook()\n"
            "wb.active.title = 'Sheet1'\n"
            "wb.create_sheet('Data')\n"
            "wb.create_sheet('Sheet3')\n"
            "wb['Data']['B2'] = 'x'\n"
            "wb.save(sys.argv[1])\n";
        // The file path is handed over as an argument, not written into the script. The exit code
        // must be 0, so Python with openpyxl is needed here.
        QCOMPARE(soronea::test::runPython(script, {file.string()}), 0);
        setStatus("marker");
        box(Side::One)->setFocus(Qt::TabFocusReason);
        box(Side::One)->setText(qs(file));
        leaveBox();
        // Data stands between Sheet1 and Sheet3, so a list sorted by name would fail.
        QCOMPARE(rowsOf(list(Side::One)), (QStringList{"Sheet1", "Data", "Sheet3"}));
        QCOMPARE(status(), QStringLiteral("待機中"));
        list(Side::One)->item(1)->setSelected(true);
        list(Side::One)->item(2)->setSelected(true);
        // Browsing the same file again gives the same names, so only the lost selection shows that
        // the list was filled anew.
        dialog.answers = {qs(file)};
        QTest::mouseClick(browseButton(Side::One), Qt::LeftButton);
        QCOMPARE(rowsOf(list(Side::One)), (QStringList{"Sheet1", "Data", "Sheet3"}));
        QCOMPARE(selectedCount(list(Side::One)), 0);
    }

    void corpus_workbooks_list_their_sheets() {
        const auto xlsx = soronea::test::corpusFiles("xlsx");
        const auto xls = soronea::test::corpusFiles("xls");
        // The corpus lies outside the test's own data; without both kinds the test is skipped, not
        // failed.
        if (xlsx.empty() || xls.empty()) QSKIP("../shared/corpus absent");
        dialog.answers = {qs(xlsx.front()), qs(xls.front())};
        QTest::mouseClick(browseButton(Side::One), Qt::LeftButton);
        QTest::mouseClick(browseButton(Side::Two), Qt::LeftButton);
        // The status is printed on failure, as it holds the reason why the file was not listed.
        QVERIFY2(list(Side::One)->count() > 0, qPrintable(status()));
        QVERIFY2(list(Side::Two)->count() > 0, qPrintable(status()));
        QCOMPARE(status(), QStringLiteral("待機中"));
    }

    void typed_existing_file_is_listed_and_relative_paths_use_the_current_directory() {
        writeCsv(dir, "売上.csv");
        // The box is given a bare file name, which can be found only from here. cleanup() goes
        // back to the old directory.
        fs::current_path(dir);
        markList(Side::Two);
        setStatus("marker");
        box(Side::Two)->setFocus(Qt::TabFocusReason);
        box(Side::Two)->setText(QStringLiteral("売上.csv"));
        leaveBox();
        QCOMPARE(rowsOf(list(Side::Two)), QStringList{QStringLiteral("売上")});
        QCOMPARE(selectedCount(list(Side::Two)), 0);
        QCOMPARE(status(), QStringLiteral("待機中"));  // what was said before no longer holds
    }

    void a_pattern_passes_the_test_and_is_opened_as_typed() {
        writeCsv(dir, "one.csv");
        markList(Side::One);
        box(Side::One)->setFocus(Qt::TabFocusReason);
        // one.csv would match this pattern, but the star is taken as part of a file name and
        // nothing by that name exists.
        box(Side::One)->setText(qs(dir / "*.csv"));
        leaveBox();
        // no file is at that path: said as for any missing file
        QCOMPARE(status(), QStringLiteral("ファイル1が存在しません。"));
        QCOMPARE(list(Side::One)->count(), 0);
    }

    // Whatever is there and not a file says so, as a run and the README say it.
    void a_folder_or_fifo_is_no_file() {
        // Named like a workbook, so the extension alone cannot let it through.
        fs::create_directory(dir / "sub.xlsx");
        // Opening a pipe for reading waits until someone writes to it, so the kind of file has to
        // be found out before it is opened; otherwise the test would hang.
        QVERIFY(::mkfifo((dir / "pipe.csv").c_str(), 0600) == 0);
        for (const fs::path& p : {dir, dir / "sub.xlsx", dir / "pipe.csv"}) {
            markList(Side::One);
            box(Side::One)->setFocus(Qt::TabFocusReason);
            box(Side::One)->setText(qs(p));
            leaveBox();
            QCOMPARE(status(), QStringLiteral("ファイル1を開けません。通常のファイルではありません。"));
            // The list is emptied as for a missing file, whereas a regular file that fails to open
            // keeps the old rows.
            QCOMPARE(list(Side::One)->count(), 0);
        }
    }

    void a_failed_open_keeps_the_rows() {
        std::ofstream(dir / "notes.xlsx") << "not a workbook";
        markList(Side::One);
        box(Side::One)->setText(qs(dir / "notes.xlsx"));
        // Called directly, with the box never focused, so what is tested is the load alone and not
        // the check on leaving.
        window->LoadSheetList(Side::One);
        QCOMPARE(status(), QStringLiteral("ファイル1を開けません。対応していないファイル形式です。"));
        QCOMPARE(rowsOf(list(Side::One)), (QStringList{"old1", "old2"}));
        // The selected row shows that the rows were left alone, not cleared and put back.
        QCOMPARE(selectedCount(list(Side::One)), 1);
    }

    void bad_corpus_files_keep_the_rows() {
        const auto files = soronea::test::corpusFiles("bad");
        if (files.empty()) QSKIP("../shared/corpus absent");
        // a protected file asks for its password: the user cancels
        QTimer cancel;
        // A password dialog holds LoadSheetList() in its own event loop, so nothing after the call
        // would run. The timer still fires inside that loop and turns the dialog down. Only a
        // modal dialog named frmpassword is touched.
        cancel.setInterval(5);
        int cancelled = 0;
        connect(&cancel, &QTimer::timeout, this, [&cancelled] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d && d->objectName() == "frmpassword") {
                d->reject();
                ++cancelled;
            }
        });
        cancel.start();
        for (const auto& f : files) {
            markList(Side::Two);
            setStatus("marker");
            box(Side::Two)->setText(qs(f));
            // Comparing the counter before and after the load tells whether this very file asked
            // for a password, which decides below whether the rows must be gone or kept.
            const int cancelledBefore = cancelled;
            window->LoadSheetList(Side::Two);
            // Whatever a hostile file holds, a load either lists it or says why not.
            if (status() == QStringLiteral("待機中")) continue;
            // The message names the file as well, so a failure shows which one of the corpus it
            // was.
            QVERIFY2(status().startsWith(QStringLiteral("ファイル2を開けません。")), qPrintable(qs(f) + status()));
            // a password turned down empties the list; any other failure keeps it
            if (cancelled > cancelledBefore)
                QCOMPARE(list(Side::Two)->count(), 0);
            else
                QCOMPARE(rowsOf(list(Side::Two)), (QStringList{"old1", "old2"}));
        }
    }

    void browse_loads_the_chosen_file_and_remembers_its_folder() {
        const auto file = writeCsv(dir, "book.csv");
        dialog.answers = {qs(file), qs(file)};
        setStatus("marker");
        QTest::mouseClick(browseButton(Side::One), Qt::LeftButton);
        // No folder is known before the first browse, so the dialog is asked to open with an empty
        // one.
        QCOMPARE(dialog.initialDirs, QStringList{QString()});
        QCOMPARE(dialog.filters, QStringList{FrmMain::fileFilter()});
        QCOMPARE(box(Side::One)->text(), qs(file));
        QCOMPARE(rowsOf(list(Side::One)), QStringList{"book"});
        // The remembered folder keeps its closing slash.
        QCOMPARE(window->lastDir(), qs(dir) + "/");
        QCOMPARE(status(), QStringLiteral("待機中"));
        // One folder serves both sides; browsing the same file again reloads it.
        list(Side::One)->item(0)->setSelected(true);
        QTest::mouseClick(browseButton(Side::Two), Qt::LeftButton);
        // Side 2 has not browsed before, yet starts in the folder that side 1 chose.
        QCOMPARE(dialog.initialDirs.last(), qs(dir) + "/");
        QCOMPARE(rowsOf(list(Side::Two)), QStringList{"book"});
        // Both earlier answers are used up by now; without a new one this click would count as a
        // cancel.
        dialog.answers = {qs(file)};
        QTest::mouseClick(browseButton(Side::One), Qt::LeftButton);
        QCOMPARE(selectedCount(list(Side::One)), 0);
        // The browsed text is the box's starting text at its next focus.
        setStatus("marker");
        box(Side::One)->setFocus(Qt::TabFocusReason);
        leaveBox();
        // Browsing sets the text while the box is unfocused, so the next focus takes it as the
        // starting text and leaving without an edit loads nothing.
        QCOMPARE(window->focusText(Side::One), qs(file));
        QCOMPARE(status(), QStringLiteral("marker"));
    }

    void cancelling_the_dialog_changes_nothing_data() {
        QTest::addColumn<int>("side");
        QTest::newRow("side 1") << 1;
        QTest::newRow("side 2") << 2;
    }
    void cancelling_the_dialog_changes_nothing() {
        QFETCH(int, side);
        const Side s = static_cast<Side>(side);
        const auto file = writeCsv(dir, "first.csv");
        // Just one answer is queued: the first click loads the file and gives the test a path and
        // a folder to keep, and the second finds the queue empty and is cancelled.
        dialog.answers = {qs(file)};
        QTest::mouseClick(browseButton(s), Qt::LeftButton);
        markList(s);
        setStatus("marker");
        QTest::mouseClick(browseButton(s), Qt::LeftButton);
        // Shows that the second click really asked for a file, so the unchanged state is not due
        // to a click that did nothing.
        QCOMPARE(dialog.initialDirs.size(), 2);
        QCOMPARE(box(s)->text(), qs(file));
        QCOMPARE(rowsOf(list(s)), (QStringList{"old1", "old2"}));
        QCOMPARE(window->lastDir(), qs(dir) + "/");
        QCOMPARE(status(), QStringLiteral("marker"));
    }

    // A typed path that is missing empties the list and says the file does not exist. A browsed
    // one goes straight to opening, so the message is that of a failed open and the two old rows
    // stay.
    void a_browsed_path_has_no_existence_test() {
        dialog.answers = {qs(dir / "gone.xlsx")};
        markList(Side::Two);
        QTest::mouseClick(browseButton(Side::Two), Qt::LeftButton);
        QCOMPARE(box(Side::Two)->text(), qs(dir / "gone.xlsx"));
        QCOMPARE(status(), QStringLiteral("ファイル2を開けません。ファイルが見つかりません。"));
        QCOMPARE(list(Side::Two)->count(), 2);
    }

    void leaving_by_the_own_browse_button_takes_up_the_typed_path_first() {
        QString statusWhenShown;
        // No list has -1 rows, so the check below also fails if the dialog was never asked for.
        int rowsWhenShown = -1;
        // Notes the state at the moment the dialog is asked for. Looking only afterwards could not
        // tell whether the typed path was taken up before the dialog or after it.
        dialog.whenShown = [&] {
            statusWhenShown = status();
            rowsWhenShown = list(Side::One)->count();
        };
        markList(Side::One);
        box(Side::One)->setFocus(Qt::TabFocusReason);
        box(Side::One)->setText(QStringLiteral("typed.xls"));
        QTest::mouseClick(browseButton(Side::One), Qt::LeftButton);
        QCOMPARE(dialog.initialDirs.size(), 1);
        QCOMPARE(statusWhenShown, QStringLiteral("ファイル1が存在しません。"));
        QCOMPARE(rowsWhenShown, 0);
        // With no answer queued the dialog is cancelled, so the typed text must still be there.
        QCOMPARE(box(Side::One)->text(), QStringLiteral("typed.xls"));
    }

    void compare_by_access_key_takes_up_the_typed_path_first() {
        markList(Side::Two);
        box(Side::Two)->setFocus(Qt::TabFocusReason);
        box(Side::Two)->setText(QStringLiteral("typed.xls"));
        // Alt+Z works the button from the keyboard without a click on it, so the typed path must
        // be taken up even though no mouse press moves the focus away. The list is polled because
        // the effect need not come at once.
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::AltModifier);
        QTRY_COMPARE(list(Side::Two)->count(), 0);
    }

    // Opening the options dialog moves the focus out of the main window.
    void opening_the_options_takes_up_the_typed_path() {
        markList(Side::One);
        box(Side::One)->setFocus(Qt::TabFocusReason);
        box(Side::One)->setText(QStringLiteral("typed.xls"));
        window->findChild<QAction*>("menuop")->trigger();
        QCOMPARE(status(), QStringLiteral("ファイル1が存在しません。"));
        QCOMPARE(list(Side::One)->count(), 0);
        // Closes whatever the action opened, then waits until the main window can be used again,
        // so that no dialog is left over for the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible()) w->close();
        QTRY_VERIFY(window->isEnabled());
    }

    void text_drops_into_a_box() {
        QLineEdit* b = box(Side::One);
        QVERIFY(b->dragEnabled());
        QVERIFY(b->acceptDrops());
        // The events below only point to this object, so it has to live until the drop has been
        // handled.
        QMimeData mime;
        mime.setText(QStringLiteral("/data/比較.xlsx"));
        const QPointF at = b->rect().center();
        // Enter, move and drop are sent straight to the box in the order a real drag has, with no
        // drag on the screen. The drop goes into an empty box, so its text becomes the whole
        // content.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b, &move);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b, &drop);
        QCOMPARE(b->text(), QStringLiteral("/data/比較.xlsx"));
    }

    void filter_in_qt_syntax() {
        // Qt takes the last pair of brackets of an entry as the patterns, so labels that show
        // extensions carry them twice. The last entry shows *.* but filters by *, since *.* would
        // leave out a name without a dot.
        QCOMPARE(FrmMain::fileFilter(),
                 QStringLiteral("全ての対応ファイル (*.xlsx *.xlsm *.xltx *.xlsb *.xls *.ods *.fods *.xml *.csv *.tsv *.txt);;"
                                "Excel ブック (*.xlsx *.xlsm *.xltx *.xlsb) (*.xlsx *.xlsm *.xltx *.xlsb);;"
                                "エクセル ファイル (*.xls) (*.xls);;"
                                "OpenDocument スプレッドシート (*.ods *.fods) (*.ods *.fods);;"
                                "XML スプレッドシート 2003 (*.xml) (*.xml);;"
                                "カンマ区切り ファイル (*.csv) (*.csv);;"
                                "テキスト ファイル (*.txt *.tsv) (*.txt *.tsv);;"
                                "全てのファイル(*.*) (*)"));
        // The bar form pairs a label with its patterns. The semicolon between patterns becomes a
        // space, and the bar at the end must not add an empty entry.
        QCOMPARE(soronea::ui::qtFilterFromBarList(QStringLiteral("Text|*.txt;*.log|")),
                 QStringLiteral("Text (*.txt *.log)"));
        QCOMPARE(soronea::ui::qtFilterFromBarList(QStringLiteral("All|*.*")), QStringLiteral("All (*)"));
    }

    // The toolkit's own dialog, driven for real: its folder, the entries as the user
    // reads them, and the files each entry shows ("*.*" showing a file without a dot,
    // an extension in capitals).
    void the_real_dialog() {
        const QStringList workbooks{"a.xlsx", "b.xlsm", "c.xltx", "d.xlsb", "e.xls",  "f.ods",
                                    "g.fods", "h.csv",  "i.tsv",  "j.txt",  "K.XLSX", "l.xml"};
        for (const QString& name : workbooks) writeCsv(dir, name.toStdString());
        std::ofstream(dir / "README") << "x";
        std::ofstream(dir / "notes.doc") << "x";
        // Sorted without regard to case, as the names read from the dialog are, so the two lists
        // can be compared directly. The workbooks list is written in that order already, with
        // K.XLSX between j.txt and l.xml.
        QStringList everything = QStringList(workbooks) << "README" << "notes.doc";
        everything.sort(Qt::CaseInsensitive);
        const QStringList shownEntries{"全ての対応ファイル",
                                       "Excel ブック (*.xlsx *.xlsm *.xltx *.xlsb)",
                                       "エクセル ファイル (*.xls)",
                                       "OpenDocument スプレッドシート (*.ods *.fods)",
                                       "XML スプレッドシート 2003 (*.xml)",
                                       "カンマ区切り ファイル (*.csv)",
                                       "テキスト ファイル (*.txt *.tsv)",
                                       "全てのファイル(*.*)"};
        // Goes entry by entry with shownEntries: the list at index 1 is what the second entry must
        // show, K.XLSX included in spite of its capitals.
        const QList<QStringList> filesOf{workbooks,
                                         {"a.xlsx", "b.xlsm", "c.xltx", "d.xlsb", "K.XLSX"},
                                         {"e.xls"},
                                         {"f.ods", "g.fods"},
                                         {"l.xml"},
                                         {"h.csv"},
                                         {"i.tsv", "j.txt"},
                                         everything};
        auto chooser = soronea::ui::makeDialogFileChooser();
        // The first pass goes through the filters and accepts a file; the second only cancels.
        for (const bool cancel : {false, true}) {
            QString folder;
            QStringList entries;
            QList<QStringList> seen;
            QStringList dates;
            QSize dialogSize;
            // chooseOpenFile() does not return while its dialog is open, so the dialog is worked
            // from this timer, which fires inside the dialog's own event loop. The results are
            // collected in the variables above and checked after the call.
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!d) return;
                // The waits below let events through, so a timer left running would start this
                // same work again inside itself.
                poll.stop();
                folder = d->directory().absolutePath();
                // These are the object names Qt gives the parts of its own dialog; a dialog of the
                // platform would not have them.
                auto* types = d->findChild<QComboBox*>("fileTypeCombo");
                auto* view = d->findChild<QAbstractItemView*>("listView");
                // Closing the dialog lets chooseOpenFile() return, so a missing part shows up as a
                // failed check and not as a test that hangs.
                if (!types || !view) return d->reject();
                for (int i = 0; i < types->count(); ++i) entries << types->itemText(i);
                // room for the columns, and the dates in the Japanese form
                if (auto* details = d->findChild<QTreeView*>("treeView"); details && !cancel) {
                    const QRegularExpression japanese(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}$"));
                    // Waits for the first row, at most 200 times 10 ms, so about two seconds.
                    for (int wait = 0; wait < 200 && details->model()->rowCount(details->rootIndex()) == 0; ++wait)
                        QTest::qWait(10);
                    // Column 3 of Qt's file model is the date of the last change.
                    const QModelIndex first = details->model()->index(0, 3, details->rootIndex());
                    // The list gets the date itself and then one entry per complaint, so exactly
                    // one entry at the end means that all was well, and otherwise the joined text
                    // says what was not.
                    dates << first.data().toString();
                    if (!japanese.match(dates.last()).hasMatch()) dates << "not Japanese";
                    // Each of the four columns must be at least as wide as its content asks. The
                    // cast is needed because QTreeView makes sizeHintForColumn() protected while
                    // its base class leaves it public.
                    for (int c = 0; c < 4; ++c)
                        if (details->header()->sectionSize(c) < static_cast<QAbstractItemView*>(details)->sizeHintForColumn(c))
                            dates << QStringLiteral("column %1 cut").arg(c);
                    dialogSize = d->size();
                }
                for (int i = 0; i < types->count() && !cancel; ++i) {
                    // Takes the full filter text with its patterns, not the shorter label that the
                    // combo box shows.
                    d->selectNameFilter(d->nameFilters()[i]);
                    // Read again until it equals the expected list or about two seconds are over.
                    // After a timeout the last names seen are kept, so the later comparison shows
                    // what was there instead.
                    QStringList names;
                    // The folder is read in the background.
                    for (int wait = 0; wait < 200 && names != filesOf.value(i); ++wait) {
                        QTest::qWait(10);
                        names.clear();
                        const QModelIndex root = view->rootIndex();
                        for (int r = 0; r < view->model()->rowCount(root); ++r)
                            names << view->model()->index(r, 0, root).data().toString();
                        names.sort(Qt::CaseInsensitive);
                    }
                    seen << names;
                }
                // Pictures are taken only when this variable names a folder. The first filter is
                // chosen again and the list opened, with a short wait so that it is drawn before
                // the screen is grabbed.
                if (const QString shots = qEnvironmentVariable("SORONEA_SCREENSHOT_DIR"); !shots.isEmpty() && !cancel) {
                    d->selectNameFilter(d->nameFilters()[0]);
                    types->showPopup();
                    QTest::qWait(300);
                    QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/file-dialog-filters.png");
                    types->hidePopup();
                }
                if (cancel) {
                    d->reject();
                } else {
                    auto* name = d->findChild<QLineEdit*>("fileNameEdit");
                    if (!name) return d->reject();
                    name->setText(QStringLiteral("h.csv"));
                    // QFileDialog makes accept() protected, so it is called through QDialog; being
                    // virtual, it still runs the file dialog's own version, which checks the name.
                    static_cast<QDialog*>(d)->accept();
                }
            });
            poll.start();
            // Returns only after the timer's work has accepted or rejected the dialog.
            const QString chosen = chooser->chooseOpenFile(window.get(), qs(dir) + "/", FrmMain::fileFilter());
            QCOMPARE(folder, qs(dir));
            QCOMPARE(entries, shownEntries);
            if (!cancel) {
                // Checked first, because the loop below uses the same index for both lists.
                QCOMPARE(seen.size(), filesOf.size());
                for (qsizetype i = 0; i < seen.size(); ++i) QCOMPARE(seen[i], filesOf[i]);
            }
            QCOMPARE(chosen, cancel ? QString() : qs(dir / "h.csv"));
            if (!cancel) {
                QVERIFY2(dates.size() == 1, qPrintable(dates.join(" | ")));
                const QSize room = window->screen()->availableGeometry().size();
                // At least 800 wide, or nearly the whole screen if that is smaller: a screen with
                // 1024 free asks for 800, one with 640 asks for 632.
                QVERIFY2(dialogSize.width() >= std::min(800, room.width() - 8), qPrintable(QString::number(dialogSize.width())));
            }
        }
    }
};

SORONEA_UI_TEST(FileSelectionTest);
#include "file_selection_test.moc"
