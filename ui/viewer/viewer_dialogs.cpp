/*
 * Supplies the viewer's real dialogs and its way of opening files. desktop() fills a ViewerDialogs
 * with lambdas over Qt's file dialog, message boxes and URL opener. Before a URL is opened,
 * hasDefaultApplication() may refuse it, which callers see as the same false as a failed opening.
 */
#include "ui/viewer/viewer_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace soronea::ui {
namespace {

// The desktop opener starts whether or not anything handles the file type, and then
// fails silently; where the desktop can be asked first, ask it.
bool hasDefaultApplication(const QUrl& url) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty() || !url.isLocalFile()) return true;
    // The type is judged by the file name alone, without reading the content.
    const QString type = QMimeDatabase().mimeTypeForFile(url.toLocalFile(), QMimeDatabase::MatchExtension).name();
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type});
    // This blocks the caller for up to three seconds. No answer counts as yes, so only a finished
    // query with empty output stops the opening.
    if (!query.waitForFinished(3000)) {
        query.kill();
        return true;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
#else
    Q_UNUSED(url);
    return true;
#endif
}

}  // namespace

ViewerDialogs ViewerDialogs::desktop() {
    ViewerDialogs d;
    d.saveFileName = [](QWidget* parent, const QString& proposed, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("名前を付けて保存"), proposed, filter);
    };
    d.openUrl = [](const QUrl& url) {
        if (!hasDefaultApplication(url)) return false;
        return QDesktopServices::openUrl(url);
    };
    d.warn = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    };
    d.ask = [](QWidget* parent, const QString& title, const QString& text) {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
               QMessageBox::Yes;
    };
    d.askNoFirst = [](QWidget* parent, const QString& title, const QString& text) {
        // Differs from ask in the default button alone: pressing Enter here answers No.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    };
    return d;
}

}  // namespace soronea::ui
