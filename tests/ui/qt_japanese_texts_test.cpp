/*
 * Checks that Qt's own widget and command-line texts appear in Japanese once
 * installQtJapaneseTexts has run, and go back to English when the owner object is destroyed. Qt
 * Test calls init before and cleanup after each test slot, so every slot starts with a new owner
 * under an English default locale. The slots build stock Qt objects, gather their visible texts
 * through the two helpers and compare them as exact ordered lists, so an extra, missing or
 * reordered text fails too.
 */
#include <QAbstractButton>
#include <QCommandLineParser>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "tests/ui/registry.h"
#include "ui/qt_japanese_texts.h"

namespace {

// Searches the whole widget tree, not just direct children. Buttons without text, such as
// icon-only ones, are skipped so that they don't add empty entries to the expected lists.
QStringList buttonTexts(const QWidget& w) {
    QStringList out;
    for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (!b->text().isEmpty()) out << b->text();
    return out;
}

QStringList labelTexts(const QWidget& w) {
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>())
        if (!l->text().isEmpty()) out << l->text();
    return out;
}

}  // namespace

class QtJapaneseTextsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QObject> owner;

private slots:
    void init() {
        // An English system locale must not keep Qt's texts English.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        owner = std::make_unique<QObject>();
        QVERIFY2(soronea::ui::installQtJapaneseTexts(owner.get()),
                 "qtbase_ja.qm not found in the Qt translations folder (qt6-translations-l10n)");
    }
    void cleanup() {
        owner.reset();
        QLocale::setDefault(QLocale::system());
    }

    // `soronea --help` speaks as the windows do, though Qt's translations leave it English.
    void commandLineHelpIsJapanese() {
        QCommandLineParser parser;
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addPositionalArgument(QStringLiteral("FILE1"), QStringLiteral("ファイル1として開くブック"));
        // helpText() only returns the text, whereas showHelp() would print it and end the test
        // process.
        const QString help = parser.helpText();
        for (const char* japanese : {"使い方：", "[オプション]", "オプション：", "引数：",
                                     "このヘルプを表示します。", "バージョン情報を表示します。"})
            QVERIFY2(help.contains(QString::fromUtf8(japanese)), qPrintable(help));
        QVERIFY2(!help.contains(QStringLiteral("Displays")), qPrintable(help));
        // parse() reports the unknown option by returning false; process() would exit instead.
        QVERIFY(!parser.parse({QStringLiteral("soronea"), QStringLiteral("--nonsense")}));
        QCOMPARE(parser.errorText(), QStringLiteral("不明なオプションです：nonsense。"));
    }

    void openDialogIsJapanese() {
        QFileDialog dialog(nullptr, QString(), QDir::tempPath());
        // A native dialog would leave no Qt buttons or labels for the helpers to find.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("開く"));
        QCOMPARE(buttonTexts(dialog), (QStringList{QStringLiteral("開く(&O)"), QStringLiteral("キャンセル")}));
        QCOMPARE(labelTexts(dialog), (QStringList{QStringLiteral("アドレス:"), QStringLiteral("ファイル名(&N):"),
                                                  QStringLiteral("ファイルの種類:")}));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QCOMPARE(buttonTexts(dialog), (QStringList{QStringLiteral("保存(&S)"), QStringLiteral("キャンセル")}));
    }

    void saveQuestionIsJapanese() {
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok);
        // QMessageBox creates its standard buttons by ascending flag value, not in the order
        // written above: Ok 0x400, Yes 0x4000, No 0x10000, Cancel 0x400000.
        QCOMPARE(buttonTexts(box), (QStringList{QStringLiteral("OK"), QStringLiteral("はい(&Y)"),
                                                QStringLiteral("いいえ(&N)"), QStringLiteral("キャンセル")}));
    }

    void lineEditMenuIsJapanese() {
        QLineEdit edit;
        // The caller owns this menu.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        // An action's text may carry its shortcut after a tab: "元に戻す(&U)\tCtrl+Z" is cut to
        // "元に戻す(&U)".
        for (const QAction* a : menu->actions())
            if (!a->isSeparator()) texts << a->text().section(QLatin1Char('\t'), 0, 0);
        QCOMPARE(texts, (QStringList{QStringLiteral("元に戻す(&U)"), QStringLiteral("やり直す(&R)"),
                                     QStringLiteral("切り取り(&T)"), QStringLiteral("コピー(&C)"),
                                     QStringLiteral("貼り付け(&P)"), QStringLiteral("削除"),
                                     QStringLiteral("すべてを選択")}));
    }

    // The other window tests read Qt's English texts; the translator must go with its owner.
    void englishAgainWhenTheOwnerGoes() {
        // Must come before the box is built, since the button takes its text at creation. The
        // second reset in cleanup then acts on an empty pointer and does nothing.
        owner.reset();
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"), QMessageBox::Yes);
        QCOMPARE(buttonTexts(box), QStringList{QStringLiteral("&Yes")});
    }
};

SORONEA_UI_TEST(QtJapaneseTextsTest);
#include "qt_japanese_texts_test.moc"
