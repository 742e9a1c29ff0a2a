#pragma once
#include <string>
#include <string_view>

namespace soronea::engine {

// A text as the command-line tools print it for a terminal to show, one record a line:
// tabs, line breaks and backslashes as \t, \n, \r and \\; every other control character as
// an escape that a terminal shows rather than obeys, so that a workbook's text cannot retitle
// or clear the terminal of whoever reads it: the C0 controls and DEL as \x1b, the C1 controls
// (U+0080 to U+009F) as \u009b, and a byte that belongs to no well-formed UTF-8 sequence as
// \xff. Everything else is kept as it is.
void appendTerminalText(std::string& out, std::string_view text);
std::string terminalText(std::string_view text);

}  // namespace soronea::engine
