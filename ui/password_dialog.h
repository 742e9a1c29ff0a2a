#pragma once
#include <QDialog>

#include <optional>

#include "excel/crypto/secret.h"

class QLabel;
class QLineEdit;

namespace soronea::ui {

// "パスワード": asks for the password of a protected workbook, the file named by its file
// name; after a wrong one it says so. The typed text is masked and leaves the box only as
// a Secret.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    PasswordDialog(const QString& fileName, bool wrongBefore, QWidget* parent = nullptr);
    ~PasswordDialog() override;

    // Shows the dialog modally: the password typed, or empty when cancelled.
    static std::optional<excel::crypto::Secret> ask(const QString& fileName, bool wrongBefore, QWidget* parent);
    // What was typed, taken out of the box (which is then empty).
    excel::crypto::Secret takePassword();

private:
    QLineEdit* txtpassword_;
};

}  // namespace soronea::ui
