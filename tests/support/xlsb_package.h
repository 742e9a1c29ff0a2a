#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/zip_package.h"

// Binary workbooks (.xlsb) laid out by hand, for fixtures of a shape or size no independent
// writer makes: a package around given sheet parts, and the fields their records hold.
namespace soronea::test {

std::string le32(std::uint32_t v);
// An XLWideString of ASCII text: a count of UTF-16 units, then the units.
std::string wideString(const std::string& ascii);

// The parts of a binary workbook of the given sheet parts (sheets S1, S2, ...), with a
// shared-string part when given.
ZipParts xlsbParts(std::vector<std::string> sheets, std::string sharedStrings = "");

}  // namespace soronea::test
