#include "ui/viewer/viewer_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace soronea::ui {

ViewerDialogs ViewerDialogs::desktop() {
    ViewerDialogs d;
    d.saveFileName = [](QWidget* parent, const QString& proposed, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("名前を付けて保存"), proposed, filter);
    };
    d.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    d.warn = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    };
    return d;
}

}  // namespace soronea::ui
