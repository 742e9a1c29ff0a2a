#pragma once
#include <cstddef>
#include <string_view>

namespace soronea::excel::ods {

// One cell of a table row in the plain shape the office suites give nearly every cell,
// read straight from content.xml's bytes without the tokeniser's events:
//   <table:table-cell table:style-name="ce1" office:value-type="float" office:value="12"
//       calcext:value-type="float"><text:p>12</text:p></table:table-cell>
//   <table:table-cell table:number-columns-repeated="1004"/>
// The views point into the bytes scanned; none of them needs decoding.
struct ScannedOdsCell {
    std::string_view styleName, repeated;               // table: attributes, empty when absent
    bool styled = false, hasRepeated = false;
    std::string_view valueType, calcType;               // office:value-type, calcext:value-type
    std::string_view value, dateValue, timeValue, booleanValue;
    bool hasStringValue = false;
    std::string_view stringValue;
    bool hasFormula = false;
    std::string_view formula;                           // table:formula as written
    bool hasParagraph = false;
    std::string_view text;  // of the one text:p, as the cell's text reads it: nothing collapses
    std::size_t end = 0;    // just past the cell in the bytes
};

// Reads the cell that starts at bytes[0] ("<table:table-cell"). False, having read
// nothing that counts, for any other shape or where the bytes end before the cell does:
// an attribute the plain shape has not (spans, validations, matrices, one written
// twice), a child other than one text:p of plain text (annotations, spans, text:s), a
// paragraph whose white space the cell's text would collapse, an entity or a CR in a
// value, white space other than single spaces between attributes. The tokeniser then
// reads that cell as it reads any, and says what is wrong with it where something is.
bool scanOdsCell(std::string_view bytes, ScannedOdsCell& cell);

// Whether tables may be read by scanOdsCell; on unless a test compares the two roads.
bool odsCellScanOn();
void setOdsCellScan(bool on);

}  // namespace soronea::excel::ods
