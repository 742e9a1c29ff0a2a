// How the main window pairs the selected sheets: in selection order, or by name through the
// setting or the button "名前で組にする"; a selected sheet left without a partner is said on
// the status line and in the comparison window, never dropped in silence.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "engine/comparison_settings.h"
#include "tests/support/corpus.h"
#include "tests/ui/registry.h"
#include "ui/compare/comparison_results.h"
#include "ui/frm_main.h"

using soronea::engine::ComparisonSettings;
using soronea::engine::Side;
using soronea::ui::FrmMain;
namespace fs = std::filesystem;

namespace {

// Book 1 lists 売上, 在庫, 経費; book 2 lists 経費, 売上, 人員: each sheet's A1 holds its
// name and the book's number, so that every pair differs and says which sheets met.
constexpr const char* kScript = R"PY(
import sys
from openpyxl import Workbook
out = sys.argv[1]
def book(path, n, names):
    wb = Workbook()
    wb.remove(wb.active)
    for name in names:
        wb.create_sheet(name)["A1"] = "%s%d" % (name, n)
    wb.save(path)
book(out + "/one.xlsx", 1, ["売上", "在庫", "経費"])
book(out + "/two.xlsx", 2, ["経費", "売上", "人員"])
)PY";

struct PairShown {
    std::string name1, name2;
    int number1, number2;
    bool operator==(const PairShown&) const = default;
};

}  // namespace

class SheetPairingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ComparisonSettings> settings;
    std::unique_ptr<FrmMain> window;
    fs::path dir;
    std::vector<soronea::ui::ComparisonResults> shown;

    template <class T>
    T* child(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }
    QListWidget* list(Side s) const { return child<QListWidget>(s == Side::One ? "lst1" : "lst2"); }
    QString status() const { return child<QLabel>("lblmsg")->text(); }
    void clickRow(Side side, int row) {
        QListWidget* l = list(side);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
    }
    QList<int> selectedRows(Side side) const {
        QList<int> rows;
        for (int r = 0; r < list(side)->count(); ++r)
            if (list(side)->item(r)->isSelected()) rows << r;
        return rows;
    }
    std::vector<PairShown> pairsShown() const {
        std::vector<PairShown> out;
        for (const auto& p : shown.back().pairs) out.push_back({p.sheet1.name, p.sheet2.name, p.sheet1.number, p.sheet2.number});
        return out;
    }
    void runComparison() {
        const std::size_t before = shown.size();
        QTest::mouseClick(child<QPushButton>("cmdhikaku"), Qt::LeftButton);
        QTRY_VERIFY(!window->isRunning());
        QTRY_COMPARE(shown.size(), before + 1);
    }

private slots:
    void initTestCase() {
        dir = soronea::test::scratchDir();
        QCOMPARE(soronea::test::runPython(kScript, {dir.string()}), 0);
    }
    void init() {
        settings = std::make_unique<ComparisonSettings>();
        window = std::make_unique<FrmMain>(*settings);
        shown.clear();
        window->setResultsShower([this](soronea::ui::ComparisonResults r) { shown.push_back(std::move(r)); });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        for (const Side side : {Side::One, Side::Two}) {
            child<QLineEdit>(side == Side::One ? "txtfilename1" : "txtfilename2")
                ->setText(QString::fromStdString((dir / (side == Side::One ? "one.xlsx" : "two.xlsx")).string()));
            QVERIFY(window->LoadSheetList(side));
        }
    }
    void cleanup() {
        window.reset();
        settings.reset();
    }

    void theButtonSitsBelowTheFirstListClearOfTheOtherControls() {
        auto* button = child<QPushButton>("cmdpairbyname");
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("名前で組にする"));
        QVERIFY(button->isVisible());
        const QRect r = button->geometry();
        QVERIFY(r.top() > list(Side::One)->geometry().bottom());
        QCOMPARE(r.right(), list(Side::One)->geometry().right());
        for (const char* other : {"cmdchooseall", "cmdhikaku", "lblmsg", "lst1", "lst2"})
            QVERIFY2(!r.intersects(child<QWidget>(other)->geometry()), other);
    }

    void selectionOrderSaysWhichSelectedSheetWasLeftWithoutAPartner() {
        // 売上 and 在庫 on the left, 経費 on the right: 売上 meets 経費, 在庫 meets nothing.
        clickRow(Side::One, 0);
        clickRow(Side::One, 1);
        clickRow(Side::Two, 0);
        runComparison();
        QCOMPARE(pairsShown(), (std::vector<PairShown>{{"売上", "経費", 1, 1}}));
        QCOMPARE(shown.back().notes, (std::vector<std::string>{"ファイル1のシート「在庫」は組になっていません。"}));
        QTRY_COMPARE(status(), QStringLiteral("ファイル1のシート「在庫」は組になっていません。"));
    }

    void theSettingPairsEachSelectedSheetWithItsNamesakeWhereverItIsListed() {
        settings->pairSheetsByName = true;
        // 経費 and 売上 stand in the other order in book 2, and are not selected there; 人員,
        // selected on the right, has no partner.
        clickRow(Side::One, 0);
        clickRow(Side::One, 2);
        clickRow(Side::Two, 2);
        runComparison();
        QCOMPARE(pairsShown(), (std::vector<PairShown>{{"売上", "売上", 1, 2}, {"経費", "経費", 3, 1}}));
        QTRY_COMPARE(status(), QStringLiteral("ファイル2のシート「人員」は組になっていません。"));
        // The painted sheets are the namesakes: each pair's A1 differs only by its book's number.
        const auto& r = shown.back();
        QCOMPARE(r.sheet2(0).name, std::string("売上"));
        QCOMPARE(r.sheet2(1).name, std::string("経費"));
    }

    void theButtonSelectsTheNamesakesAndSaysWhatItCouldNotPair() {
        QVERIFY(!settings->pairSheetsByName);
        clickRow(Side::One, 0);
        clickRow(Side::One, 1);
        clickRow(Side::Two, 2);  // left over from an earlier choice: unselected by the button
        QTest::mouseClick(child<QPushButton>("cmdpairbyname"), Qt::LeftButton);
        QVERIFY(settings->pairSheetsByName);
        QCOMPARE(selectedRows(Side::Two), (QList<int>{1}));
        QCOMPARE(status(), QStringLiteral("ファイル1のシート「在庫」は組になっていません。"));
        runComparison();
        QCOMPARE(pairsShown(), (std::vector<PairShown>{{"売上", "売上", 1, 2}}));
        QCOMPARE(shown.back().notes, (std::vector<std::string>{"ファイル1のシート「在庫」は組になっていません。"}));
        QTRY_COMPARE(status(), QStringLiteral("ファイル1のシート「在庫」は組になっていません。"));

        // Every selected sheet with a namesake: the button says how many pairs it made.
        clickRow(Side::One, 1);
        clickRow(Side::One, 2);
        QTest::mouseClick(child<QPushButton>("cmdpairbyname"), Qt::LeftButton);
        QCOMPARE(selectedRows(Side::Two), (QList<int>{0, 1}));
        QCOMPARE(status(), QStringLiteral("シートを名前で組にしました（2組）。"));
    }

    void noNamesakeAtAllSaysTheSheetsRatherThanAskingForASelection() {
        settings->pairSheetsByName = true;
        clickRow(Side::One, 1);
        QTest::mouseClick(child<QPushButton>("cmdhikaku"), Qt::LeftButton);
        QTRY_VERIFY(!window->isRunning());
        QTRY_COMPARE(status(), QStringLiteral("ファイル1のシート「在庫」は組になっていません。"));
        QVERIFY(shown.empty());
    }
};

SORONEA_UI_TEST(SheetPairingTest);
#include "sheet_pairing_test.moc"
