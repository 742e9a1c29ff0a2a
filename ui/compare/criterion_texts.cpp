/*
 * Forwards each text request to the engine function of the same name and converts the std::string
 * it returns to a QString, read as UTF-8, so that no wording is decided on the Qt side.
 */
#include "ui/compare/criterion_texts.h"

#include "engine/list_texts.h"

namespace soronea::ui {

QString shownValueText(const std::string& value) { return QString::fromStdString(engine::shownValueText(value)); }
QString shownSizeText(const engine::AttrText& size) { return QString::fromStdString(engine::shownSizeText(size)); }
QString shownBoldText(const engine::AttrText& bold) { return QString::fromStdString(engine::shownBoldText(bold)); }
QString shownFontText(const engine::AttrText& font) { return QString::fromStdString(engine::shownFontText(font)); }

QString shownText(engine::CriterionId id, const engine::AttrText& text) {
    return QString::fromStdString(engine::shownText(id, text));
}

}  // namespace soronea::ui
