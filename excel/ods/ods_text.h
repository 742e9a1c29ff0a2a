#pragma once
#include <string>
#include <vector>

#include "excel/ods/ods_pull.h"
#include "excel/ods/ods_styles.h"
#include "excel/string_pool.h"

namespace soronea::excel::ods {

// The text of a cell: its paragraphs joined by LF, white space collapsed as
// OpenDocument asks (text:s, text:tab and text:line-break are kept), annotations left
// out, and the fonts of its text:span runs.
struct CellText {
    std::string text;
    std::vector<RunFont> runs;  // one per stretch of text under one font
    bool rich = false;          // some span sets a font attribute
    bool hasParagraph = false;
};

// Called just after the Start of a cell element; reads up to and with its End.
CellText readCellText(PullParser& p, const OdsStyles& styles, const Font& cellFont);

}  // namespace soronea::excel::ods
