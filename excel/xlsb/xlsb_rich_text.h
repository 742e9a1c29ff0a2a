#pragma once
#include <string>
#include <vector>

#include "excel/string_pool.h"
#include "excel/style.h"
#include "excel/xlsb/biff12_records.h"

namespace soronea::excel::xlsb {

// A RichStr (a shared string item, an inline rich string): its text and, for a rich
// one, the fonts of its runs as the comparison sees them (none for a plain text); the
// phonetic runs after them are dropped. False when the body is too short for it.
bool readRichStr(Fields& f, const StyleTable& styles, std::string& text, std::vector<RunFont>& runs);

}  // namespace soronea::excel::xlsb
