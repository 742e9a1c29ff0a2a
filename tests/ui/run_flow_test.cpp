// A whole comparison through the real main window: load both lists, select sheets by
// clicking, press the compare button, and see what the status line, the commands and
// the observer of the run's instance go through.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/comparison_settings.h"
#include "excel/application.h"
#include "tests/support/corpus.h"
#include "tests/ui/registry.h"
#include "ui/frm_main.h"
#include "ui/viewer/viewer_manager.h"
#include "ui/viewer/workbook_window.h"

using soronea::engine::ComparisonSettings;
using soronea::engine::Side;
using soronea::ui::FrmMain;
namespace fs = std::filesystem;

namespace {

constexpr const char* kScript = R"PY(
import sys
from openpyxl import Workbook
out = sys.argv[1]
def book(path, sheets):
    wb = Workbook()
    wb.remove(wb.active)
    for name, rows in sheets:
        ws = wb.create_sheet(name)
        for r in range(1, rows + 1):
            ws.cell(row=r, column=1, value=r)
        ws["B3"] = name
    wb.save(path)
book(out + "/a.xlsx", [("一", 30), ("二", 3)])
book(out + "/b.xlsx", [("甲", 30), ("乙", 3)])
)PY";

// What a viewer would be handed, and what the window showed at that moment.
class Observer : public soronea::excel::ApplicationObserver {
public:
    std::vector<std::shared_ptr<soronea::excel::Application>> shown;
    QStringList events;
    std::function<QString()> statusNow;

    void applicationShown(const std::shared_ptr<soronea::excel::Application>& app) override {
        shown.push_back(app);
        events << QStringLiteral("shown while: ") + statusNow();
    }
    void workbookActivated(soronea::excel::Workbook& wb) override {
        events << QStringLiteral("activated ") + QString::fromStdString(wb.Name());
    }
    void workbookClosing(soronea::excel::Workbook& wb) override {
        events << QStringLiteral("closing ") + QString::fromStdString(wb.Name());
    }
};

}  // namespace

class RunFlowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ComparisonSettings> settings;
    std::unique_ptr<FrmMain> window;
    Observer observer;
    fs::path dir;

    template <class T>
    T* child(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }
    QListWidget* list(Side s) const { return child<QListWidget>(s == Side::One ? "lst1" : "lst2"); }
    QString status() const { return child<QLabel>("lblmsg")->text(); }
    QStringList rows(Side s) const {
        QStringList out;
        for (int i = 0; i < list(s)->count(); ++i) out << list(s)->item(i)->text();
        return out;
    }
    // A workbook written by openpyxl whose sheets have these names, in this order; each
    // sheet's B3 holds its own name.
    static int writeBook(const fs::path& path, const char* names) {
        return soronea::test::runPython("import sys, openpyxl\n"
                                        "wb = openpyxl.Workbook()\n"
                                        "wb.remove(wb.active)\n"
                                        "for name in sys.argv[2].split(','):\n"
                                        "    wb.create_sheet(name)['B3'] = name\n"
                                        "wb.save(sys.argv[1])\n",
                                        {path.string(), names});
    }

    void loadList(Side side, const fs::path& file) {
        child<QLineEdit>(side == Side::One ? "txtfilename1" : "txtfilename2")->setText(QString::fromStdString(file.string()));
        window->LoadSheetList(side);
    }
    void clickRow(Side side, int row) {
        QListWidget* l = list(side);
        const QRect r = l->visualItemRect(l->item(row));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Watches the window at every moment the run lets events through.
    struct Watch {
        QTimer timer;
        QStringList statuses;
        QList<bool> commandsEnabled;
        QList<int> widths;
    };
    // The run works on a thread of its own and posts what it tells: each change is seen.
    void watch(Watch& w) {
        const auto commands = [this, &w] {
            w.commandsEnabled << (child<QPushButton>("cmdhikaku")->isEnabled() || list(Side::One)->isEnabled() ||
                                  child<QAction>("menuop")->isEnabled());
        };
        connect(window.get(), &FrmMain::statusChanged, &w.timer, [this, &w, commands](const QString& text) {
            if (!window->isRunning()) return;
            if (w.statuses.isEmpty() || w.statuses.back() != text) w.statuses << text;
            commands();
        });
        connect(window.get(), &FrmMain::progressChanged, &w.timer, [this, &w, commands](int twips) {
            if (!window->isRunning()) return;
            commands();
            // the bar of the comparison; while opening it follows the bytes read, and it is
            // emptied between the steps
            if (status() != QStringLiteral("ファイル読み込み中") && twips > 0) w.widths << twips;
        });
    }
    // Clicks the compare button and waits for the run, which works on a thread of its own.
    void runComparison() {
        QTest::mouseClick(child<QPushButton>("cmdhikaku"), Qt::LeftButton);
        QTRY_VERIFY(!window->isRunning());
    }

private slots:
    void initTestCase() {
        dir = soronea::test::scratchDir();
        QCOMPARE(soronea::test::runPython(kScript, {dir.string()}), 0);
    }
    void init() {
        settings = std::make_unique<ComparisonSettings>();
        window = std::make_unique<FrmMain>(*settings);
        observer = Observer{};
        observer.statusNow = [this] { return status(); };
        window->setInstanceObserver(&observer);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        window.reset();
        settings.reset();
    }

    void selectPressAndSeeThePaintedWorkbooks() {
        loadList(Side::One, dir / "a.xlsx");
        loadList(Side::Two, dir / "b.xlsx");
        QCOMPARE(list(Side::One)->count(), 2);
        QCOMPARE(list(Side::Two)->count(), 2);
        clickRow(Side::One, 0);
        clickRow(Side::Two, 0);
        Watch w;
        watch(w);
        runComparison();

        // During the run: the line cleared, the opening's text, the pair's, the commands
        // disabled, the bar moving.
        QCOMPARE(w.statuses, (QStringList{QString(), QStringLiteral("ファイル読み込み中"),
                                          QStringLiteral("[一]と[甲]を比較中")}));
        QVERIFY(!w.commandsEnabled.isEmpty());
        QVERIFY(!w.commandsEnabled.contains(true));
        QCOMPARE(w.widths.front(), 53);  // after row 1 of 31
        QCOMPARE(w.widths.back(), 1127);  // after row 21
        // After it: waiting again, commands back, bar empty.
        QCOMPARE(status(), QStringLiteral("待機中"));
        QVERIFY(child<QPushButton>("cmdhikaku")->isEnabled());
        QVERIFY(list(Side::One)->isEnabled());
        QCOMPARE(window->progressWidthTwips(), 0);

        QCOMPARE(observer.events, (QStringList{QStringLiteral("shown while: [一]と[甲]を比較中"),
                                               QStringLiteral("activated a.xlsx"), QStringLiteral("activated b.xlsx")}));
        QCOMPARE(observer.shown.size(), std::size_t(1));
        auto& app = *observer.shown[0];
        QVERIFY(app.Visible());
        QCOMPARE(app.Workbooks().Count(), 2);
        for (int book = 1; book <= 2; ++book) {
            auto& sheet = app.Workbooks().Item(book).Sheets().Item(1);
            QCOMPARE(sheet.data().marks().cellCount(), std::uint64_t(1));
            QCOMPARE(sheet.Cells(3, 2).Interior().Color(), 255);  // red, before any options
        }
    }

    void oneFileInBothBoxesLeavesOnlyTheFile() {
        const fs::path tmp = soronea::test::scratchDir();
        qputenv("TMPDIR", QByteArray::fromStdString(tmp.string()));
        loadList(Side::One, dir / "a.xlsx");
        loadList(Side::Two, dir / "a.xlsx");
        clickRow(Side::One, 0);
        clickRow(Side::Two, 1);
        runComparison();
        qunsetenv("TMPDIR");
        QCOMPARE(status(), QStringLiteral("待機中"));
        // the copy went with the run: the temporary folder is as it was
        QVERIFY(fs::is_empty(tmp));
        QCOMPARE(observer.events.size(), 4);
        QCOMPARE(observer.events.back(), QStringLiteral("closing Temp_a.xlsx"));
        auto& app = *observer.shown.at(0);
        QCOMPARE(app.Workbooks().Count(), 1);
        // Both compared sheets of the file carry the marks.
        auto& file = app.Workbooks().Item(1);
        QVERIFY(!file.Sheets().Item(1).data().marks().empty());
        QVERIFY(!file.Sheets().Item(2).data().marks().empty());
    }

    void noSelectionSaysSoAndOpensNothing() {
        loadList(Side::One, dir / "a.xlsx");
        loadList(Side::Two, dir / "b.xlsx");
        clickRow(Side::One, 1);
        runComparison();
        QCOMPARE(status(), QStringLiteral("比較するシートを選択してください。"));
        QVERIFY(observer.events.isEmpty());
        QVERIFY(child<QPushButton>("cmdhikaku")->isEnabled());
        // it holds while a side has none selected, and goes once both have
        clickRow(Side::One, 0);
        QCOMPARE(status(), QStringLiteral("比較するシートを選択してください。"));
        clickRow(Side::Two, 0);
        QCOMPARE(status(), QStringLiteral("待機中"));
    }

    void aFileGoneSinceItsListWasLoadedIsReported() {
        const fs::path copy = soronea::test::scratchDir() / "gone.xlsx";
        fs::copy_file(dir / "a.xlsx", copy);
        loadList(Side::One, copy);
        loadList(Side::Two, dir / "b.xlsx");
        clickRow(Side::One, 0);
        clickRow(Side::Two, 0);
        fs::remove(copy);
        runComparison();
        QCOMPARE(status(), QStringLiteral("ファイル1を開けません。ファイルが見つかりません。"));
        QVERIFY(observer.events.isEmpty());
        QVERIFY(child<QPushButton>("cmdhikaku")->isEnabled());
        QCOMPARE(list(Side::One)->count(), 2);
    }

    // Opening a file lets no event through: what the screen shows meanwhile is what
    // was painted when the run began.
    void theWindowIsRepaintedBeforeTheFirstFileIsOpened() {
        const fs::path copy = soronea::test::scratchDir() / "gone.xlsx";
        fs::copy_file(dir / "b.xlsx", copy);
        loadList(Side::One, dir / "a.xlsx");
        loadList(Side::Two, copy);
        clickRow(Side::One, 0);
        clickRow(Side::Two, 0);
        QTRY_VERIFY(!window->isRunning());
        fs::remove(copy);  // the run stops at its opening, before any pair
        struct Painted : QObject {
            FrmMain* window;
            QStringList statuses;
            bool disabledButton = false;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() != QEvent::Paint || !window->isRunning()) return false;
                if (auto* l = qobject_cast<QLabel*>(o)) statuses << l->text();
                if (auto* b = qobject_cast<QPushButton*>(o); b && !b->isEnabled()) disabledButton = true;
                return false;
            }
        } painted;
        painted.window = window.get();
        child<QLabel>("lblmsg")->installEventFilter(&painted);
        child<QPushButton>("cmdhikaku")->installEventFilter(&painted);
        window->setStatusText("marker");
        runComparison();
        QCOMPARE(status(), QStringLiteral("ファイル2を開けません。ファイルが見つかりません。"));
        // the window was drawn during the run, its commands disabled
        QVERIFY(painted.disabledButton);
        QVERIFY2(!painted.statuses.isEmpty(), "not painted during the run");
    }

    // The file is rewritten by another program between listing and run: its sheets
    // S1, S2, S3 become S3, S2, S1. The selected row still says S3; the run must not
    // compare the sheet now at that position (S1) under S3's name.
    void aListThatNoLongerDescribesItsFileIsReadAgain() {
        const fs::path book = soronea::test::scratchDir() / "reordered.xlsx";
        QCOMPARE(writeBook(book, "S1,S2,S3"), 0);
        loadList(Side::One, book);
        loadList(Side::Two, dir / "b.xlsx");
        clickRow(Side::One, 2);
        clickRow(Side::Two, 0);
        QCOMPARE(writeBook(book, "S3,S2,S1"), 0);
        Watch w;
        watch(w);
        runComparison();
        QCOMPARE(status(), QStringLiteral("ファイル1のシート構成が一覧と異なります。シート一覧を再読み込みしました。"));
        QVERIFY(!w.statuses.contains(QStringLiteral("[S3]と[甲]を比較中")));
        QVERIFY(observer.events.isEmpty());
        QCOMPARE(rows(Side::One), (QStringList{"S3", "S2", "S1"}));
        QVERIFY(list(Side::One)->selectedItems().isEmpty());
        QCOMPARE(rows(Side::Two), (QStringList{"甲", "乙"}));  // the other side as it was
        QCOMPARE(list(Side::Two)->selectedItems().size(), 1);
        QVERIFY(child<QPushButton>("cmdhikaku")->isEnabled());

        // Chosen again from the new list, S3 is compared: its cell B3 says S3.
        clickRow(Side::One, 0);
        runComparison();
        QCOMPARE(status(), QStringLiteral("待機中"));
        QCOMPARE(observer.events.size(), 3);
        auto& first = observer.shown.at(0)->Workbooks().Item(1).Sheets().Item(1);
        QCOMPARE(first.Name(), std::string("S3"));
        QVERIFY(first.data().painted(3, 2).has_value());

        // A selected sheet gone from the file is named, and the list read again too.
        list(Side::One)->clearSelection();
        clickRow(Side::One, 2);
        QCOMPARE(writeBook(book, "S3"), 0);
        runComparison();
        QCOMPARE(status(), QStringLiteral("ファイル1のシート「S1」が見つかりません。"));
        QCOMPARE(rows(Side::One), QStringList{"S3"});
        QCOMPARE(observer.events.size(), 3);
    }

    // A failed load of a new path keeps the old rows, which then name sheets of another
    // file: the run finds that out as well.
    void rowsKeptThroughAFailedLoadAreCheckedToo() {
        const fs::path scratch = soronea::test::scratchDir();
        const fs::path book = scratch / "first.xlsx", later = scratch / "later.xlsx";
        QCOMPARE(writeBook(book, "S1,S2,S3"), 0);
        loadList(Side::Two, book);
        loadList(Side::One, dir / "a.xlsx");
        clickRow(Side::One, 0);
        clickRow(Side::Two, 1);
        std::ofstream(later, std::ios::binary) << "PK\x03\x04 still being written";
        loadList(Side::Two, later);
        QCOMPARE(status(), QStringLiteral("ファイル2を開けません。ファイルが破損しています。"));
        QCOMPARE(rows(Side::Two), (QStringList{"S1", "S2", "S3"}));
        QCOMPARE(writeBook(later, "X,Y,Z"), 0);
        runComparison();
        QCOMPARE(status(), QStringLiteral("ファイル2のシート構成が一覧と異なります。シート一覧を再読み込みしました。"));
        QVERIFY(observer.events.isEmpty());
        QCOMPARE(rows(Side::Two), (QStringList{"X", "Y", "Z"}));
    }

    // As the program wires it: the viewer is told, and each painted workbook gets a window.
    void theViewerShowsThePaintedWorkbooks() {
        soronea::ui::ViewerManager viewers;
        window->setInstanceObserver(&viewers);
        loadList(Side::One, dir / "a.xlsx");
        loadList(Side::Two, dir / "b.xlsx");
        clickRow(Side::One, 1);
        clickRow(Side::Two, 1);
        runComparison();
        QCOMPARE(status(), QStringLiteral("待機中"));
        QTRY_COMPARE(viewers.windows().size(), std::size_t(2));
        const auto shown = viewers.windows();
        // Workbook 2 was activated last.
        QCOMPARE(QString::fromStdString(shown.back()->workbook()->Name()), QStringLiteral("b.xlsx"));
        for (auto* w : shown) {
            QTRY_VERIFY(w->isVisible());
            QCOMPARE(w->differences().count(), std::size_t(1));  // B3 of the second sheet
            QCOMPARE(w->differences().countInSheet(1), std::size_t(1));
        }
        window->setInstanceObserver(nullptr);
        for (auto* w : shown) w->close();
    }

    // The run works on a thread of its own: a box opened meanwhile holds nothing.
    void aDialogOpenedDuringARunDoesNotHoldIt() {
        loadList(Side::One, dir / "a.xlsx");
        loadList(Side::Two, dir / "b.xlsx");
        clickRow(Side::One, 0);
        clickRow(Side::Two, 0);
        QTest::mouseClick(child<QPushButton>("cmdhikaku"), Qt::LeftButton);
        QVERIFY(window->isRunning());
        child<QAction>("menuhelp")->trigger();
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QTRY_VERIFY(!window->isRunning());
        QVERIFY(box->isVisible());
        QCOMPARE(observer.events.size(), 3);
        box->close();
    }

    void closingTheWindowStopsTheRun() {
        loadList(Side::One, dir / "a.xlsx");
        loadList(Side::Two, dir / "b.xlsx");
        clickRow(Side::One, 0);
        clickRow(Side::One, 1);
        clickRow(Side::Two, 0);
        clickRow(Side::Two, 1);
        QTimer closer;
        closer.setSingleShot(true);
        closer.setInterval(0);
        connect(&closer, &QTimer::timeout, window.get(), [this] { window->close(); });
        closer.start();
        QTest::mouseClick(child<QPushButton>("cmdhikaku"), Qt::LeftButton);
        // the window goes at once; the run stops at its next progress point
        QVERIFY(window->isRunning());
        window->close();
        QVERIFY(!window->isVisible());
        QTRY_VERIFY(!window->isRunning());
        QVERIFY(observer.events.isEmpty());
    }
};

SORONEA_UI_TEST(RunFlowTest);
#include "run_flow_test.moc"
