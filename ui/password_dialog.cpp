/*
 * Asks for a password in a modal dialog and hands it on as a Secret. ask builds the dialog on the
 * stack, waits in exec, and on acceptance has takePassword move the text out of the box before the
 * dialog is destroyed. The constructor words the dialog differently for a first try and a retry.
 */
#include "ui/password_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string.h>

namespace soronea::ui {

PasswordDialog::PasswordDialog(const QString& fileName, bool wrongBefore, QWidget* parent) : QDialog(parent) {
    setObjectName("frmpassword");
    setWindowTitle(QStringLiteral("パスワード"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // After a wrong password the retry is what the user must read first.
    if (wrongBefore) {
        auto* wrong = new QLabel(QStringLiteral("パスワードが正しくありません。もう一度入力してください。"), this);
        wrong->setObjectName("lblwrong");
        layout->addWidget(wrong);
    }
    auto* message = new QLabel(QStringLiteral("「%1」はパスワードで保護されています。").arg(fileName), this);
    message->setObjectName("lblmessage");
    layout->addWidget(message);
    if (!wrongBefore) {
        auto* prompt = new QLabel(QStringLiteral("パスワードを入力してください。"), this);
        prompt->setObjectName("lblprompt");
        layout->addWidget(prompt);
    }
    auto* field = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("パスワード(&P)："), this);
    caption->setObjectName("lblpassword");
    field->addWidget(caption);
    txtpassword_ = new QLineEdit(this);
    txtpassword_->setObjectName("txtpassword");
    txtpassword_->setEchoMode(QLineEdit::Password);
    // no input method: it would see the password as it is composed
    txtpassword_->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The buddy lets Alt+P, from the &P in the caption, move the focus to the box.
    caption->setBuddy(txtpassword_);
    field->addWidget(txtpassword_);
    layout->addLayout(field);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("cmdok");
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("cmdcancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    txtpassword_->setFocus();
}

// The box still exists here, since child widgets are deleted later, by the QWidget destructor.
// This empties it after a cancel too, when ask does not call takePassword.
PasswordDialog::~PasswordDialog() { txtpassword_->clear(); }

excel::crypto::Secret PasswordDialog::takePassword() {
    QString text = txtpassword_->text();
    QByteArray utf8 = text.toUtf8();
    // Built before the bytes are wiped below. The length is in UTF-8 bytes, not characters: two
    // kana make 6.
    excel::crypto::Secret secret(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    // Unlike a plain memset, explicit_bzero is not optimised away although the bytes are not read
    // again.
    explicit_bzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
    text.fill(QChar(0));
    txtpassword_->clear();
    return secret;
}

std::optional<excel::crypto::Secret> PasswordDialog::ask(const QString& fileName, bool wrongBefore, QWidget* parent) {
    PasswordDialog dialog(fileName, wrongBefore, parent);
    // OK on an empty box still yields a Secret, made from empty text; nullopt means the dialog was
    // dismissed.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.takePassword();
}

}  // namespace soronea::ui
