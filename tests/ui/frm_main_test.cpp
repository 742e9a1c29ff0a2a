/*
 * Checks the main window from the outside: its layout, colours and fonts, then its menus, keys and
 * dialogs, and last the calls by which a comparison reads and drives it. Each test gets new
 * settings and a new window from init, and finds widgets and actions by object name through child.
 * List selections are written and read back as strings of 0 and 1. Tests that send keystrokes call
 * showWindow first, because focus and access keys need an active window. A check on a modal dialog
 * has to be queued before the dialog is opened.
 */
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/comparison_settings.h"
#include "excel/application.h"
#include "tests/support/corpus.h"
#include "tests/ui/registry.h"
#include "ui/frm_main.h"
#include "ui/frmop.h"

using soronea::engine::ComparisonSettings;
using soronea::engine::Side;
using soronea::ui::FrmMain;

namespace {

// Searches the whole tree below w and gives null when the name is missing or belongs to another
// type. The default type suits checks that need only a QWidget, such as size or enabled state.
template <class T = QWidget>
T* child(const QObject& w, const char* name) {
    return w.findChild<T*>(QLatin1String(name));
}

// The mask "010" gives Sheet1 to Sheet3 with only Sheet2 selected; an empty mask leaves an empty
// list. Several 1s hold together only because the lists use MultiSelection.
void fill(QListWidget* list, const QString& mask) {
    list->clear();
    for (qsizetype i = 0; i < mask.size(); ++i) {
        list->addItem(QStringLiteral("Sheet%1").arg(i + 1));
        list->item(int(i))->setSelected(mask[i] == QLatin1Char('1'));
    }
}

// The reverse of fill: one digit per row from the top, and an empty string for an empty list.
QString maskOf(const QListWidget* list) {
    QString m;
    for (int i = 0; i < list->count(); ++i) m += list->item(i)->isSelected() ? QLatin1Char('1') : QLatin1Char('0');
    return m;
}

// Runs `check` on the next modal dialog to open, then closes it; `seen` tells that it ran.
void onNextModal(std::function<void(QWidget*)> check, bool* seen) {
    // The pending timer owns the poll, which knows itself only weakly: nothing is left behind
    // once the dialog has been seen.
    auto poll = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> self = poll;
    *poll = [check, seen, self] {
        // Null until a dialog is up, in which case the poll tries again after 10 ms. Once one is
        // found no further timer is set, so check runs once at most.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            check(modal);
            *seen = true;
            // Reached even if a QVERIFY inside check fails, since that returns from check alone;
            // the dialog is not left open to block the tests after it.
            modal->close();
        } else if (auto again = self.lock()) {
            QTimer::singleShot(10, [again] { (*again)(); });
        }
    };
    // Fires only when an event loop next runs, so a caller can queue the check and then open the
    // dialog. Whatever check and seen refer to must live until then.
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

}  // namespace

class FrmMainTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ComparisonSettings> settings;
    // Refers to *settings, so cleanup releases it first.
    std::unique_ptr<FrmMain> window;

    // The dialog has no parent widget, so findChild on the window would miss it and the top-level
    // widgets are searched instead. The visibility test passes over one that is closed but not yet
    // deleted.
    static soronea::ui::frmop* openOptionsDialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<soronea::ui::frmop*>(w); d && d->isVisible()) return d;
        return nullptr;
    }

    void showWindow() {
        window->show();
        window->activateWindow();
        // Activation is granted by the window system some time after the request; keys sent before
        // that could miss the window.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

private slots:
    void init() {
        settings = std::make_unique<ComparisonSettings>();
        window = std::make_unique<FrmMain>(*settings);
    }
    void cleanup() {
        window.reset();
        settings.reset();
    }

    // The row name is also the widget's object name, which controls() takes from currentDataTag.
    // Positions are pixels inside "client" at 96 DPI, where 15 twips make one pixel.
    void controls_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        auto row = [](const char* name, const char* kind, QRect r, const char* caption) {
            QTest::newRow(name) << QString::fromLatin1(kind) << r << QString::fromUtf8(caption);
        };
        row("Label3", "QLabel", {16, 8, 121, 17}, "比較ファイル選択");
        row("Label1", "QLabel", {40, 32, 65, 17}, "ファイル1");
        row("txtfilename1", "QLineEdit", {112, 32, 481, 18}, "");
        row("cmddialog1", "QPushButton", {592, 32, 33, 17}, "...");
        row("Label2", "QLabel", {40, 56, 65, 17}, "ファイル2");
        row("txtfilename2", "QLineEdit", {112, 56, 481, 18}, "");
        row("cmddialog2", "QPushButton", {592, 56, 33, 17}, "...");
        row("Label4", "QLabel", {48, 88, 193, 17}, "ファイル１-シート詳細");
        row("Label5", "QLabel", {352, 88, 153, 17}, "ファイル２-シート詳細");
        row("lst1", "QListWidget", {40, 104, 297, 340}, "");
        row("lst2", "QListWidget", {344, 104, 297, 340}, "");
        row("cmdchooseall", "QPushButton", {368, 448, 129, 25}, "全て選択(&A)");
        row("cmdhikaku", "QPushButton", {496, 448, 121, 25}, "比較実行(&Z)");
        row("lblmsg", "QLabel", {0, 480, 553, 17}, "待機中");
        row("Label6", "QLabel", {552, 480, 113, 17}, "");
        // Width 0 is the idle state of the progress bar. Its top, 482, and height, 14, keep it
        // inside Label6, which starts at 480 and is 17 high.
        row("lblprog", "QLabel", {552, 482, 0, 14}, "");
    }
    void controls() {
        if (window->logicalDpiX() != 96 || window->logicalDpiY() != 96) QSKIP("pixel table assumes 96 DPI");
        QFETCH(QString, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QWidget* w = child(*window, QTest::currentDataTag());
        QVERIFY(w);
        // inherits also accepts a subclass, so a control may be specialised without breaking the
        // table.
        QVERIFY(w->inherits(kind.toLatin1().constData()));
        QCOMPARE(w->parentWidget(), child(*window, "client"));
        QCOMPARE(w->geometry(), geometry);
        // Only labels, buttons and line edits have a caption to compare; for the two lists the
        // column is not looked at.
        if (auto* l = qobject_cast<QLabel*>(w)) QCOMPARE(l->text(), caption);
        if (auto* b = qobject_cast<QPushButton*>(w)) QCOMPARE(b->text(), caption);
        if (auto* e = qobject_cast<QLineEdit*>(w)) QCOMPARE(e->text(), caption);
    }

    void window_frame() {
        QCOMPARE(window->windowTitle(), QStringLiteral("ソロネア"));
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
        showWindow();
        QWidget* client = child(*window, "client");
        if (window->logicalDpiX() == 96) QCOMPARE(client->size(), QSize(663, 504));
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a menu bar at y 0
        // with height 22 has bottom 21, and the client area must start at 22.
        QCOMPARE(client->mapTo(window.get(), QPoint(0, 0)), QPoint(0, window->menuBar()->geometry().bottom() + 1));
        QCOMPARE(window->size(), QSize(client->width(), client->height() + window->menuBar()->height()));
        // Equal limits make the size fixed, which goes with the missing maximise button.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        const QPoint offset = window->frameGeometry().center() - window->screen()->availableGeometry().center();
        // The horizontal and vertical offsets are added: 25 and 10 give 35 and pass, 30 and 15
        // give 45 and fail.
        QVERIFY2(offset.manhattanLength() <= 40, qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
    }

    void colours_and_borders() {
        // Widgets paint their background from different palette roles, so the role is asked of the
        // widget and not assumed.
        auto bg = [](QWidget* w) { return w->palette().color(w->backgroundRole()); };
        auto* hikaku = child<QPushButton>(*window, "cmdhikaku");
        QCOMPARE(hikaku->palette().color(QPalette::Button), QColor(255, 128, 128));
        // A palette keeps separate colours for the disabled state, so the button's colour has to
        // be right in both groups to stay the same during a run.
        QCOMPARE(hikaku->palette().color(QPalette::Disabled, QPalette::Button), QColor(255, 128, 128));
        // Greyed like every other command while a run or the options dialog blocks it.
        QCOMPARE(hikaku->palette().color(QPalette::Disabled, QPalette::ButtonText),
                 child(*window, "cmdchooseall")->palette().color(QPalette::Disabled, QPalette::ButtonText));
        auto* prog = child<QLabel>(*window, "lblprog");
        QCOMPARE(bg(prog), QColor(0, 0, 128));
        // A plain QLabel leaves its background unpainted without this flag, and the palette colour
        // alone would not show.
        QVERIFY(prog->autoFillBackground());
        QCOMPARE(prog->frameShape(), QFrame::NoFrame);
        auto* frame = child<QLabel>(*window, "Label6");
        auto* msg = child<QLabel>(*window, "lblmsg");
        QCOMPARE(frame->frameShape(), QFrame::Box);
        QCOMPARE(msg->frameShape(), QFrame::Box);
        QCOMPARE(msg->lineWidth(), 1);
        // The status line and the progress frame share the window's own colour; the
        // captions stand out in the button-face colour, without a border.
        const QColor windowColour = bg(child(*window, "client"));
        QCOMPARE(bg(msg), windowColour);
        QCOMPARE(bg(frame), windowColour);
        for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5"}) {
            auto* l = child<QLabel>(*window, name);
            QCOMPARE(l->frameShape(), QFrame::NoFrame);
            QVERIFY(l->autoFillBackground());
            QVERIFY(bg(l) != windowColour);
        }
        // The progress bar lies over its frame.
        window->setProgressWidth(1665);
        // childAt gives the topmost child at a point. The bar was widened first because at width 0
        // it covers no point; 1665 twips are 111 pixels at 96 DPI, so its centre also lies within
        // Label6.
        QCOMPARE(child(*window, "client")->childAt(prog->geometry().center()), prog);
    }

    void fonts() {
        const QFont f = window->font();
        QCOMPARE(f.family(), QStringLiteral("ＭＳ ゴシック"));
        QCOMPARE(f.pointSize(), 9);
        QCOMPARE(f.weight(), QFont::Normal);
        // font() gives the family asked for, QFontInfo the one really used. Where the first is not
        // installed, IPAGothic is the one substitute accepted.
        const QString shown = QFontInfo(child(*window, "lst1")->font()).family();
        QVERIFY2(shown == QStringLiteral("ＭＳ ゴシック") || shown == QStringLiteral("IPAGothic"), qPrintable(shown));
    }

    void lists_toggle_one_item_at_a_time() {
        auto* lst = child<QListWidget>(*window, "lst1");
        // In this mode a plain click flips one row and leaves the others alone, which the masks
        // below follow step by step.
        QCOMPARE(lst->selectionMode(), QAbstractItemView::MultiSelection);
        QVERIFY(!lst->isSortingEnabled());
        showWindow();
        fill(lst, QStringLiteral("0000"));
        auto click = [&](int row, Qt::KeyboardModifiers mods = {}) {
            QTest::mouseClick(lst->viewport(), Qt::LeftButton, mods, lst->visualItemRect(lst->item(row)).center());
        };
        click(0);
        QCOMPARE(maskOf(lst), QStringLiteral("1000"));
        click(2);
        QCOMPARE(maskOf(lst), QStringLiteral("1010"));
        click(0);
        QCOMPARE(maskOf(lst), QStringLiteral("0010"));
        click(3, Qt::ShiftModifier);  // no range
        QCOMPARE(maskOf(lst), QStringLiteral("0011"));
        lst->setFocus();
        // NoUpdate moves the current row without touching the selection, so the space key alone
        // accounts for the change from 0011 to 0111.
        lst->setCurrentRow(1, QItemSelectionModel::NoUpdate);
        QTest::keyClick(lst, Qt::Key_Space);
        QCOMPARE(maskOf(lst), QStringLiteral("0111"));
        QTest::keyClick(lst, Qt::Key_Space);
        QCOMPARE(maskOf(lst), QStringLiteral("0011"));
        // Rows stay in the order they were added.
        lst->clear();
        lst->addItems({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("C")});
        QCOMPARE(lst->item(0)->text(), QStringLiteral("b"));
        QCOMPARE(lst->item(2)->text(), QStringLiteral("C"));
    }

    void load_state() {
        ComparisonSettings changed;
        changed.gHighlightColor = soronea::engine::kColorBlue;
        changed.gCompareText = false;
        changed.gCompareSize = changed.gCompareBold = changed.gCompareFont = true;
        // The constructor writes its defaults into the object it is given, so values set
        // beforehand are lost. A test that wants other settings must set them after the window
        // exists.
        FrmMain w(changed);
        QCOMPARE(changed.gHighlightColor, 255);
        QVERIFY(changed.gCompareText);
        QVERIFY(!changed.gCompareSize);
        QVERIFY(!changed.gCompareBold);
        QVERIFY(!changed.gCompareFont);
        QCOMPARE(child<QLineEdit>(w, "txtfilename1")->text(), QString());
        QCOMPARE(child<QLineEdit>(w, "txtfilename2")->text(), QString());
        QCOMPARE(child(w, "lblprog")->width(), 0);
        QCOMPARE(w.progressWidthTwips(), 0);
        QCOMPARE(child<QLabel>(w, "lblmsg")->text(), QStringLiteral("待機中"));
        QCOMPARE(w.lastDir(), QString());
        QCOMPARE(w.focusText(Side::One), QString());
        QCOMPARE(w.focusText(Side::Two), QString());
    }

    void opens_with_focus_on_compare() {
        showWindow();
        QCOMPARE(QApplication::focusWidget(), child(*window, "cmdhikaku"));
    }

    void tab_order() {
        showWindow();
        // "名前で組にする", added beside the lists, follows the select-all toggle
        const QStringList expected = {"txtfilename1", "txtfilename2", "cmddialog1",    "cmddialog2", "lst2",
                                      "lst1",         "cmdchooseall", "cmdpairbyname", "cmdhikaku"};
        QStringList seen;
        // Focus starts on cmdhikaku, so the first Tab wraps round to txtfilename1 and the ninth
        // comes back to cmdhikaku. The loop therefore covers the full circle, and a new focusable
        // control has to be added to the list.
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(seen, expected);
    }

    // The rule behind the rows: if no row in either list is unselected, both are cleared;
    // otherwise both are selected in full. An empty list has no unselected row, so "11" with ""
    // becomes "00", while "101" with "111" becomes "111" and "111".
    void select_all_toggle_data() {
        QTest::addColumn<QString>("lst1");
        QTest::addColumn<QString>("lst2");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("after1");
        QTest::addColumn<QString>("after2");
        QTest::newRow("both empty") << "" << "" << 1 << "" << "";
        QTest::newRow("lst1 empty, lst2 all selected") << "" << "111" << 1 << "" << "000";
        QTest::newRow("lst1 empty, lst2 partly selected") << "" << "101" << 1 << "" << "111";
        QTest::newRow("lst1 empty, lst2 none selected") << "" << "000" << 1 << "" << "111";
        QTest::newRow("all selected") << "11" << "111" << 1 << "00" << "000";
        // The first press clears both lists and the second, finding unselected rows, selects them
        // all again.
        QTest::newRow("all selected, pressed twice") << "11" << "111" << 2 << "11" << "111";
        QTest::newRow("lst2 all, one of lst1 not") << "101" << "111" << 1 << "111" << "111";
        QTest::newRow("lst1 all, lst2 none") << "11" << "00" << 1 << "11" << "11";
        QTest::newRow("lst1 all, lst2 empty") << "11" << "" << 1 << "00" << "";
        QTest::newRow("only the last row of lst2 not") << "111" << "110" << 1 << "111" << "111";
    }
    void select_all_toggle() {
        QFETCH(QString, lst1);
        QFETCH(QString, lst2);
        QFETCH(int, presses);
        auto* l1 = child<QListWidget>(*window, "lst1");
        auto* l2 = child<QListWidget>(*window, "lst2");
        fill(l1, lst1);
        fill(l2, lst2);
        auto* button = child<QPushButton>(*window, "cmdchooseall");
        for (int i = 0; i < presses; ++i) QTest::mouseClick(button, Qt::LeftButton);
        QTEST(maskOf(l1), "after1");
        QTEST(maskOf(l2), "after2");
        // The caption stays the same whichever way the button has just switched the lists.
        QCOMPARE(button->text(), QStringLiteral("全て選択(&A)"));
    }

    void access_key_presses_select_all() {
        showWindow();
        auto* l2 = child<QListWidget>(*window, "lst2");
        fill(l2, QStringLiteral("010"));
        QTest::keyClick(window.get(), Qt::Key_A, Qt::AltModifier);
        // Qt answers a button's access key with an animated click, which takes effect a moment
        // after the key; an immediate comparison would come too early.
        QTRY_COMPARE(maskOf(l2), QStringLiteral("111"));
    }

    void menus() {
        QMenuBar* bar = window->menuBar();
        const QList<QAction*> top = bar->actions();
        QCOMPARE(top.size(), 3);
        QCOMPARE(top[0]->text(), QStringLiteral("ファイル(&F)"));
        QVERIFY(top[0]->menu());
        QCOMPARE(top[1]->objectName(), QStringLiteral("menuop"));
        QCOMPARE(top[1]->text(), QStringLiteral("オプション(&O)"));
        // An entry without a submenu acts at once when chosen. The same holds for the help entry
        // below.
        QVERIFY(!top[1]->menu());
        QCOMPARE(top[2]->objectName(), QStringLiteral("menuhelp"));
        QCOMPARE(top[2]->text(), QStringLiteral("ヘルプ(&H)"));
        QVERIFY(!top[2]->menu());
        const QList<QAction*> fileItems = top[0]->menu()->actions();
        QCOMPARE(fileItems.size(), 2);
        QCOMPARE(fileItems[0]->objectName(), QStringLiteral("menufolders"));
        QCOMPARE(fileItems[0]->text(), QStringLiteral("フォルダーを比較(&D)..."));
        QCOMPARE(fileItems[1]->objectName(), QStringLiteral("menuexit"));
        QCOMPARE(fileItems[1]->text(), QStringLiteral("終了(&X)"));
        // The commands are reached by the access letters in their texts; none has a key
        // combination of its own.
        for (QAction* a : {top[0], top[1], top[2], fileItems[0], fileItems[1]}) QVERIFY(a->shortcut().isEmpty());
    }

    void buttons_are_neither_default_nor_cancel() {
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
        }
        showWindow();
        // Neither key may find a button to press: the window has to stay open and the status text
        // has to stay at its idle wording.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTest::keyClick(window.get(), Qt::Key_Return);
        QVERIFY(window->isVisible());
        QCOMPARE(child<QLabel>(*window, "lblmsg")->text(), QStringLiteral("待機中"));
        // Enter on the focused compare button presses it, as on the design's desktop
        auto* compare = child<QPushButton>(*window, "cmdhikaku");
        compare->setFocus();
        QTRY_VERIFY(compare->hasFocus());
        QTest::keyClick(compare, Qt::Key_Return);
        // With no files named, this message is the sign that the button's action ran.
        QTRY_COMPARE(child<QLabel>(*window, "lblmsg")->text(), QStringLiteral("比較ファイルを指定してください。"));
    }

    void about_box() {
        showWindow();
        bool seen = false;
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        // Queued before the trigger. The locals are captured by reference, which holds because the
        // test waits for seen before it reads them.
        onNextModal(
            [&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                QVERIFY(box);
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                buttons = box->standardButtons();
            },
            &seen);
        child<QAction>(*window, "menuhelp")->trigger();
        // open, and the window's loop goes on: a run is not held while the box is read
        QVERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        QTRY_VERIFY(seen);
        QCOMPARE(title, QStringLiteral("著作情報"));
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        const QByteArray head = QByteArray("\xE3\x82\xBD\xE3\x83\xAD\xE3\x83\x8D\xE3\x82\xA2 1.02\n\r");  // ソロネア 1.02
        QVERIFY2(text.toUtf8().startsWith(head), qPrintable(text));
        // text.size() counts UTF-16 units and head.size() counts bytes. The head is 19 bytes but
        // only 11 units, so more than 19 units means that text follows it.
        QVERIFY(text.size() > head.size());
        QVERIFY(!text.mid(15).contains(QLatin1Char('\n')));
    }

    void help_opens_by_access_key() {
        showWindow();
        bool seen = false;
        onNextModal([](QWidget* w) { QVERIFY(qobject_cast<QMessageBox*>(w)); }, &seen);
        QTest::keyClick(window.get(), Qt::Key_H, Qt::AltModifier);
        QTRY_VERIFY(seen);
    }

    void exit_and_close_box_unload_the_window() {
        showWindow();
        child<QAction>(*window, "menuexit")->trigger();
        QVERIFY(!window->isVisible());
        // Leaving by the menu hides the window but does not destroy the object, so the same one
        // can be shown again to try the close box.
        showWindow();
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
    }

    void exit_by_access_keys() {
        showWindow();
        QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        // An open menu takes the keyboard, so the letter goes to the popup and not to the window.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_X);
        QTRY_VERIFY(!window->isVisible());
    }

    // An empty string stands for closing the dialog itself; any other value is the object name of
    // the button to click.
    void options_disable_the_window_until_the_dialog_closes_data() {
        QTest::addColumn<QString>("closeBy");
        QTest::newRow("close box") << "";
        QTest::newRow("cmdok") << "cmdok";
        QTest::newRow("cmdcancel") << "cmdcancel";
    }
    void options_disable_the_window_until_the_dialog_closes() {
        QFETCH(QString, closeBy);
        showWindow();
        QTest::keyClick(window.get(), Qt::Key_O, Qt::AltModifier);
        QPointer<soronea::ui::frmop> dialog;
        // The assignment is repeated until the dialog is there. The QPointer turns null by itself
        // when the dialog is deleted, which the waits on !dialog rely on.
        QTRY_VERIFY((dialog = openOptionsDialog()));
        QVERIFY(!window->isEnabled());
        QVERIFY(!window->menuBar()->isEnabled());
        QVERIFY(!dialog->parentWidget());
        QVERIFY(dialog->isVisible());
        QVERIFY(!window->close());  // nothing reaches a disabled window
        QVERIFY(window->isVisible());
        if (closeBy.isEmpty())
            dialog->close();
        else
            QTest::mouseClick(dialog->findChild<QPushButton*>(closeBy), Qt::LeftButton);
        // Checked without waiting: the window must be usable as soon as the dialog closes, while
        // the dialog's deletion may follow later.
        QVERIFY(window->isEnabled());
        QTRY_VERIFY(!dialog);
        // Built anew at each opening, from the settings as they stand.
        settings->gHighlightColor = soronea::engine::kColorGreen;
        child<QAction>(*window, "menuop")->trigger();
        QVERIFY((dialog = openOptionsDialog()));
        // The colour was changed after the first dialog had gone, so green here means that the new
        // dialog read the settings when it was built.
        QCOMPARE(dialog->pendingColor(), soronea::engine::kColorGreen);
        QVERIFY(!window->isEnabled());
        dialog->close();
        QVERIFY(window->isEnabled());
        QTRY_VERIFY(!dialog);
    }

    // The dialog belongs to the main window for the window system: a click on the
    // disabled main window leaves the dialog in front, still centred.
    void options_dialog_stays_above_the_main_window() {
        showWindow();
        child<QAction>(*window, "menuop")->trigger();
        QPointer<soronea::ui::frmop> dialog = openOptionsDialog();
        QVERIFY(dialog);
        QVERIFY(!dialog->parentWidget());
        QVERIFY(dialog->windowHandle());
        // With no parent widget, the transient parent is what tells the window system that the
        // dialog belongs above the main window.
        QCOMPARE(dialog->windowHandle()->transientParent(), window->windowHandle());
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        const QPoint offset = dialog->frameGeometry().center() - dialog->screen()->availableGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 40, qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
        window->activateWindow();  // what a click on it does
        // Waits for the activation to come back to the dialog, which the window system does not do
        // at once.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog));
        // Takes a picture only when the variable names a directory; a normal run skips the extra
        // 300 ms and writes nothing.
        if (const QString shots = qEnvironmentVariable("SORONEA_SCREENSHOT_DIR"); !shots.isEmpty()) {
            QTest::qWait(300);
            QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/options-over-main.png");
        }
        dialog->close();
        QTRY_VERIFY(!dialog);
        window->activateWindow();
        // Once the dialog is gone, the same request must leave the main window active, so the hold
        // on activation ends with the dialog.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(window.get()));
    }

    void port_reads_boxes_and_lists() {
        child<QLineEdit>(*window, "txtfilename1")->setText(QStringLiteral("/tmp/比較.xlsx"));
        child<QLineEdit>(*window, "txtfilename2")->setText(QStringLiteral("b.xls"));
        fill(child<QListWidget>(*window, "lst2"), QStringLiteral("010"));
        // Paths come back as UTF-8 bytes, so a Japanese name has to survive the way from the text
        // box unchanged.
        QCOMPARE(window->pathText(Side::One), std::string("/tmp/比較.xlsx"));
        QCOMPARE(window->pathText(Side::Two), std::string("b.xls"));
        QCOMPARE(window->listRowCount(Side::One), 0);
        QCOMPARE(window->listRowCount(Side::Two), 3);
        // Rows count from 0, so row 2 of the three is Sheet3.
        QCOMPARE(window->listRowText(Side::Two, 2), std::string("Sheet3"));
        QVERIFY(!window->listRowSelected(Side::Two, 0));
        QVERIFY(window->listRowSelected(Side::Two, 1));
        // A row past the end is allowed: it counts as not selected, and its text is empty.
        QVERIFY(!window->listRowSelected(Side::Two, 3));
        QCOMPARE(window->listRowText(Side::Two, 5), std::string());
    }

    void port_writes_status_and_progress() {
        window->setStatusText("[Sheet1]と[Sheet2]を比較中");
        QCOMPARE(child<QLabel>(*window, "lblmsg")->text(), QStringLiteral("[Sheet1]と[Sheet2]を比較中"));
        auto* prog = child(*window, "lblprog");
        // An inch has 1440 twips, so this is 15 at 96 DPI.
        const int perPixel = 1440 / prog->logicalDpiX();
        // Widths are held between 0 and 1665: 2000 is stored as 1665 and -5 as 0.
        struct Case { int twips, stored; } cases[] = {{900, 900}, {1665, 1665}, {2000, 1665}, {-5, 0}, {0, 0}};
        for (const auto& c : cases) {
            window->setProgressWidth(c.twips);
            QCOMPARE(window->progressWidthTwips(), c.stored);
            // Adding half a pixel rounds to the nearest: 900 twips give 907 / 15 = 60 pixels, and
            // 1665 give 1672 / 15 = 111.
            QCOMPARE(prog->width(), (c.stored + perPixel / 2) / perPixel);
            // The left edge stays at 8280 / 15 = 552 while the bar grows to the right.
            QCOMPARE(prog->x(), 8280 / perPixel);
        }
    }

    void running_disables_the_commands() {
        const char* disabled[] = {"cmdhikaku", "cmddialog1", "cmddialog2", "txtfilename1",
                                  "txtfilename2", "lst1", "lst2", "cmdchooseall"};
        window->setRunning(true);
        QVERIFY(window->isRunning());
        for (const char* name : disabled) QVERIFY2(!child(*window, name)->isEnabled(), name);
        QVERIFY(!child<QAction>(*window, "menuop")->isEnabled());
        // Exit and help stay usable during a run; exit is needed to end one from the menu.
        QVERIFY(child<QAction>(*window, "menuexit")->isEnabled());
        QVERIFY(child<QAction>(*window, "menuhelp")->isEnabled());
        window->setRunning(false);
        for (const char* name : disabled) QVERIFY2(child(*window, name)->isEnabled(), name);
        QVERIFY(child<QAction>(*window, "menuop")->isEnabled());
    }

    void closing_during_a_run_requests_a_stop() {
        showWindow();
        QVERIFY(!window->stopRequested());
        window->setRunning(true);
        QVERIFY(window->close());
        // A close during a run is accepted and leaves a request to stop behind. The flag is
        // cleared again by the next start, so an old request cannot end a new run.
        QVERIFY(window->stopRequested());
        window->setRunning(false);
        window->setRunning(true);  // a new run starts afresh
        QVERIFY(!window->stopRequested());
    }

    void compare_runs_the_comparison() {
        showWindow();
        // A text of the test's own, so that the message compared below can only have been written
        // after the click.
        window->setStatusText("marker");
        QTest::mouseClick(child<QPushButton>(*window, "cmdhikaku"), Qt::LeftButton);
        QTRY_VERIFY(!window->isRunning());
        QCOMPARE(child<QLabel>(*window, "lblmsg")->text(), QStringLiteral("比較ファイルを指定してください。"));
        QVERIFY(child(*window, "cmdhikaku")->isEnabled());
    }

    void compare_runs_end_to_end() {
        struct Observer : soronea::excel::ApplicationObserver {
            // Holding the shared pointer keeps the result alive after the run, so its workbooks
            // can still be counted at the end.
            std::shared_ptr<soronea::excel::Application> shown;
            void applicationShown(const std::shared_ptr<soronea::excel::Application>& app) override { shown = app; }
            void workbookActivated(soronea::excel::Workbook&) override {}
            void workbookClosing(soronea::excel::Workbook&) override {}
        } observer;
        const auto dir = soronea::test::scratchDir();
        {
            // The inner block closes both streams, and so writes them out, before the window reads
            // the files.
            std::ofstream a(dir / "a.csv"), b(dir / "b.csv");
            for (int r = 0; r < 100; ++r) {
                a << r << ",x\n";
                // The files differ in one cell only: row 50 has x in the first and y in the
                // second.
                b << r << (r == 50 ? ",y\n" : ",x\n");
            }
        }
        window->setInstanceObserver(&observer);
        showWindow();
        child<QLineEdit>(*window, "txtfilename1")->setText(QString::fromStdString((dir / "a.csv").string()));
        child<QLineEdit>(*window, "txtfilename2")->setText(QString::fromStdString((dir / "b.csv").string()));
        // Reads the path from the box, so the boxes are filled first. The lists need a row before
        // item(0) can be selected.
        window->LoadSheetList(Side::One);
        window->LoadSheetList(Side::Two);
        child<QListWidget>(*window, "lst1")->item(0)->setSelected(true);
        child<QListWidget>(*window, "lst2")->item(0)->setSelected(true);
        // Looked at while the run yields to the event loop.
        bool sawRunning = false, commandsDisabled = false;
        // A 0 ms timer fires on each pass of the event loop. It can see isRunning as true only if
        // the comparison lets events through while it works.
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (!window->isRunning()) return;
            sawRunning = true;
            commandsDisabled = !child(*window, "cmdhikaku")->isEnabled() && !child(*window, "lst1")->isEnabled();
        });
        watch.start(0);
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::AltModifier);
        // The start has to be waited for first: the access key clicks with a delay, and until then
        // isRunning is false, so the next wait alone could pass before the run began.
        QTRY_VERIFY(observer.shown);
        QTRY_VERIFY(!window->isRunning());
        watch.stop();
        QVERIFY(sawRunning);
        QVERIFY(commandsDisabled);
        QCOMPARE(child<QLabel>(*window, "lblmsg")->text(), QStringLiteral("待機中"));
        QVERIFY(child(*window, "cmdhikaku")->isEnabled());
        QCOMPARE(observer.shown->Workbooks().Count(), 2);
        // The observer is a local of this test, while the window lives on until cleanup; the
        // pointer must not stay behind.
        window->setInstanceObserver(nullptr);
    }

    void instance_observer_is_passed_on() {
        QCOMPARE(window->instanceObserver(), nullptr);
        // Any non-null address will do, since the pointer is only stored and compared. No run may
        // start while it is set, because there is no observer behind it.
        auto* fake = reinterpret_cast<soronea::excel::ApplicationObserver*>(window.get());
        window->setInstanceObserver(fake);
        QCOMPARE(window->instanceObserver(), fake);
    }
};

SORONEA_UI_TEST(FrmMainTest);
#include "frm_main_test.moc"
