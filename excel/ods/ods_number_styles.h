#pragma once
#include <string>
#include <vector>

#include "excel/ods/ods_pull.h"

namespace soronea::excel::ods {

// A number style (number:number-style, date-style, percentage-style ...) as the office
// suite's format code of one section, with the styles its style:map elements apply to
// other values (the other sections), in the order listed.
struct NumberStyle {
    std::string code;
    std::vector<std::string> maps;
};

// Called just after the Start of a number style element; reads up to and with its End.
NumberStyle readNumberStyle(PullParser& p);

// Is this element one of the number styles?
bool isNumberStyle(std::string_view name);

}  // namespace soronea::excel::ods
