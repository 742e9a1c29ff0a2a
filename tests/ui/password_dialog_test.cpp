// The password dialog through the real main window: a protected workbook's list load asks,
// a wrong password asks again saying so, cancel says the file is protected, and the run
// after the list does not ask again.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/comparison_settings.h"
#include "excel/application.h"
#include "tests/support/corpus.h"
#include "tests/support/protected_fixtures.h"
#include "tests/ui/registry.h"
#include "ui/frm_main.h"

using soronea::engine::ComparisonSettings;
using soronea::engine::Side;
using soronea::ui::FrmMain;
namespace fs = std::filesystem;

namespace {

// Answers each password dialog as it shows: types a password and presses OK, or presses
// キャンセル (an empty answer); records what each dialog said.
class DialogAnswers : public QObject {
public:
    explicit DialogAnswers(std::deque<std::optional<QString>> answers) : answers_(std::move(answers)) {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] { answer(); });
        timer_.start();
    }
    QStringList seen;  // title | message | the wrong-password line, if any

private:
    void answer() {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != "frmpassword" || d == last_ || answers_.empty()) return;
        last_ = d;
        auto* wrong = d->findChild<QLabel*>("lblwrong");
        seen << d->windowTitle() + " | " + d->findChild<QLabel*>("lblmessage")->text() +
                    (wrong ? " | " + wrong->text() : QString());
        auto* box = d->findChild<QLineEdit*>("txtpassword");
        const std::optional<QString> a = answers_.front();
        answers_.pop_front();
        if (!a) {
            QTest::mouseClick(d->findChild<QPushButton*>("cmdcancel"), Qt::LeftButton);
            return;
        }
        if (box->echoMode() != QLineEdit::Password) seen << "not masked";
        QTest::keyClicks(box, *a);
        QTest::mouseClick(d->findChild<QPushButton*>("cmdok"), Qt::LeftButton);
    }
    std::deque<std::optional<QString>> answers_;
    QTimer timer_;
    QPointer<QDialog> last_;
};

}  // namespace

class PasswordDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ComparisonSettings> settings;
    std::unique_ptr<FrmMain> window;
    fs::path dir;
    std::string protectedPath, plainPath;

    template <class T>
    T* child(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }
    QString status() const { return child<QLabel>("lblmsg")->text(); }
    QListWidget* list(Side s) const { return child<QListWidget>(s == Side::One ? "lst1" : "lst2"); }
    void loadList(Side side, const std::string& file) {
        child<QLineEdit>(side == Side::One ? "txtfilename1" : "txtfilename2")->setText(QString::fromStdString(file));
        window->LoadSheetList(side);
    }
    QString message() const {
        return QStringLiteral("パスワード | 「%1」はパスワードで保護されています。")
            .arg(QString::fromStdString(fs::path(protectedPath).filename().string()));
    }

private slots:
    void initTestCase() {
        dir = soronea::test::scratchDir();
        plainPath = (dir / "plain.xlsx").string();
        protectedPath = soronea::test::protectedXlsx(plainPath, "s3cret");
    }
    void init() {
        settings = std::make_unique<ComparisonSettings>();
        window = std::make_unique<FrmMain>(*settings);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        window.reset();
        settings.reset();
    }

    void aWrongPasswordAsksAgainAndTheRunDoesNotAsk() {
        DialogAnswers answers({QStringLiteral("wrong"), QStringLiteral("s3cret")});
        loadList(Side::One, protectedPath);
        QCOMPARE(answers.seen, (QStringList{message(), message() + QStringLiteral(" | パスワードが正しくありません。もう一度入力してください。")}));
        QCOMPARE(list(Side::One)->count(), 2);
        QCOMPARE(status(), QStringLiteral("待機中"));

        loadList(Side::Two, protectedPath);  // the same file: the password is known
        QCOMPARE(answers.seen.size(), 2);
        list(Side::One)->item(0)->setSelected(true);
        list(Side::Two)->item(1)->setSelected(true);
        QTest::mouseClick(child<QPushButton>("cmdhikaku"), Qt::LeftButton);
        QTRY_VERIFY(!window->isRunning());
        QCOMPARE(status(), QStringLiteral("待機中"));
        QCOMPARE(answers.seen.size(), 2);  // neither side of the run, nor its copy, asked
    }

    void cancelSaysTheFileIsProtectedAndClearsTheList() {
        loadList(Side::One, plainPath);
        loadList(Side::Two, plainPath);
        QCOMPARE(list(Side::One)->count(), 2);
        list(Side::One)->item(0)->setSelected(true);
        DialogAnswers answers({std::nullopt});
        loadList(Side::One, protectedPath);
        QCOMPARE(answers.seen, QStringList{message()});
        QCOMPARE(status(), QStringLiteral("ファイル1を開けません。パスワードで保護されています。"));
        // the other file's sheets are not left to be taken for this one's
        QCOMPARE(list(Side::One)->count(), 0);
        QCOMPARE(list(Side::Two)->count(), 2);
        // a run then has nothing of side 1 to compare, and asks nothing
        list(Side::Two)->item(0)->setSelected(true);
        QTest::mouseClick(child<QPushButton>("cmdhikaku"), Qt::LeftButton);
        QTRY_COMPARE(status(), QStringLiteral("比較するシートを選択してください。"));
        QCOMPARE(answers.seen.size(), 1);
        // the password was never given: the next load asks again
        DialogAnswers again({QStringLiteral("s3cret")});
        loadList(Side::One, protectedPath);
        QCOMPARE(again.seen, QStringList{message()});
    }
};

SORONEA_UI_TEST(PasswordDialogTest);
#include "password_dialog_test.moc"
