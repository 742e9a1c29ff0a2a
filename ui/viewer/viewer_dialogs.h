#pragma once
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace soronea::ui {

// What the viewer asks of the desktop. The defaults are the real dialogs; tests put
// their own answers in.
struct ViewerDialogs {
    // The save dialog: the chosen path, empty when cancelled. The dialog asks itself
    // before a file is replaced.
    std::function<QString(QWidget* parent, const QString& proposedPath, const QString& filter)> saveFileName;
    // Opens a file with the desktop's default application; false when there is none.
    std::function<bool(const QUrl& url)> openUrl;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warn;
    // A yes-or-no question; true for yes.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> ask;
    // The same for a question whose yes loses something: no is the default answer.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> askNoFirst;

    static ViewerDialogs desktop();
};

}  // namespace soronea::ui
