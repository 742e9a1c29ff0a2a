// Parsed formula tokens (.xls, .xlsb) rendered as the suite shows them, and the tokens
// that do not decode, which leave a reason and never a refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "excel/formula_tokens.h"

namespace {

using soronea::excel::decodeFormula;
using soronea::excel::DecodedFormula;
using soronea::excel::TokenForm;
using soronea::excel::TokenNames;
using Bytes = std::vector<std::uint8_t>;

TokenNames names() {
    TokenNames n;
    n.sheets = [](std::uint32_t ixti) { return ixti == 0 ? std::string("Other") : ixti == 1 ? "'A b':'C d'" : ""; };
    n.name = [](std::uint32_t i) { return i == 1 ? std::string("Rate") : std::string(); };
    n.externalName = [](std::uint32_t, std::uint32_t i) { return i == 1 ? std::string("_xlfn.IFERROR") : std::string(); };
    // BIFF5: the book's own sheets by number, its EXTERNSHEET entry 1 a sheet of another book
    n.legacySheets = [](std::int32_t entry, std::uint32_t first, std::uint32_t last) -> std::string {
        if (entry < 0) return first != last ? "'Other:Other sheet'" : first == 1 ? "Other" : "#REF";
        return entry == 1 ? "[1]Ext" : "";
    };
    return n;
}

struct Case {
    const char* shown;
    Bytes rgce, rgcb = {};
    TokenForm form = TokenForm::Biff8;
};

TEST(FormulaTokens, TokensRenderAsTheSuiteShowsThem) {
    const TokenNames n = names();
    const std::vector<Case> cases = {
        // references: relative, absolute, mixed, an area, a whole column, 3-D
        {"A1+$B$2+C$3", {0x24, 0, 0, 0x00, 0xC0, 0x24, 1, 0, 1, 0x00, 0x03, 0x24, 2, 0, 2, 0x40, 0x03}},
        {"SUM(A1:B3)", {0x25, 0, 0, 2, 0, 0, 0xC0, 1, 0xC0, 0x22, 1, 4, 0}},
        {"COUNT(A:A)", {0x25, 0, 0, 0xFF, 0xFF, 0, 0xC0, 0, 0xC0, 0x22, 1, 0, 0}},
        {"Other!A1+'A b':'C d'!$A$1:$B$2",
         {0x3A, 0, 0, 0, 0, 0, 0xC0, 0x3B, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0x03}},
        // operators with the file's parentheses, and those the precedence needs without them
        {"(1+2)*3", {0x1E, 1, 0, 0x1E, 2, 0, 0x03, 0x15, 0x1E, 3, 0, 0x05}},
        {"(1+2)*3", {0x1E, 1, 0, 0x1E, 2, 0, 0x03, 0x1E, 3, 0, 0x05}},
        {"1-(2-3)", {0x1E, 1, 0, 0x1E, 2, 0, 0x1E, 3, 0, 0x04, 0x04}},
        {"(-A1^2)%", {0x24, 0, 0, 0, 0xC0, 0x13, 0x1E, 2, 0, 0x07, 0x14}},
        {"1<>2&\"a\"\"b\"", {0x1E, 1, 0, 0x1E, 2, 0, 0x17, 3, 0, 'a', '"', 'b', 0x08, 0x0E}},
        // constants
        {"TRUE+#DIV/0!+0.5+1E+100", {0x1D, 1, 0x1C, 0x07, 0x03, 0x1F, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 0x03, 0x1F, 0x7D, 0xC3, 0x94, 0x25, 0xAD, 0x49, 0xB2, 0x54, 0x03}},
        {"SUM({1,2;\"x\",TRUE})",
         {0x60, 0, 0, 0, 0, 0, 0, 0, 0x22, 1, 4, 0},
         {1, 1, 0, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x02, 1, 0, 0, 'x', 0x04, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"1000000+0.0001", {0x1F, 0, 0, 0, 0, 0x80, 0x84, 0x2E, 0x41, 0x1F, 0x2D, 0x43, 0x1C, 0xEB, 0xE2, 0x36, 0x1A, 0x3F, 0x03}},
        // functions: fixed, variable, SUM of one argument, a missing argument, by name
        {"ABS(-1)", {0x1E, 1, 0, 0x13, 0x21, 0x18, 0}},
        {"IF(A1,,2)", {0x24, 0, 0, 0, 0xC0, 0x16, 0x1E, 2, 0, 0x22, 3, 1, 0}},
        {"SUM(A1:A2)", {0x25, 0, 0, 1, 0, 0, 0xC0, 0, 0xC0, 0x19, 0x10, 0, 0}},
        {"_xlfn.IFERROR(A1,0)", {0x39, 0, 0, 1, 0, 0, 0, 0x24, 0, 0, 0, 0xC0, 0x1E, 0, 0, 0x22, 3, 0xFF, 0}},
        {"Rate*2", {0x23, 1, 0, 0, 0, 0x1E, 2, 0, 0x05}},
        // a shared formula's offsets from its cell (C5): one row up, one column left
        {"B4", {0x2C, 0xFF, 0xFF, 0xFF, 0xC0}},
        // BIFF5: 3-D references name an EXTERNSHEET entry (negative: this book) and sheets
        // by number, external names the entry they follow
        {"Other!A1", {0x3A, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0xC0, 0x00}, {}, TokenForm::Biff5},
        {"'Other:Other sheet'!$A$1:$B$2",
         {0x3B, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 1, 0, 0, 1},
         {},
         TokenForm::Biff5},
        {"[1]Ext!B2", {0x3A, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0xC0, 0x01}, {}, TokenForm::Biff5},
        {"#REF!#REF!", {0x3C, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}, {}, TokenForm::Biff5},
        {"_xlfn.IFERROR(A1,0)",
         {0x39, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x24, 0x00, 0xC0, 0x00, 0x1E, 0, 0,
          0x22, 3, 0xFF, 0},
         {},
         TokenForm::Biff5},
        {"Rate", {0x39, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, TokenForm::Biff5},
        {"COUNT(A:A)", {0x25, 0x00, 0xC0, 0xFF, 0xFF, 0x00, 0x00, 0x22, 1, 0, 0}, {}, TokenForm::Biff5},
        // .xlsb: rows of four bytes, strings of 16-bit units
        {"A1048576&\"\xc3\xa9\"", {0x24, 0xFF, 0xFF, 0x0F, 0, 0, 0xC0, 0x17, 1, 0, 0xE9, 0, 0x08}, {}, TokenForm::Biff12},
        {"SUM(XFD1:XFD2)", {0x25, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x22, 1, 4, 0}, {}, TokenForm::Biff12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const DecodedFormula d = decodeFormula(c.rgce, c.rgcb, 5, 3, c.form, n);
        EXPECT_EQ(d.kind, DecodedFormula::Kind::Text) << d.text;
        EXPECT_EQ(d.text, c.shown);
    }
}

TEST(FormulaTokens, SharedCellsNameTheirFirstCell) {
    const TokenNames n = names();
    const DecodedFormula biff8 = decodeFormula(Bytes{0x01, 4, 0, 2, 0}, {}, 9, 9, TokenForm::Biff8, n);
    EXPECT_EQ(biff8.kind, DecodedFormula::Kind::Shared);
    EXPECT_EQ(biff8.row, 5u);
    EXPECT_EQ(biff8.col, 3u);
    // .xlsb keeps the column in the data after the tokens
    const DecodedFormula biff12 = decodeFormula(Bytes{0x02, 4, 0, 0, 0}, Bytes{2, 0, 0, 0}, 9, 9, TokenForm::Biff12, n);
    EXPECT_EQ(biff12.kind, DecodedFormula::Kind::Table);
    EXPECT_EQ(biff12.row, 5u);
    EXPECT_EQ(biff12.col, 3u);
}

TEST(FormulaTokens, TokensThatDoNotDecodeSayWhy) {
    const TokenNames n = names();
    const std::vector<std::pair<Bytes, const char*>> cases = {
        {{0x24, 0, 0}, "ends inside a token"},
        {{0x18, 0, 0}, "unknown token 0x18"},
        {{0x21, 0xFF, 0x03}, "past the table"},
        {{0x1E, 1, 0, 0x1E, 2, 0}, "leaves 2 operands"},
        {{0x03}, "without its operand"},
        {{0x23, 7, 0, 0, 0}, "name 7"},
        {{0x3A, 9, 0, 0, 0, 0, 0}, "sheet entry 9"},
        {{0x22, 5, 4, 0}, "without its arguments"},
        {{}, "no tokens"},
    };
    for (const auto& [bytes, why] : cases) {
        const DecodedFormula d = decodeFormula(bytes, {}, 1, 1, TokenForm::Biff8, n);
        EXPECT_EQ(d.kind, DecodedFormula::Kind::Bad) << why;
        EXPECT_NE(d.text.find(why), std::string::npos) << d.text;
    }
    const std::vector<std::pair<Bytes, const char*>> biff5 = {
        {{0x3A, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0}, "sheet entry 9"},
        {{0x3A, 0xFF, 0xFF, 0, 0, 0}, "ends inside a token"},
        {{0x39, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "external name 7"},
    };
    for (const auto& [bytes, why] : biff5) {
        const DecodedFormula d = decodeFormula(bytes, {}, 1, 1, TokenForm::Biff5, n);
        EXPECT_EQ(d.kind, DecodedFormula::Kind::Bad) << why;
        EXPECT_NE(d.text.find(why), std::string::npos) << d.text;
    }
}

}  // namespace
