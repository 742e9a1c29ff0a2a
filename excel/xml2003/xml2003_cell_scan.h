#pragma once
#include <cstddef>
#include <string_view>

namespace soronea::excel::xml2003 {

// One cell of a Row in the plain shape the office suite gives nearly every cell, read
// straight from the document's bytes without the tokeniser's events:
//   <Cell ss:StyleID="s21" ss:Index="4"><Data ss:Type="Number">12</Data></Cell>
//   <Cell ss:Formula="=R[-1]C+1"><Data ss:Type="Number">13</Data></Cell>
//   <Cell ss:StyleID="s22"/>
// The views point into the bytes scanned; none of them needs decoding.
struct ScannedXmlCell {
    std::string_view styleId, index, formula;  // empty when absent
    bool styled = false, hasIndex = false, hasFormula = false;
    bool hasData = false;
    std::string_view type, text;  // of the one Data child
    std::size_t end = 0;          // just past the cell in the bytes
};

// Reads the cell that starts at bytes[0] ("<Cell"). False, having read nothing that
// counts, for any other shape or where the bytes end before the cell does: an attribute
// other than ss:StyleID, ss:Index and ss:Formula or one written twice (merges, array
// ranges, links), a child other than one Data of plain text written as the suite writes
// it (comments, HTML rich text, named cells, white space between the tags), an entity,
// a CR or "]" in a value, white space other than single spaces between attributes,
// prefixes other than the suite's own. The tokeniser then reads that cell as it reads
// any, and says what is wrong with it where something is.
bool scanXmlCell(std::string_view bytes, ScannedXmlCell& cell);

// Whether rows may be read by scanXmlCell; on unless a test compares the two roads.
bool xmlCellScanOn();
void setXmlCellScan(bool on);

}  // namespace soronea::excel::xml2003
