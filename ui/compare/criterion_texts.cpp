#include "ui/compare/criterion_texts.h"

namespace soronea::ui {
namespace {

const QString kMixed = QStringLiteral("（混在）");

}  // namespace

QString shownValueText(const std::string& value) {
    return value.empty() ? QStringLiteral("（空白）") : QString::fromStdString(value);
}

QString shownSizeText(const engine::AttrText& size) {
    return size ? QString::fromStdString(*size) + QStringLiteral("pt") : kMixed;
}

QString shownBoldText(const engine::AttrText& bold) {
    if (!bold) return kMixed;
    return QString::fromStdString(engine::shownBold(*bold));
}

QString shownFontText(const engine::AttrText& font) { return font ? QString::fromStdString(*font) : kMixed; }

QString shownText(engine::CriterionId id, const engine::AttrText& text) {
    switch (id) {
    case engine::CriterionId::Value: return shownValueText(text.value_or(std::string()));
    case engine::CriterionId::Size: return shownSizeText(text);
    case engine::CriterionId::Bold: return shownBoldText(text);
    case engine::CriterionId::Font: return shownFontText(text);
    case engine::CriterionId::Formula: return QString::fromStdString(text.value_or(std::string()));
    case engine::CriterionId::Stored: return shownValueText(text.value_or(std::string()));
    }
    return shownFontText(text);
}

}  // namespace soronea::ui
