#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace soronea::excel::xlsx {

// One cell of a sheet part in the plain shape nearly every writer gives its cells,
// read straight from the part's bytes without the tokeniser's events:
//   <c r="B7" s="3" t="s"><f t="shared" si="0">A7+1</f><v>12</v></c>
//   <c r="C7" t="inlineStr"><is><t>text</t></is></c>
// The views point into the bytes scanned.
struct ScannedCell {
    std::string_view ref, style, type;  // raw attribute values, empty when absent
    bool hasValue = false;
    std::string_view value;  // of <v>: nothing in it needs decoding
    bool hasInline = false;
    std::string_view inlineText;  // of <is><t>: nothing in it needs decoding
    bool hasFormula = false;
    std::string_view formulaType, formulaSi, formulaRef;  // raw attribute values of <f>
    std::string_view formulaText;                         // as written
    bool formulaNeedsDecoding = false;                    // it holds a reference or a CR
    std::size_t end = 0;                                  // just past the cell in the bytes
};

// Reads the cell that starts at bytes[0] ("<" + prefix + "c"), whose elements are all
// written with `prefix` (the row's, "" or "x:"). False, having read nothing that counts,
// for any other shape or where the bytes end before the cell does: an attribute the
// plain shape does not have (cm, vm, ph, a prefixed one), a child other than v, f and
// is, a comment, CDATA, a value that needs decoding, a data table, an end tag with
// spaces. The tokeniser then reads that cell as it reads any, and says what is wrong
// with it where something is.
bool scanCell(std::string_view bytes, std::string_view prefix, ScannedCell& cell);

// Reads the shared string item that starts at bytes[0] when it is one plain text,
// "<si><t>text</t></si>" (its <t> bare or preserving space), nothing in the text needing
// decoding: gives the text as written and where the item ends. False for any other shape.
bool scanPlainItem(std::string_view bytes, std::string_view prefix, std::string_view& text, std::size_t& end);

// The reference of the cell after the last one in its row, kept as text so that a
// reference written as expected costs a comparison instead of a parse.
class NextReference {
public:
    // A new row: its first cell is expected in column 1.
    void startRow(std::uint32_t row);
    // Reads the shared string item that starts at bytes[0] when it is one plain text,
// "<si><t>text</t></si>" (its <t> bare or preserving space), nothing in the text needing
// decoding: gives the text as written and where the item ends. False for any other shape.
bool scanPlainItem(std::string_view bytes, std::string_view prefix, std::string_view& text, std::size_t& end);

// The reference of the cell after (row, col), the last one read.
    void after(std::uint32_t col);
    // ref names the cell expected: row() and col().
    bool matches(std::string_view ref) const {
        return ref.size() == size_ && std::string_view(text_, size_) == ref;
    }
    std::uint32_t row() const { return row_; }
    std::uint32_t col() const { return col_; }

private:
    void spell();

    std::uint32_t row_ = 0, col_ = 1;
    char rowDigits_[12] = {};
    std::size_t rowSize_ = 0;
    char text_[24] = {};
    std::size_t size_ = 0;
};

// Whether sheet parts may be read by scanCell; on unless a test compares the two roads.
bool cellScanOn();
void setCellScan(bool on);

}  // namespace soronea::excel::xlsx
