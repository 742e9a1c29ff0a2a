/*
 * Builds a modal password prompt and turns its outcome into an optional Secret. ask() runs the
 * dialog on its own stack frame, and only an accepted run goes on to takePassword(), which encodes
 * the typed text as UTF-8 and empties the box. The button box is wired to accept() and reject(),
 * which end exec() with the result that ask() tests.
 */
#include "ui/password_dialog.h"

#include <QDialogButtonBox>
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
    auto* message = new QLabel(QStringLiteral("「%1」はパスワードで保護されています。").arg(fileName), this);
    message->setObjectName("lblmessage");
    layout->addWidget(message);
    if (wrongBefore) {
        auto* wrong = new QLabel(QStringLiteral("パスワードが違います。"), this);
        wrong->setObjectName("lblwrong");
        layout->addWidget(wrong);
    }
    txtpassword_ = new QLineEdit(this);
    txtpassword_->setObjectName("txtpassword");
    txtpassword_->setEchoMode(QLineEdit::Password);
    // no input method: it would see the password as it is composed
    txtpassword_->setAttribute(Qt::WA_InputMethodEnabled, false);
    layout->addWidget(txtpassword_);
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

PasswordDialog::~PasswordDialog() { txtpassword_->clear(); }

excel::crypto::Secret PasswordDialog::takePassword() {
    QString text = txtpassword_->text();
    QByteArray utf8 = text.toUtf8();
    // The view points into utf8's buffer, so the Secret has to be built before that buffer is
    // zeroed. The length counts UTF-8 bytes, not characters: "é" gives 2.
    excel::crypto::Secret secret(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    explicit_bzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
    text.fill(QChar(0));
    txtpassword_->clear();
    return secret;
}

std::optional<excel::crypto::Secret> PasswordDialog::ask(const QString& fileName, bool wrongBefore, QWidget* parent) {
    PasswordDialog dialog(fileName, wrongBefore, parent);
    // Cancel, Escape and closing the window all give nullopt, while OK on an empty box gives a
    // Secret built from zero bytes, so a caller can tell the two apart.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.takePassword();
}

}  // namespace soronea::ui
