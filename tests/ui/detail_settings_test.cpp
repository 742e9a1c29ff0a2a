// The detail dialog's part for what is not counted, and its saved settings: choices reach
// the settings only through 実行, a saved file holds the options dialog's own choices too, a
// file read sets both dialogs, and a wrong file or value is refused in the dialog's own
// words, changing nothing.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

#include "engine/comparison_settings.h"
#include "engine/settings_file.h"
#include "tests/ui/registry.h"
#include "ui/detail_options.h"
#include "ui/frmop.h"

using soronea::engine::ComparisonSettings;
using soronea::engine::SpaceRule;
using soronea::ui::DetailOptionsDialog;
using soronea::ui::frmop;

namespace {

// Shows a frmop on the caller's settings and clicks its buttons for the tests. The settings must
// be declared before this object, because the dialog writes to them when its own cmdok is pressed.
// The QPointer turns null once the dialog is deleted, which is how the tests see that it has
// closed.
struct Options {
    QPointer<frmop> dialog;
    explicit Options(ComparisonSettings& s) : dialog(new frmop(s)) { dialog->show(); }
    // A dialog that has already deleted itself leaves data() null, and deleting null does nothing,
    // so a test may end with the dialog open or gone.
    ~Options() { delete dialog.data(); }
    template <class T>
    T* find(const char* name) const {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    // Clicks cmddetail and waits for the child dialog to appear; the lambda assigns the pointer
    // and tests it in one go. Gives null if the wait runs out, so callers check the result. The
    // file question is replaced by a fixed answer, so cmdsave and cmdload need no file dialog;
    // tests that use neither pass an empty path.
    DetailOptionsDialog* openDetails(const QString& file) {
        QTest::mouseClick(find<QPushButton>("cmddetail"), Qt::LeftButton);
        DetailOptionsDialog* details = nullptr;
        if (!QTest::qWaitFor([&] { return (details = dialog->findChild<DetailOptionsDialog*>()); })) return nullptr;
        details->setAskFile([file](QWidget*, DetailOptionsDialog::FileUse) { return file; });
        return details;
    }
};

template <class T>
T* in(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

void press(QWidget* w, const char* name) { QTest::mouseClick(in<QPushButton>(w, name), Qt::LeftButton); }

// Waits for the dialog to be deleted, not just hidden; only the QPointer can tell, since the raw
// pointer would dangle. A timeout marks the test failed but returns from this helper alone, so the
// caller's next lines still run.
void closeWith(QWidget* details, const char* button) {
    QPointer<QWidget> alive(details);
    press(details, button);
    QTRY_VERIFY(alive.isNull());
}

}  // namespace

class DetailSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void noiseChoicesReachTheSettingsThroughRun();
    void aWrongValueKeepsTheDialogOpenSayingWhy();
    void savedSettingsHoldBothDialogsChoices();
    void readSettingsSetBothDialogsAndAWrongFileChangesNothing();
};

void DetailSettingsTest::noiseChoicesReachTheSettingsThroughRun() {
    ComparisonSettings s;
    Options o(s);
    auto* details = o.openDetails({});
    QVERIFY(details);
    // Off at start, as the settings are.
    for (const char* box : {"chkignorecase", "chkignorespace", "chkignorewidth", "chkignorekana", "chkignorehidden"})
        QVERIFY(!in<QCheckBox>(details, box)->isChecked());
    QVERIFY(in<QLineEdit>(details, "txttolerance")->text().isEmpty());
    QCOMPARE(in<QCheckBox>(details, "chkignorewidth")->text(), QStringLiteral("全角と半角を区別しない"));
    in<QLineEdit>(details, "txttolerance")->setText(QStringLiteral("0.005"));
    in<QLineEdit>(details, "txtrelative")->setText(QStringLiteral("1e-9"));
    in<QCheckBox>(details, "chkignorecase")->setChecked(true);
    in<QCheckBox>(details, "chkignorespace")->setChecked(true);
    // Index 1 must stand for SpaceRule::All, as the expected value below shows.
    in<QComboBox>(details, "cmbspace")->setCurrentIndex(1);
    in<QCheckBox>(details, "chkignorekana")->setChecked(true);
    in<QLineEdit>(details, "txtignore")->setText(QStringLiteral("Sheet1!A1:C10,売上!D:D,メモ"));
    closeWith(details, "cmdok");
    QCOMPARE(s.noise, soronea::engine::NoiseOptions{});  // nothing stored before 実行
    QTest::mouseClick(o.find<QPushButton>("cmdok"), Qt::LeftButton);
    QTRY_VERIFY(o.dialog.isNull());
    // Filled by position, so a new or moved field shifts these values. The two tolerances come
    // first; the false after SpaceRule::All is the width box and the last one the hidden box, both
    // left unchecked above.
    const soronea::engine::NoiseOptions expected{0.005, 1e-9, true, SpaceRule::All, false, true,
                                                 "Sheet1!A1:C10,売上!D:D,メモ", false};
    QCOMPARE(s.noise, expected);
}

void DetailSettingsTest::aWrongValueKeepsTheDialogOpenSayingWhy() {
    ComparisonSettings s;
    Options o(s);
    auto* details = o.openDetails({});
    QVERIFY(details);
    struct Case {
        const char* box;
        QString text;
        QString said;
    };
    // One value just outside what each box takes: -1 is below 0, 2 is above 1, and A0 names a row
    // 0.
    const Case cases[] = {
        {"txttolerance", QStringLiteral("-1"), QStringLiteral("数値の許容差（絶対）には 0 以上の数を入力してください。")},
        {"txtrelative", QStringLiteral("2"), QStringLiteral("数値の許容差（相対）には 0 から 1 の数を入力してください。")},
        {"txtignore", QStringLiteral("S!A0"), QStringLiteral("比較しない範囲「S!A0」のセル範囲が正しくありません。")},
    };
    for (const Case& c : cases) {
        in<QLineEdit>(details, c.box)->setText(c.text);
        press(details, "cmdok");
        QVERIFY(details->isVisible());
        QCOMPARE(in<QLabel>(details, "lblsettings")->text(), c.said);
        // Emptied so that the next case meets only its own wrong value, and so that the cmdok
        // after the loop finds nothing to refuse and can close the dialog.
        in<QLineEdit>(details, c.box)->clear();
    }
    closeWith(details, "cmdok");
    QCOMPARE(s.noise, soronea::engine::NoiseOptions{});
}

void DetailSettingsTest::savedSettingsHoldBothDialogsChoices() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("設定.json"));
    ComparisonSettings s;
    Options o(s);
    // Set on the widget only, so the saved file can hold it only if saving reads the open options
    // dialog and not the stored settings.
    o.find<QCheckBox>("chkbold")->setChecked(true);  // the options dialog's own, not yet stored
    auto* details = o.openDetails(path);
    QVERIFY(details);
    in<QCheckBox>(details, "chkstored")->setChecked(true);
    in<QCheckBox>(details, "chkignorewidth")->setChecked(true);
    press(details, "cmdsave");
    QCOMPARE(in<QLabel>(details, "lblsettings")->text(), QStringLiteral("設定を保存しました。"));
    std::string error;
    const auto saved = soronea::engine::loadSettingsFile(path.toStdString(), error);
    // Shows the loader's own reason if the file cannot be read back.
    QVERIFY2(saved.has_value(), error.c_str());
    ComparisonSettings expected;
    expected.gCompareBold = true;
    expected.compareStored = true;
    expected.noise.ignoreWidth = true;
    // Compares whole settings, so a save that changed a value not chosen here fails too.
    QCOMPARE(*saved, expected);
    QVERIFY(!s.gCompareBold && !s.compareStored);  // saving stores nothing
    closeWith(details, "cmdcancel");
}

void DetailSettingsTest::readSettingsSetBothDialogsAndAWrongFileChangesNothing() {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.json")), bad = dir.filePath(QStringLiteral("bad.json"));
    ComparisonSettings wanted;
    wanted.gCompareText = false;
    wanted.gCompareFont = true;
    wanted.gHighlightColor = soronea::engine::kColorGreen;
    wanted.alignRowsAndColumns = true;
    wanted.compareFormula = true;
    // The tolerance of 0.5, the checked width box and the text メモ are looked for in the detail
    // dialog further down; the rest is covered by the last comparison.
    wanted.noise = {0.5, 0, false, SpaceRule::Ends, true, false, "メモ", true};
    // An empty string from saveSettingsFile means success; anything else would be shown as the
    // difference.
    QCOMPARE(soronea::engine::saveSettingsFile(good.toStdString(), wanted), std::string());
    std::ofstream(bad.toStdString()) << "{\n  \"soronea_settings\": 1,\n  \"ignore_width\": true,\n  \"colour\": 1\n}\n";

    ComparisonSettings s;
    Options o(s);
    auto* details = o.openDetails(bad);
    QVERIFY(details);
    press(details, "cmdload");
    QCOMPARE(in<QLabel>(details, "lblsettings")->text(),
             QStringLiteral("設定ファイル「%1」の4行目：「colour」という設定はありません。").arg(bad));
    QVERIFY(!in<QCheckBox>(details, "chkignorewidth")->isChecked());  // nothing of it was taken

    // The same dialog is used again with a new answer, which also shows that a refused file does
    // not stop a later one from loading.
    details->setAskFile([good](QWidget*, DetailOptionsDialog::FileUse) { return good; });
    press(details, "cmdload");
    QCOMPARE(in<QLabel>(details, "lblsettings")->text(), QStringLiteral("設定を読み込みました。"));
    QVERIFY(in<QCheckBox>(details, "chkformula")->isChecked());
    QVERIFY(in<QCheckBox>(details, "chkignorewidth")->isChecked());
    QCOMPARE(in<QLineEdit>(details, "txttolerance")->text(), QStringLiteral("0.5"));
    QCOMPARE(in<QLineEdit>(details, "txtignore")->text(), QStringLiteral("メモ"));
    closeWith(details, "cmdok");
    // The options dialog shows what the file gave for its own boxes.
    QVERIFY(!o.find<QCheckBox>("chktext")->isChecked());
    QVERIFY(o.find<QCheckBox>("chkfont")->isChecked());
    QVERIFY(o.find<QCheckBox>("chkalign")->isChecked());
    // The colour is held by the dialog until 実行, so it is asked of the dialog and not of s.
    QCOMPARE(o.dialog->pendingColor(), soronea::engine::kColorGreen);
    QCOMPARE(s, ComparisonSettings{});  // nothing stored before 実行
    QTest::mouseClick(o.find<QPushButton>("cmdok"), Qt::LeftButton);
    QTRY_VERIFY(o.dialog.isNull());
    QCOMPARE(s, wanted);
}

SORONEA_UI_TEST(DetailSettingsTest);
#include "detail_settings_test.moc"
