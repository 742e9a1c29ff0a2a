#include "ui/qt_japanese_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace soronea::ui {

bool installQtJapaneseTexts(QObject* owner) {
    // Named outright rather than through the locale's UI languages: the windows are
    // Japanese on every machine, so Qt's dialogs inside them must be too.
    auto* translator = new QTranslator(owner);
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace soronea::ui
