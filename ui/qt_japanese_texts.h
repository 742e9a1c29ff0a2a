#pragma once

class QObject;

namespace soronea::ui {

// Makes Qt's own texts (file dialogs, message box buttons, context menus) Japanese,
// whatever the system locale, from the toolkit's translations folder. The translator
// is a child of `owner` and stops translating when `owner` goes. False, and Qt's
// texts stay English, when the translations are not installed (the command line's
// help is Japanese all the same).
bool installQtJapaneseTexts(QObject* owner);

}  // namespace soronea::ui
