/*
 * Opens the main window with lists of file names, as a command line would give them, and checks
 * what its fields, lists and status line then show. QtTest calls paths() once for each row that
 * paths_data() adds, and init() before each of those calls, so every row writes its three files
 * into the directory that init() has just set. The names are joined to that directory and handed
 * to openPaths(). The widgets are then found by object name, so renaming one in the window breaks
 * these checks.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/comparison_settings.h"
#include "engine/side.h"
#include "engine/status_texts.h"
#include "tests/support/corpus.h"
#include "tests/ui/registry.h"
#include "ui/frm_main.h"

using soronea::engine::ComparisonSettings;
using soronea::engine::Side;
using soronea::ui::FrmMain;
namespace fs = std::filesystem;

namespace {

QString qs(const fs::path& p) { return QString::fromStdString(p.string()); }

// Keeps the order of the widget, so a comparison checks the order of the rows as well as their
// texts.
QStringList rowsOf(const QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

}  // namespace

// The workbooks given as `soronea FILE1 FILE2` reach the window through FrmMain::openPaths.
class CommandLinePathsTest : public QObject {
    Q_OBJECT

    fs::path dir;

private slots:
    void init() { dir = soronea::test::scratchDir(); }

    // Each row: the file names given, and the status line and lists that follow: the first
    // side that cannot be loaded says so, whatever the other side does. Files
    // named "good*.csv" exist with one sheet named after them; "broken.xlsx" is no zip.
    void paths_data() {
        // The names and types here must match the QFETCH lines of paths(), and each row streams
        // its four values in this order.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("list1");
        QTest::addColumn<QStringList>("list2");
        const QString idle = QString::fromStdString(soronea::engine::kIdleText);
        QTest::newRow("none") << QStringList{} << idle << QStringList{} << QStringList{};
        QTest::newRow("one") << QStringList{"good1.csv"} << idle << QStringList{"good1"} << QStringList{};
        QTest::newRow("two") << QStringList{"good1.csv", "good2.csv"} << idle << QStringList{"good1"}
                             << QStringList{"good2"};
        QTest::newRow("the same file twice")
            << QStringList{"good1.csv", "good1.csv"} << idle << QStringList{"good1"} << QStringList{"good1"};
        QTest::newRow("first missing")
            << QStringList{"gone.xlsx", "good2.csv"}
            << QString::fromStdString(soronea::engine::missingFileText(Side::One)) << QStringList{}
            << QStringList{"good2"};
        QTest::newRow("second missing")
            << QStringList{"good1.csv", "gone.xlsx"}
            << QString::fromStdString(soronea::engine::missingFileText(Side::Two)) << QStringList{"good1"}
            << QStringList{};
        QTest::newRow("both missing")
            << QStringList{"gone.xlsx", "gone2.xlsx"}
            << QString::fromStdString(soronea::engine::missingFileText(Side::One)) << QStringList{}
            << QStringList{};
        // This file exists, so the expected text is that of a failed opening, not of a missing
        // file.
        QTest::newRow("second broken")
            << QStringList{"good1.csv", "broken.xlsx"}
            << QString::fromStdString(
                   soronea::engine::openFailedText(Side::Two, soronea::excel::OpenFailure::Corrupt))
            << QStringList{"good1"} << QStringList{};
        // a file manager passes every file selected: the first two are taken
        QTest::newRow("three") << QStringList{"good1.csv", "good2.csv", "third.xlsx"}
                               << "ファイルは2つまでです。「third.xlsx」は開いていません。" << QStringList{"good1"}
                               << QStringList{"good2"};
        // Both messages are expected: the loading error first, then the names past the second. A
        // name is listed whether or not its file exists: d.ods is not written.
        QTest::newRow("four, the first missing")
            << QStringList{"gone.xlsx", "good2.csv", "good1.csv", "d.ods"}
            << QString::fromStdString(soronea::engine::missingFileText(Side::One)) +
                   "　ファイルは2つまでです。「good1.csv」、「d.ods」は開いていません。"
            << QStringList{} << QStringList{"good2"};
    }
    void paths() {
        QFETCH(QStringList, names);
        QFETCH(QString, status);
        QFETCH(QStringList, list1);
        QFETCH(QStringList, list2);
        // Each stream is a temporary that closes at the end of its statement, so the contents are
        // written out before the window reads them.
        std::ofstream(dir / "good1.csv") << "a,b\n1,2\n";
        std::ofstream(dir / "good2.csv") << "c\n3\n";
        std::ofstream(dir / "broken.xlsx") << "PK\x03\x04 not a zip";
        QStringList paths;
        for (const QString& n : names) paths << qs(dir / n.toStdString());

        ComparisonSettings settings;
        FrmMain window(settings);
        window.openPaths(paths);

        // value() gives an empty string past the end of the list, so the rows with no name or one
        // name expect empty fields here.
        QCOMPARE(window.findChild<QLineEdit*>("txtfilename1")->text(), paths.value(0));
        QCOMPARE(window.findChild<QLineEdit*>("txtfilename2")->text(), paths.value(1));
        QCOMPARE(window.findChild<QLabel*>("lblmsg")->text(), status);
        QCOMPARE(rowsOf(window.findChild<QListWidget*>("lst1")), list1);
        QCOMPARE(rowsOf(window.findChild<QListWidget*>("lst2")), list2);
        // The browse dialog opens where the given workbooks are.
        const bool anyFound =
            std::any_of(names.begin(), names.begin() + std::min<qsizetype>(2, names.size()),
                        [](const QString& n) { return !n.startsWith("gone"); });
        // Only the first two names count, and std::min keeps the range inside a shorter list. With
        // both missing the directory stays empty.
        QCOMPARE(window.lastDir(), anyFound ? qs(dir) + QLatin1Char('/') : QString());
        QVERIFY(settings.gCompareText && !settings.gCompareSize && !settings.gCompareBold && !settings.gCompareFont);
        QCOMPARE(settings.gHighlightColor, soronea::engine::kColorRed);
    }
};

SORONEA_UI_TEST(CommandLinePathsTest);
#include "command_line_paths_test.moc"
