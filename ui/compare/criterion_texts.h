#pragma once
#include <QString>

#include <string>

#include "engine/criteria_table.h"
#include "engine/text_form.h"

namespace soronea::ui {

// How our windows show a criterion's compared text, as engine/list_texts.h words it for the
// list and its saved reports alike.
QString shownValueText(const std::string& value);        // "（空白）" for an empty cell
QString shownSizeText(const engine::AttrText& size);     // "11pt"
QString shownBoldText(const engine::AttrText& bold);     // "太字" / "標準"
QString shownFontText(const engine::AttrText& font);     // the name
// Each of the attributes reads "（混在）" where it varies inside the cell's text.

// The one of those above that shows criterion `id`'s text; a formula as its A1 text, empty
// for a cell without one; a stored value as a value.
QString shownText(engine::CriterionId id, const engine::AttrText& text);

}  // namespace soronea::ui
