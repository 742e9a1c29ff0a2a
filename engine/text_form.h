#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "excel/value.h"

namespace soronea::engine {

// The text a value is compared by: numbers to 15 significant digits, "True"/"False",
// dates as "yyyy/MM/dd H:mm:ss", errors as "Error 2007".
std::string textForm(const excel::Value& value);
std::string numberText(double number);
std::string boolText(bool b);
std::string dateText(double serial);  // a 1900-system serial
// The stored value without its number format: a number or a date's serial in the shortest
// form that reads back as the same double ("0.30000000000000004"), the rest as textForm.
std::string storedText(const excel::Value& value);

// A font attribute that varies inside a cell's text has no single text: it is empty
// here and equal only to another empty one.
using AttrText = std::optional<std::string>;
AttrText sizeText(std::optional<double> size);
AttrText boldText(std::optional<bool> bold);
// A value as the office suite's formula bar shows it: "TRUE"/"FALSE", "#DIV/0!", and the
// text form otherwise. What the windows, the list and the text report show; the
// comparison keeps textForm.
std::string shownText(const excel::Value& value);
// The bold text as people read it ("太字", "標準"); the comparison keeps "True"/"False".
std::string shownBold(const std::string& boldText);
AttrText nameText(std::optional<std::string_view> name);

}  // namespace soronea::engine
