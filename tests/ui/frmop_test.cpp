/*
 * Drives the options dialog frmop and its detail dialog with synthetic mouse, keyboard and
 * input-method events, then compares what they show and what they leave in ComparisonSettings. A
 * test fills a settings object, hands it to OpenDialog, works the controls, leaves the dialog and
 * reads the same object back, so the settings are declared first and outlive the dialog. Choices
 * are expected to stay pending until 実行. Those made in the detail dialog pass through its own OK
 * first and reach the settings when the options dialog is confirmed too. Steps that rely on focus
 * or access keys need the window activated beforehand.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include "engine/comparison_settings.h"
#include "tests/ui/registry.h"
#include "ui/detail_options.h"
#include "ui/frmop.h"

using soronea::engine::ComparisonSettings;
using soronea::engine::kColorBlue;
using soronea::engine::kColorGreen;
using soronea::engine::kColorRed;
using soronea::ui::frmop;

namespace {

// What the main window does around the dialog: disabled while it is open, enabled
// again by its closed() signal.
struct OpenDialog {
    QWidget owner;
    // The dialog deletes itself when closed, so this turns null on its own. Tests wait for that
    // null to know that the deletion is done, and must not reach a control through it afterwards.
    QPointer<frmop> dialog;
    // Kept apart from the dialog so the count can still be read once the dialog is gone. It is a
    // pointer because the spy can only be built after the dialog exists.
    std::unique_ptr<QSignalSpy> closedSpy;

    explicit OpenDialog(ComparisonSettings& settings) {
        owner.setEnabled(false);
        dialog = new frmop(settings);
        closedSpy = std::make_unique<QSignalSpy>(dialog.data(), &frmop::closed);
        // The lambda holds this, so an OpenDialog has to stay where it was built. With the owner
        // as context object, the connection also ends when the owner is destroyed.
        QObject::connect(dialog.data(), &frmop::closed, &owner, [this] { owner.setEnabled(true); });
        dialog->show();
    }
    // Covers tests that never close the dialog; after a normal close the pointer is null and the
    // delete does nothing. The members are destroyed after this body, so owner still exists if
    // closed() is emitted during the delete.
    ~OpenDialog() { delete dialog.data(); }

    template <class T>
    T* control(const char* name) const {
        // Finds a child by object name and type together; the result is null when either does not
        // match. The dialog itself must still be alive.
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    QComboBox* colorBox() const { return control<QComboBox>("cmbcolor"); }
    QCheckBox* check(const QString& name) const { return dialog->findChild<QCheckBox*>(name); }
};

// Focus changes and access keys work only in an active window. Gives false if the window system
// does not activate it in time, so callers wrap the call in QVERIFY.
bool activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Picks an entry the way a mouse user does: opens the list, waits until it is on screen, then
// clicks the middle of the row. A failed check in this helper marks the test as failed but returns
// only from the helper; the calling test runs on.
void chooseFromPopup(QComboBox* box, const QString& text) {
    box->showPopup();
    QAbstractItemView* view = box->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    // A text that is not in the list gives row -1, hence an invalid index and an empty rectangle,
    // which the next check catches before any click is sent.
    const QRect item = view->visualRect(view->model()->index(box->findText(text), 0));
    QVERIFY(item.isValid());
    // The pointer is moved onto the row before the click, as a user's would be, so the list's
    // hover handling runs too.
    QTest::mouseMove(view->viewport(), item.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    // The list may close a little after the click, so its disappearance is waited for rather than
    // tested once; the next step would otherwise meet an open popup.
    QTRY_VERIFY(!view->isVisible());
}

// Steps through the entries one key at a time until the wanted index is reached: from 赤 at 0 to 緑
// at 2 takes two Down keys. The loops end only if each key really moves the index.
void chooseWithArrows(QComboBox* box, const QString& text) {
    const int target = box->findText(text);
    // Needed before the loops: with a target of -1 the second one would go on pressing Up at the
    // first entry and never end.
    QVERIFY(target >= 0);
    while (box->currentIndex() < target) QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target) QTest::keyClick(box, Qt::Key_Up);
}

// Replaces the box's text as a user typing would; Japanese text comes in committed
// by an input method, as keyClicks cannot send it.
void typeInto(QComboBox* box, const QString& text) {
    // Selects the whole text first, so that the committed text replaces it instead of being
    // inserted beside it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
    QCOMPARE(box->currentText(), text);
}

// The five values set on the options dialog itself; the alignment and detail settings are not part
// of it. Rows are written with braces, so the order is colour, text, size, bold, font, and
// reordering the fields would silently change what the rows mean.
struct Expected {
    std::int32_t color;
    bool text, size, bold, font;
};

// Stops at the first value that differs, so one run reports one mismatch. As in the other helpers,
// that return does not end the calling test.
void compareSettings(const ComparisonSettings& s, const Expected& e) {
    QCOMPARE(s.gHighlightColor, e.color);
    QCOMPARE(s.gCompareText, e.text);
    QCOMPARE(s.gCompareSize, e.size);
    QCOMPARE(s.gCompareBold, e.bold);
    QCOMPARE(s.gCompareFont, e.font);
}

}  // namespace

// Lets Expected travel through QVariant, which addColumn and QFETCH use for their values. The
// macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Expected)

class FrmopTest : public QObject {
    Q_OBJECT

private slots:
    void controlsFollowTheTable();
    void buttonsUseThePropFont();
    void loadShowsSettings_data();
    void loadShowsSettings();
    void visit_data();
    void visit();
    void escapeCancelsAndEnterRuns();
    void accessKeysPressTheButtons_data();
    void accessKeysPressTheButtons();
    void tabOrderAndInitialFocus();
    void deletedWithoutCloseStillReports();
    void alignmentBoxBelowTheCriteriaShowsAndStoresItsSetting();
    void detailButtonSitsLeftOfTheButtonsAndOpensTheDetailDialog();
    void allFormatsSwitchesEveryFormatCriterion();
    void detailChoicesReachTheSettingsOnlyThroughRun_data();
    void detailChoicesReachTheSettingsOnlyThroughRun();
    void keyColumnsAndPairingByNameAreSetInTheDetailDialog();
};

void FrmopTest::controlsFollowTheTable() {
    ComparisonSettings settings;
    OpenDialog open(settings);
    frmop* dialog = open.dialog;
    // Geometry and visibility are read only after the window is on screen, when the layout and the
    // platform have settled them.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    QCOMPARE(dialog->windowTitle(), QStringLiteral("オプション"));
    QVERIFY(dialog->isWindow());
    QVERIFY(dialog->parentWidget() == nullptr);
    QVERIFY(!dialog->isModal());
    // OpenDialog depends on this attribute: the tests that wait for its pointer to become null
    // would time out without it.
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));

    const int dpiX = dialog->logicalDpiX();
    const int dpiY = dialog->logicalDpiY();
    // The table is in twips, 1440 to the inch, scaled by the screen's own DPI. At 96 DPI 360 twips
    // become 24 pixels and 4530 become 302.
    const auto px = [dpiX](int twips) { return qRound(twips * dpiX / 1440.0); };
    const auto py = [dpiY](int twips) { return qRound(twips * dpiY / 1440.0); };
    // Literal pixel sizes can be stated only for 96 DPI; at other resolutions the scaled
    // comparison stands alone.
    const bool at96 = dpiX == 96 && dpiY == 96;
    QCOMPARE(dialog->size(), QSize(px(4530), py(4935)));
    if (at96) QCOMPARE(dialog->size(), QSize(302, 329));

    // One control as it should appear: position and size in twips relative to the dialog. For the
    // colour box the caption is its current text, which is 赤 with untouched settings.
    struct Row {
        const char* name;
        const char* kind;
        int left, top, width, height;
        const char* caption;
    };
    const Row rows[] = {
        {"Label7", "QLabel", 360, 480, 975, 255, "比較色："},
        {"cmbcolor", "QComboBox", 1080, 480, 1215, 300, "赤"},
        {"Label1", "QLabel", 360, 1200, 1215, 255, "比較対象"},
        {"chktext", "QCheckBox", 1080, 1560, 2055, 255, "テキスト"},
        {"chksize", "QCheckBox", 1080, 1920, 2175, 375, "サイズ"},
        {"chkbold", "QCheckBox", 1080, 2400, 2175, 375, "太さ"},
        {"chkfont", "QCheckBox", 1080, 2880, 2295, 255, "フォント"},
        {"cmdok", "QPushButton", 2280, 4320, 855, 375, "実行(&Y)"},
        {"cmdcancel", "QPushButton", 3120, 4320, 1335, 375, "キャンセル(&N)"},
    };
    for (const Row& row : rows) {
        // Looked up as a plain QWidget, with the class tested afterwards by name, so that a
        // missing control and one of the wrong kind give different failures.
        QWidget* w = dialog->findChild<QWidget*>(QString::fromLatin1(row.name));
        QVERIFY2(w, row.name);
        QVERIFY2(w->inherits(row.kind), row.name);
        QVERIFY2(w->parentWidget() == dialog, row.name);
        QVERIFY2(w->isVisible(), row.name);
        // Position and size are rounded separately, not as edges. A control's right edge can
        // therefore differ by a pixel from the rounded sum of left and width.
        QCOMPARE(w->geometry(), QRect(px(row.left), py(row.top), px(row.width), py(row.height)));
        QString caption;
        if (auto* label = qobject_cast<QLabel*>(w)) caption = label->text();
        // QAbstractButton covers both the check boxes and the push buttons. A control matches just
        // one of the three casts, so the order does not matter.
        if (auto* button = qobject_cast<QAbstractButton*>(w)) caption = button->text();
        if (auto* box = qobject_cast<QComboBox*>(w)) caption = box->currentText();
        QCOMPARE(caption, QString::fromUtf8(row.caption));
        const QFont font = w->font();
        QCOMPARE(font.pointSize(), 9);
        QCOMPARE(font.weight(), QFont::Normal);
        QVERIFY2(!font.italic(), row.name);
    }

    QComboBox* box = open.colorBox();
    QVERIFY(box->isEditable());
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    QCOMPARE(items, (QStringList{"赤", "青", "緑"}));
    // QFont::family() gives the name that was asked for, whether or not such a font is installed.
    // Which font is really used is checked in buttonsUseThePropFont.
    QCOMPARE(box->font().family(), QStringLiteral("ＭＳ ゴシック"));
    QCOMPARE(open.check("chktext")->font().family(), QStringLiteral("ＭＳ ゴシック"));
    QCOMPARE(open.control<QLabel>("Label7")->font().family(), QStringLiteral("ＭＳ ゴシック"));

    // Buttons overlap by one pixel at 96 DPI, as the design has them.
    const QRect ok = open.control<QPushButton>("cmdok")->geometry();
    const QRect cancel = open.control<QPushButton>("cmdcancel")->geometry();
    // 実行 starts at 152 and is 57 wide, so its last pixel is 208, and キャンセル starts at 208: 208 -
    // 208 + 1 = 1. QRect::right() is the last pixel inside the rectangle, which is why 1 is added.
    if (at96) QCOMPARE(ok.right() - cancel.left() + 1, 1);

    // Neither button is Qt's default button, so the effect of Enter that escapeCancelsAndEnterRuns
    // expects does not come from that mechanism.
    for (const char* name : {"cmdok", "cmdcancel"}) {
        auto* button = open.control<QPushButton>(name);
        QVERIFY2(!button->isDefault(), name);
        QVERIFY2(!button->autoDefault(), name);
    }
}

// The office fonts are absent here; the IPA fonts must stand in rather than whatever
// the font configuration picks for an unknown family.
void FrmopTest::buttonsUseThePropFont() {
    ComparisonSettings settings;
    OpenDialog open(settings);
    // Pairs the family a control asks for with the one expected in its place when the first is not
    // installed.
    struct Row {
        QWidget* widget;
        QString requested;
        QString standIn;
    };
    const Row rows[] = {
        {open.control<QPushButton>("cmdok"), "ＭＳ Ｐゴシック", "IPAPGothic"},
        {open.control<QPushButton>("cmdcancel"), "ＭＳ Ｐゴシック", "IPAPGothic"},
        {open.colorBox(), "ＭＳ ゴシック", "IPAGothic"},
        {open.check("chkfont"), "ＭＳ ゴシック", "IPAGothic"},
        {open.dialog, "ＭＳ ゴシック", "IPAGothic"},
    };
    for (const Row& row : rows) {
        QCOMPARE(row.widget->font().family(), row.requested);
        // Where the requested family is installed there is no substitution to look at, so the row
        // ends here.
        if (QFontDatabase::hasFamily(row.requested)) continue;
        // Without either font the outcome depends on the machine, so the test is skipped rather
        // than failed. The skip ends the whole function, not just this row.
        if (!QFontDatabase::hasFamily(row.standIn)) QSKIP("fonts-ipafont-gothic not installed");
        // QFontInfo reports the font that the system matched, unlike QFont, which repeats the
        // request.
        QCOMPARE(QFontInfo(row.widget->font()).family(), row.standIn);
    }
}

void FrmopTest::loadShowsSettings_data() {
    QTest::addColumn<Expected>("settings");
    QTest::addColumn<QString>("shown");
    QTest::newRow("defaults") << Expected{kColorRed, true, false, false, false} << "赤";
    QTest::newRow("green, size") << Expected{kColorGreen, false, true, false, false} << "緑";
    QTest::newRow("blue, bold") << Expected{kColorBlue, false, false, true, false} << "青";
    QTest::newRow("red, font") << Expected{kColorRed, false, false, false, true} << "赤";
    QTest::newRow("green, all") << Expected{kColorGreen, true, true, true, true} << "緑";
    // A colour none of the three: the box shows red, but the colour itself is kept.
    QTest::newRow("other colour") << Expected{0x123456, true, false, false, false} << "赤";
}

void FrmopTest::loadShowsSettings() {
    QFETCH(Expected, settings);
    QFETCH(QString, shown);
    ComparisonSettings s;
    s.gHighlightColor = settings.color;
    s.gCompareText = settings.text;
    s.gCompareSize = settings.size;
    s.gCompareBold = settings.bold;
    s.gCompareFont = settings.font;
    OpenDialog open(s);
    QCOMPARE(open.colorBox()->currentText(), shown);
    // The shown colour must be the selected entry and not merely text in the editable field, so
    // the index is compared as well.
    QCOMPARE(open.colorBox()->currentIndex(), open.colorBox()->findText(shown));
    // The box and the pending colour can differ: for 0x123456 the box reads 赤 while the pending
    // colour stays 0x123456.
    QCOMPARE(open.dialog->pendingColor(), settings.color);
    QCOMPARE(open.check("chktext")->isChecked(), settings.text);
    QCOMPARE(open.check("chksize")->isChecked(), settings.size);
    QCOMPARE(open.check("chkbold")->isChecked(), settings.bold);
    QCOMPARE(open.check("chkfont")->isChecked(), settings.font);

    // Confirming without touching anything stores what was there.
    QTest::mouseClick(open.control<QPushButton>("cmdok"), Qt::LeftButton);
    // With the row "other colour" this proves that 実行 writes back 0x123456 and not the red that
    // the box displays.
    compareSettings(s, settings);
}

// One visit of the dialog: steps as a user does them, then the way it is left.
// Steps: "popup:X" chooses X from the opened list with the mouse, "arrows:X" moves to
// X with the arrow keys, "type:X" types X into the colour box, "enter" presses Enter
// in it, "tab" moves the focus on, "toggle:NAME" clicks a check box.
void FrmopTest::visit_data() {
    QTest::addColumn<Expected>("before");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("leave");  // "ok", "cancel" or "closebox"
    QTest::addColumn<Expected>("after");

    const Expected defaults{kColorRed, true, false, false, false};
    // Starts from blue with all four boxes ticked, so that clearing boxes or changing the colour
    // shows up against values other than the defaults.
    const Expected allTicked{kColorBlue, true, true, true, true};

    QTest::newRow("green from the list, ok")
        << defaults << QStringList{"popup:緑"} << "ok" << Expected{kColorGreen, true, false, false, false};
    QTest::newRow("green by arrow keys, ok")
        << defaults << QStringList{"arrows:緑"} << "ok" << Expected{kColorGreen, true, false, false, false};
    QTest::newRow("red from the list, ok")
        << allTicked << QStringList{"popup:赤"} << "ok" << Expected{kColorRed, true, true, true, true};
    QTest::newRow("blue from the list, cancel") << defaults << QStringList{"popup:青"} << "cancel" << defaults;
    // The starting colour is not the default one: a cancel that reset the settings to red, instead
    // of leaving them alone, would fail here.
    QTest::newRow("blue, cancel, green before")
        << Expected{kColorGreen, true, false, false, false} << QStringList{"popup:青", "toggle:chkfont"}
        << "cancel" << Expected{kColorGreen, true, false, false, false};
    QTest::newRow("changes, close box")
        << defaults << QStringList{"popup:緑", "toggle:chktext", "toggle:chkbold"} << "closebox" << defaults;
    // Text typed into the box is no choice of colour, even when it spells an entry of the list: 緑
    // is typed and the stored colour is still the red from before.
    QTest::newRow("typed green, ok")
        << defaults << QStringList{"type:緑", "enter", "tab"} << "ok" << defaults;
    QTest::newRow("typed green after blue chosen, ok")
        << defaults << QStringList{"popup:青", "type:緑", "enter", "tab"} << "ok"
        << Expected{kColorBlue, true, false, false, false};
    // The last entry really chosen counts. 青 is picked from the list, 紫 is typed over it, and blue
    // is what gets stored.
    QTest::newRow("blue, then other text, ok")
        << defaults << QStringList{"popup:青", "type:紫", "enter", "tab"} << "ok"
        << Expected{kColorBlue, true, false, false, false};
    QTest::newRow("blue by arrows, then ascii text, ok")
        << defaults << QStringList{"arrows:青", "type:blue", "tab"} << "ok"
        << Expected{kColorBlue, true, false, false, false};
    // Each box is clicked once and so goes from ticked to clear. The colour is left alone and must
    // still be blue, with all criteria off.
    QTest::newRow("all boxes cleared, ok")
        << allTicked << QStringList{"toggle:chktext", "toggle:chksize", "toggle:chkbold", "toggle:chkfont"}
        << "ok" << Expected{kColorBlue, false, false, false, false};
    QTest::newRow("size only, ok")
        << defaults << QStringList{"toggle:chktext", "toggle:chksize"} << "ok"
        << Expected{kColorRed, false, true, false, false};
    QTest::newRow("all ticked, then cancel")
        << defaults << QStringList{"toggle:chksize", "toggle:chkbold", "toggle:chkfont"} << "cancel" << defaults;
}

// Plays one row: fills the settings, performs the steps, checks that nothing was stored yet,
// leaves the dialog and compares the result. A second dialog on the same settings then shows
// whether the stored values are read back.
void FrmopTest::visit() {
    QFETCH(Expected, before);
    QFETCH(QStringList, steps);
    QFETCH(QString, leave);
    QFETCH(Expected, after);

    ComparisonSettings s;
    s.gHighlightColor = before.color;
    s.gCompareText = before.text;
    s.gCompareSize = before.size;
    s.gCompareBold = before.bold;
    s.gCompareFont = before.font;
    {
        // The inner block ends this dialog's life before the second one is opened; the settings
        // lie outside it because both use them.
        OpenDialog open(s);
        QVERIFY(activate(open.dialog));
        QComboBox* box = open.colorBox();
        for (const QString& step : steps) {
            // Takes what follows the first colon: "popup:緑" gives 緑, and a step without a colon
            // gives an empty string.
            const QString arg = step.section(':', 1);
            if (step.startsWith("popup:")) {
                chooseFromPopup(box, arg);
            } else if (step.startsWith("arrows:")) {
                box->setFocus();
                chooseWithArrows(box, arg);
            } else if (step.startsWith("type:")) {
                box->setFocus();
                typeInto(box, arg);
            } else if (step == "enter") {
                QTest::keyClick(box, Qt::Key_Return);
            } else if (step == "tab") {
                // Sent to whichever widget has the focus, as a keyboard would do. Rows use this
                // step after the colour box was given the focus, so the next line can check that
                // the focus left it.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QVERIFY(!box->hasFocus());
            } else if (step.startsWith("toggle:")) {
                QTest::mouseClick(open.check(arg), Qt::LeftButton);
            } else {
                // Makes a misspelt step in a row fail instead of being passed over.
                QFAIL(qPrintable("unknown step " + step));
            }
            QVERIFY2(open.dialog, qPrintable(step));
            QVERIFY2(open.dialog->isVisible(), qPrintable(step));
        }
        // Nothing reaches the settings while the dialog is open.
        compareSettings(s, before);

        if (leave == "ok") {
            QTest::mouseClick(open.control<QPushButton>("cmdok"), Qt::LeftButton);
        } else if (leave == "cancel") {
            QTest::mouseClick(open.control<QPushButton>("cmdcancel"), Qt::LeftButton);
        } else {
            // Closes the native window, the route of the title bar's close box, instead of calling
            // the dialog's own close().
            open.dialog->windowHandle()->close();
        }
        // closed() must have been emitted, exactly once, by the time the click or close returns,
        // so it is checked without waiting. The deletion comes later and is waited for below.
        QCOMPARE(open.closedSpy->count(), 1);
        QVERIFY(open.owner.isEnabled());
        QTRY_VERIFY(open.dialog.isNull());
    }
    // Compared after the dialog is destroyed, so a write made while it was closing or being
    // deleted would be noticed too.
    compareSettings(s, after);

    // The next opening shows what was stored.
    OpenDialog again(s);
    const QString shown = after.color == kColorGreen ? "緑" : after.color == kColorBlue ? "青" : "赤";
    QCOMPARE(again.colorBox()->currentText(), shown);
    QCOMPARE(again.check("chktext")->isChecked(), after.text);
    QCOMPARE(again.check("chksize")->isChecked(), after.size);
    QCOMPARE(again.check("chkbold")->isChecked(), after.bold);
    QCOMPARE(again.check("chkfont")->isChecked(), after.font);
}

void FrmopTest::escapeCancelsAndEnterRuns() {
    // Escape cancels wherever the focus is: nothing is stored.
    for (const char* name : {"cmbcolor", "chktext", "chkbold", "cmdok", "cmdcancel"}) {
        // Settings and dialog are made anew for each focus position, since the key closes the
        // dialog and a stored value would spoil the next round.
        ComparisonSettings s;
        OpenDialog open(s);
        QVERIFY(activate(open.dialog));
        chooseFromPopup(open.colorBox(), QStringLiteral("青"));
        // Colour and size are both changed before the key is pressed; otherwise unchanged settings
        // would prove nothing.
        open.check("chksize")->setChecked(true);
        QWidget* w = open.dialog->findChild<QWidget*>(QString::fromLatin1(name));
        w->setFocus();
        QTRY_VERIFY2(w->hasFocus(), name);
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_COMPARE(open.closedSpy->count(), 1);
        QCOMPARE(s.gHighlightColor, kColorRed);
        QCOMPARE(s.gCompareSize, false);
    }
    // Enter runs 実行, or the button that has the focus.
    const struct {
        const char* focus;
        int key;
        bool stored;
    } enters[] = {
        {"cmbcolor", Qt::Key_Return, true}, {"chkbold", Qt::Key_Enter, true},   {"chkalign", Qt::Key_Return, true},
        {"cmdok", Qt::Key_Return, true},    {"cmdcancel", Qt::Key_Return, false},
    };
    for (const auto& e : enters) {
        ComparisonSettings s;
        OpenDialog open(s);
        QVERIFY(activate(open.dialog));
        chooseFromPopup(open.colorBox(), QStringLiteral("青"));
        open.check("chksize")->setChecked(true);
        QWidget* w = open.dialog->findChild<QWidget*>(QString::fromLatin1(e.focus));
        w->setFocus();
        QTRY_VERIFY2(w->hasFocus(), e.focus);
        QTest::keyClick(w, Qt::Key(e.key));
        QTRY_COMPARE(open.closedSpy->count(), 1);
        // Blue and the size tick were set in the dialog, so a run stores blue and true, while a
        // cancel leaves red and false.
        QCOMPARE(s.gHighlightColor, e.stored ? kColorBlue : kColorRed);
        QCOMPARE(s.gCompareSize, e.stored);
    }
    // Enter after a typed colour takes nothing into the list and changes no colour.
    ComparisonSettings s;
    OpenDialog open(s);
    QVERIFY(activate(open.dialog));
    QComboBox* box = open.colorBox();
    box->setFocus();
    typeInto(box, QStringLiteral("緑"));
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_COMPARE(open.closedSpy->count(), 1);
    QCOMPARE(s.gHighlightColor, kColorRed);
}

void FrmopTest::accessKeysPressTheButtons_data() {
    QTest::addColumn<int>("key");
    // Serves as the expected colour and also tells the two outcomes apart: green means that the
    // changes were stored, red that they were dropped.
    QTest::addColumn<std::int32_t>("stored");
    QTest::newRow("Alt+Y commits") << int(Qt::Key_Y) << kColorGreen;
    QTest::newRow("Alt+N cancels") << int(Qt::Key_N) << kColorRed;
}

void FrmopTest::accessKeysPressTheButtons() {
    QFETCH(int, key);
    QFETCH(std::int32_t, stored);
    ComparisonSettings s;
    OpenDialog open(s);
    QVERIFY(activate(open.dialog));
    chooseFromPopup(open.colorBox(), QStringLiteral("緑"));
    QTest::mouseClick(open.check("chkbold"), Qt::LeftButton);
    // The focus stays where it is: the key works from any control.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
    QTRY_COMPARE(open.closedSpy->count(), 1);
    QTRY_VERIFY(open.dialog.isNull());
    QVERIFY(open.owner.isEnabled());
    QCOMPARE(s.gHighlightColor, stored);
    // The ticked box has to share the fate of the colour: true after Alt+Y, false after Alt+N.
    QCOMPARE(s.gCompareBold, stored == kColorGreen);
}

void FrmopTest::tabOrderAndInitialFocus() {
    ComparisonSettings s;
    OpenDialog open(s);
    QVERIFY(activate(open.dialog));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(open.colorBox()));

    // Goes once round the nine controls and one step further, to show that the order wraps from
    // cmbcolor to cmdok. The focus ends on cmdok, where the backward list starts.
    const QStringList forward{"cmdok",   "cmdcancel", "chktext",   "chksize",  "chkbold",
                              "chkfont", "chkalign",  "cmddetail", "cmbcolor", "cmdok"};
    for (const QString& name : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), name);
    }
    const QStringList backward{"cmbcolor", "cmddetail", "chkalign",  "chkfont", "chkbold",
                               "chksize",  "chktext",   "cmdcancel", "cmdok"};
    for (const QString& name : backward) {
        // Shift+Tab reaches a widget as Key_Backtab with Shift held, so that is the key sent.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), name);
    }
}

void FrmopTest::deletedWithoutCloseStillReports() {
    ComparisonSettings s;
    OpenDialog open(s);
    // Bypasses close(), so the signal has to come out during destruction. Without it the owner,
    // disabled when the dialog opened, would stay disabled.
    delete open.dialog.data();
    QCOMPARE(open.closedSpy->count(), 1);
    QVERIFY(open.owner.isEnabled());
}

SORONEA_UI_TEST(FrmopTest);

void FrmopTest::alignmentBoxBelowTheCriteriaShowsAndStoresItsSetting() {
    // Both starting values are tried because the single click below should turn the setting on in
    // one round and off in the other.
    for (const bool before : {false, true}) {
        ComparisonSettings s;
        s.alignRowsAndColumns = before;
        OpenDialog open(s);
        QCheckBox* box = open.check(QStringLiteral("chkalign"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("挿入・削除された行と列を揃える"));
        // not under 比較対象: under a heading of its own, between the criteria and the box
        auto* heading = open.control<QLabel>("lblmethod");
        QCOMPARE(heading->text(), QStringLiteral("比較方法"));
        QVERIFY(heading->geometry().top() > open.check(QStringLiteral("chkfont"))->geometry().bottom());
        QVERIFY(heading->geometry().bottom() < box->geometry().top());
        // the whole caption is shown, not cut at the dialog's edge
        QVERIFY(box->sizeHint().width() <= box->width());
        QCOMPARE(box->isChecked(), before);
        // Under the four criteria, inside the dialog, clear of the buttons.
        const QRect font = open.check(QStringLiteral("chkfont"))->geometry();
        QVERIFY(box->geometry().top() > font.bottom());
        QVERIFY(open.dialog->rect().contains(box->geometry()));
        QVERIFY(box->geometry().bottom() < open.control<QPushButton>("cmdok")->geometry().top());
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(s.alignRowsAndColumns, before);  // nothing is stored before 実行
        QTest::mouseClick(open.control<QPushButton>("cmdok"), Qt::LeftButton);
        QCOMPARE(s.alignRowsAndColumns, !before);
        // Storing the alignment must leave the text criterion as it was.
        QCOMPARE(s.gCompareText, true);
    }
}

namespace {

// Opens the detail dialog by mouse or by Alt+D and returns it once it is on screen, or null if the
// button is missing or a wait runs out. The key goes to the focused widget, so the options dialog
// must be active.
soronea::ui::DetailOptionsDialog* openDetails(const OpenDialog& open, bool byKey) {
    auto* button = open.control<QPushButton>("cmddetail");
    if (!button) return nullptr;
    if (byKey)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    else
        QTest::mouseClick(button, Qt::LeftButton);
    soronea::ui::DetailOptionsDialog* details = nullptr;
    // The assignment inside the condition both keeps the pointer found and tells the wait when to
    // stop. An earlier detail dialog must already be deleted, or the search could return that one.
    if (!QTest::qWaitFor([&] { return (details = open.dialog->findChild<soronea::ui::DetailOptionsDialog*>()); }))
        return nullptr;
    if (!QTest::qWaitForWindowExposed(details)) return nullptr;
    return details;
}

// Builds the object name from a short key: "merge" looks for chkmerge. The result is null for an
// unknown key.
QCheckBox* detailBox(QWidget* details, const char* key) {
    return details->findChild<QCheckBox*>(QStringLiteral("chk") + QString::fromLatin1(key));
}

// On the mark: a check box of a layout is wider than its mark and caption.
void toggle(QCheckBox* box) {
    QVERIFY(box);
    const bool was = box->isChecked();
    // Half the height on both axes lands on the mark at the left end: in a box 20 pixels high the
    // click goes to (10, 10). The middle of a stretched box could lie beyond its caption.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    QCOMPARE(box->isChecked(), !was);
}

// Looks for the button inside the detail dialog, because both dialogs have a cmdok and a
// cmdcancel. Waiting for the deletion keeps the next openDetails from finding the closed dialog.
void pressDetailButton(QWidget* details, const char* name) {
    QPointer<QWidget> alive(details);
    QTest::mouseClick(details->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    QTRY_VERIFY(alive.isNull());  // it deletes itself when closed
}

}  // namespace

void FrmopTest::detailButtonSitsLeftOfTheButtonsAndOpensTheDetailDialog() {
    ComparisonSettings s;
    OpenDialog open(s);
    QVERIFY(activate(open.dialog));
    auto* button = open.control<QPushButton>("cmddetail");
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("詳細(&D)..."));
    const auto px = [&](int twips) { return qRound(twips * open.dialog->logicalDpiX() / 1440.0); };
    const auto py = [&](int twips) { return qRound(twips * open.dialog->logicalDpiY() / 1440.0); };
    // At 96 DPI this is x 24, y 288, 89 wide and 25 high. The last pixel is then 112, left of 実行,
    // which starts at 152.
    QCOMPARE(button->geometry(), QRect(px(360), py(4320), px(1335), py(375)));
    QVERIFY(button->geometry().right() < open.control<QPushButton>("cmdok")->geometry().left());
    QCOMPARE(button->font().pointSize(), 9);

    // The same options dialog is used for the click and for Alt+D, so each pass has to close the
    // detail dialog and make the options dialog active again.
    for (const bool byKey : {false, true}) {
        auto* details = openDetails(open, byKey);
        QVERIFY(details);
        QCOMPARE(details->windowTitle(), QStringLiteral("比較の詳細設定"));
        QVERIFY(details->isModal());
        // Off at start, in the table's order, with the labels the lists show.
        QList<QCheckBox*> boxes = details->findChildren<QCheckBox*>();
        // the boxes of how rows and sheets are matched and of what is not counted are no criteria
        boxes.removeIf([](const QCheckBox* b) {
            // Boxes are told apart by the object name of the group they sit in; those of the
            // matching and noise groups are dropped before counting.
            const QString group = b->parentWidget()->objectName();
            return group == QStringLiteral("grpnoise") || group == QStringLiteral("grpmatching");
        });
        // Formula, stored value, the box for all formats and the eleven formats make 14. Together
        // with the lookup by name below, this also catches a criterion added to the dialog but not
        // to this list.
        QCOMPARE(boxes.size(), 14);
        const std::pair<const char*, const char*> named[] = {
            {"formula", "数式"},      {"stored", "保存値"},       {"allformats", "書式すべて"},
            {"number_format", "表示形式"}, {"font_color", "文字色"}, {"fill", "塗りつぶし"},
            {"italic", "斜体"},       {"underline", "下線"},      {"strike", "取り消し線"},
            {"border", "罫線"},       {"alignment", "配置"},      {"comment", "コメント"},
            {"merge", "セル結合"},    {"hidden", "非表示"}};
        for (const auto& [key, label] : named) {
            QCheckBox* box = detailBox(details, key);
            QVERIFY2(box, key);
            QCOMPARE(box->text(), QString::fromUtf8(label));
        }
        // the format boxes read across two columns in the table's order
        QVERIFY(detailBox(details, "number_format")->y() == detailBox(details, "font_color")->y());
        QVERIFY(detailBox(details, "number_format")->x() < detailBox(details, "font_color")->x());
        QVERIFY(detailBox(details, "fill")->y() > detailBox(details, "number_format")->y());
        for (QCheckBox* b : boxes) QVERIFY(!b->isChecked());
        // Escape closes it and leaves the options dialog open.
        QPointer<QWidget> alive(details);
        QVERIFY(activate(details));
        QTest::keyClick(details, Qt::Key_Escape);
        QTRY_VERIFY(alive.isNull());
        QVERIFY(open.dialog);
        // Closing the detail dialog must not count as closing the options dialog, or the owner
        // would be enabled too early.
        QCOMPARE(open.closedSpy->count(), 0);
        // Gives the focus back to the options dialog, which the Alt+D of the next pass needs.
        QVERIFY(activate(open.dialog));
    }
}

// Takes the key columns through their three forms in three successive dialogs on the same
// settings: a typed list, the word "auto" and nothing. Each opening also checks how the form
// stored before is shown.
void FrmopTest::keyColumnsAndPairingByNameAreSetInTheDetailDialog() {
    ComparisonSettings s;
    OpenDialog open(s);
    QVERIFY(activate(open.dialog));
    auto* details = openDetails(open, false);
    QVERIFY(details);
    auto* keys = details->findChild<QLineEdit*>(QStringLiteral("txtkeys"));
    QVERIFY(keys);
    QVERIFY(keys->text().isEmpty());
    QCOMPARE(detailBox(details, "autokeys")->text(), QStringLiteral("キー列を自動で選ぶ"));
    QCOMPARE(detailBox(details, "pairbyname")->text(), QStringLiteral("同じ名前のシートを比較"));
    // The blanks at both ends are deliberate: the stored text must come back as 社員番号,部署 without
    // them.
    keys->setText(QStringLiteral(" 社員番号,部署 "));
    toggle(detailBox(details, "pairbyname"));
    pressDetailButton(details, "cmdok");
    QVERIFY(s.keyColumns.empty());  // nothing is stored before 実行
    QTest::mouseClick(open.control<QPushButton>("cmdok"), Qt::LeftButton);
    QCOMPARE(QString::fromStdString(s.keyColumns), QStringLiteral("社員番号,部署"));
    QVERIFY(s.pairSheetsByName);

    // Chosen keys: the box leaves nothing to type, and comes back checked.
    OpenDialog again(s);
    QVERIFY(activate(again.dialog));
    details = openDetails(again, false);
    QVERIFY(details);
    keys = details->findChild<QLineEdit*>(QStringLiteral("txtkeys"));
    QCOMPARE(keys->text(), QStringLiteral("社員番号,部署"));
    QVERIFY(detailBox(details, "pairbyname")->isChecked());
    toggle(detailBox(details, "autokeys"));
    // With automatic keys the field is locked, but the earlier text does not win: what gets stored
    // below is "auto", not the typed names.
    QVERIFY(!keys->isEnabled());
    toggle(detailBox(details, "pairbyname"));
    pressDetailButton(details, "cmdok");
    QTest::mouseClick(again.control<QPushButton>("cmdok"), Qt::LeftButton);
    // The automatic choice is kept in the same string as typed column names, as the word "auto",
    // and not in a flag of its own.
    QCOMPARE(s.keyColumns, std::string("auto"));
    QVERIFY(!s.pairSheetsByName);

    OpenDialog third(s);
    QVERIFY(activate(third.dialog));
    details = openDetails(third, false);
    QVERIFY(details);
    QVERIFY(detailBox(details, "autokeys")->isChecked());
    keys = details->findChild<QLineEdit*>(QStringLiteral("txtkeys"));
    // The stored word "auto" shows as the ticked box and must not turn up in the field as if it
    // were a column name.
    QVERIFY(keys->text().isEmpty());
    // Unchecked with nothing typed: no keys at all.
    toggle(detailBox(details, "autokeys"));
    pressDetailButton(details, "cmdok");
    QTest::mouseClick(third.control<QPushButton>("cmdok"), Qt::LeftButton);
    QVERIFY(s.keyColumns.empty());
}

void FrmopTest::allFormatsSwitchesEveryFormatCriterion() {
    ComparisonSettings s;
    // One format criterion is on from the start, so the box for all formats opens in its middle
    // state.
    s.compareBorder = true;
    OpenDialog open(s);
    QVERIFY(activate(open.dialog));
    auto* details = openDetails(open, false);
    QVERIFY(details);
    QCheckBox* all = detailBox(details, "allformats");
    QVERIFY(all);
    const char* formats[] = {"number_format", "font_color", "fill", "italic", "underline", "strike",
                             "border", "alignment", "comment", "merge", "hidden"};
    // Counts the ticked format boxes afresh at each call, so it can be used after each click.
    const auto checked = [&] {
        int n = 0;
        for (const char* key : formats) n += detailBox(details, key)->isChecked() ? 1 : 0;
        return n;
    };
    // one of eleven: partly checked; a click checks them all, the next clears them all
    QCOMPARE(all->checkState(), Qt::PartiallyChecked);
    // Clicked directly rather than through toggle(), because QCheckBox reports isChecked() as true
    // for a partly checked box as well. Going from partly to fully checked would fail that
    // helper's test for a changed value.
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(all->height() / 2, all->height() / 2));
    QCOMPARE(checked(), 11);
    QCOMPARE(all->checkState(), Qt::Checked);
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(all->height() / 2, all->height() / 2));
    QCOMPARE(checked(), 0);
    QCOMPARE(all->checkState(), Qt::Unchecked);
    // a box of its own ticked shows in it; the others keep theirs
    toggle(detailBox(details, "merge"));
    QCOMPARE(all->checkState(), Qt::PartiallyChecked);
    QVERIFY(!detailBox(details, "formula")->isChecked());
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(all->height() / 2, all->height() / 2));
    // The box for all formats must not reach formula and stored value, which are criteria but no
    // formats.
    QVERIFY(!detailBox(details, "formula")->isChecked() && !detailBox(details, "stored")->isChecked());
    pressDetailButton(details, "cmdok");
    QTest::mouseClick(open.control<QPushButton>("cmdok"), Qt::LeftButton);
    QTRY_VERIFY(open.dialog.isNull());
    QVERIFY(s.compareNumberFormat && s.compareFontColor && s.compareFill && s.compareItalic && s.compareUnderline &&
            s.compareStrike && s.compareBorder && s.compareAlignment && s.compareComment && s.compareMerge &&
            s.compareHidden);
    // Bold belongs to the options dialog's own boxes, so switching all formats on leaves it off.
    QVERIFY(!s.compareFormula && !s.compareStored && !s.gCompareBold);
}

void FrmopTest::detailChoicesReachTheSettingsOnlyThroughRun_data() {
    QTest::addColumn<bool>("run");
    QTest::newRow("実行 stores them") << true;
    QTest::newRow("キャンセル drops them") << false;
}

void FrmopTest::detailChoicesReachTheSettingsOnlyThroughRun() {
    QFETCH(bool, run);
    ComparisonSettings s;
    // One criterion starts on and the other off, so the two clicks test both setting and clearing
    // a value.
    s.compareStored = true;
    OpenDialog open(s);
    QVERIFY(activate(open.dialog));

    auto* details = openDetails(open, false);
    QVERIFY(details);
    QVERIFY(!detailBox(details, "formula")->isChecked());
    QVERIFY(detailBox(details, "stored")->isChecked());
    toggle(detailBox(details, "formula"));
    toggle(detailBox(details, "stored"));
    pressDetailButton(details, "cmdcancel");  // its own cancel forgets the clicks

    details = openDetails(open, false);
    QVERIFY(details);
    // The values from the opening are back, which shows that the cancelled clicks were kept
    // neither in the settings nor in the options dialog.
    QVERIFY(!detailBox(details, "formula")->isChecked());
    QVERIFY(detailBox(details, "stored")->isChecked());
    toggle(detailBox(details, "formula"));
    toggle(detailBox(details, "stored"));
    pressDetailButton(details, "cmdok");
    // The detail dialog's OK has handed its choices to the options dialog, but the settings still
    // hold their first values.
    QVERIFY(!s.compareFormula && s.compareStored);  // nothing stored before 実行

    details = openDetails(open, false);  // it shows what its OK kept
    QVERIFY(details);
    // The boxes now differ from the settings, so they must come from what the options dialog is
    // holding.
    QVERIFY(detailBox(details, "formula")->isChecked());
    QVERIFY(!detailBox(details, "stored")->isChecked());
    pressDetailButton(details, "cmdok");

    QTest::mouseClick(open.control<QPushButton>(run ? "cmdok" : "cmdcancel"), Qt::LeftButton);
    QTRY_VERIFY(open.dialog.isNull());
    // Formula was switched on and stored value off. After 実行 they are true and false; after キャンセル
    // they are false and true as at the start, which is run and its opposite in both cases.
    QCOMPARE(s.compareFormula, run);
    QCOMPARE(s.compareStored, !run);
    QCOMPARE(s.gCompareText, true);  // the options dialog's own boxes as they were
    QCOMPARE(s.gCompareBold, false);
}

#include "frmop_test.moc"
