#pragma once
#include <QString>

#include <string>

#include "engine/criteria_table.h"
#include "engine/text_form.h"

namespace soronea::ui {

// How our windows show a criterion's compared text: in words where the text form is a
// machine's ("True" is 太字), the text form itself elsewhere. Display only: the comparison,
// JSON and `--format csv` keep the text forms.
QString shownValueText(const std::string& value);        // "（空白）" for an empty cell
QString shownSizeText(const engine::AttrText& size);     // "11pt"
QString shownBoldText(const engine::AttrText& bold);     // "太字" / "標準"
QString shownFontText(const engine::AttrText& font);     // the name
// Each of the attributes reads "（混在）" where it varies inside the cell's text.

// The one of those above that shows criterion `id`'s text; a formula as its A1 text, empty
// for a cell without one; a stored value as a value.
QString shownText(engine::CriterionId id, const engine::AttrText& text);

}  // namespace soronea::ui
