// A formula's two texts: the relative form it is stored and compared in, and the A1 form
// shown for its cell; and the sheet's table that holds each relative form once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "excel/formula_text.h"
#include "excel/ods/ods_formula.h"
#include "excel/sheet.h"

namespace {

using soronea::excel::a1Formula;
using soronea::excel::relativeFormula;

TEST(FormulaText, ReferencesBecomeOffsetsAndComeBackForAnyCell) {
    struct Case {
        const char* a1;
        std::uint32_t row, col;
        const char* relative;
        std::uint32_t atRow, atCol;  // where the relative form is shown again
        const char* shown;
    };
    const Case cases[] = {
        {"=SUM(B2:B9)", 10, 2, "SUM(R[-8]C:R[-1]C)", 11, 2, "=SUM(B3:B10)"},
        {"$A$1+A$1+$A1+A1", 2, 2, "R1C1+R1C[-1]+R[-1]C1+R[-1]C[-1]", 5, 4, "=$A$1+C$1+$A4+C4"},
        {"SUM(A:A)+SUM($1:3)", 1, 2, "SUM(C[-1]:C[-1])+SUM(R1:R[2])", 2, 3, "=SUM(B:B)+SUM($1:4)"},
        // Names, functions and numbers that look like references stay as written.
        {"LOG10(A1)+Sales2020+1E5+ATAN2(1,2)+TRUE", 1, 1, "LOG10(RC)+Sales2020+1E5+ATAN2(1,2)+TRUE", 2, 2,
         "=LOG10(B2)+Sales2020+1E5+ATAN2(1,2)+TRUE"},
        // Strings, quoted sheet names and structured references are kept whole.
        {"\"A1\"&'A1 b'!B2&Sheet2!$C$3&T[[#This Row],[A1]]", 1, 1, "\"A1\"&'A1 b'!R[1]C[1]&Sheet2!R3C3&T[[#This Row],[A1]]",
         1, 1, "=\"A1\"&'A1 b'!B2&Sheet2!$C$3&T[[#This Row],[A1]]"},
        {"#REF!+Sheet1:Sheet3!XFD1048576", 1, 1, "#REF!+Sheet1:Sheet3!R[1048575]C[16383]", 1, 1,
         "=#REF!+Sheet1:Sheet3!XFD1048576"},
        // Prefixes of newer functions are not shown.
        {"_xlfn.STDEV.S(A1:A3)+_xlfn._xlws.SORT(B1:B2)", 1, 3, "STDEV.S(RC[-2]:R[2]C[-2])+SORT(RC[-1]:R[1]C[-1])", 1, 3,
         "=STDEV.S(A1:A3)+SORT(B1:B2)"},
        // A reference that leaves the grid from the cell it is shown for.
        {"A1", 2, 2, "R[-1]C[-1]", 1, 1, "=#REF!"},
        // Past the grid is a name, not a reference.
        {"XFE1+A1048577", 1, 1, "XFE1+A1048577", 1, 1, "=XFE1+A1048577"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a1);
        EXPECT_EQ(relativeFormula(c.a1, c.row, c.col), c.relative);
        EXPECT_EQ(a1Formula(c.relative, c.atRow, c.atCol), c.shown);
    }
}

TEST(FormulaText, NewerFunctionsGetThePrefixesAPackageWritesAndNothingElseChanges) {
    const std::pair<const char*, const char*> cases[] = {
        // the 2007 set, IFERROR and SUMIFS among it, has no prefix
        {"=SUM(A1:A3)+IFERROR(B1,0)+SUMIFS(C:C,D:D,1)", "=SUM(A1:A3)+IFERROR(B1,0)+SUMIFS(C:C,D:D,1)"},
        {"=XLOOKUP(A1,B:B,C:C)", "=_xlfn.XLOOKUP(A1,B:B,C:C)"},
        {"CONCAT(A1,\"x\")&TEXTJOIN(\",\",TRUE,A1:A3)", "_xlfn.CONCAT(A1,\"x\")&_xlfn.TEXTJOIN(\",\",TRUE,A1:A3)"},
        // the worksheet-function pair, dotted names, any case, nested in each other and in old ones
        {"=SUM(SORT(FILTER(A1:A9,B1:B9>0)))", "=SUM(_xlfn._xlws.SORT(_xlfn._xlws.FILTER(A1:A9,B1:B9>0)))"},
        {"=IF(ifs(A1>0,STDEV.S(B:B)),Z.TEST(C:C,1))", "=IF(_xlfn.ifs(A1>0,_xlfn.STDEV.S(B:B)),_xlfn.Z.TEST(C:C,1))"},
        // already prefixed, as a file or a copy kept it: unchanged
        {"=_xlfn.XLOOKUP(A1,B:B,C:C)+_xlfn._xlws.SORT(D1:D2)", "=_xlfn.XLOOKUP(A1,B:B,C:C)+_xlfn._xlws.SORT(D1:D2)"},
        // words that only look like newer functions: strings, names, structured references,
        // another sheet's name, a function of another book
        {"=\"XLOOKUP(\"&'IFS(x'!A1&CONCAT_X&CONCAT+T[[#This Row],[SORT(]]",
         "=\"XLOOKUP(\"&'IFS(x'!A1&CONCAT_X&CONCAT+T[[#This Row],[SORT(]]"},
        {"=[1]Book!XLOOKUP(1)+Sheet2!IFS", "=[1]Book!XLOOKUP(1)+Sheet2!IFS"},
        {"=XOR1+XOR(TRUE)+1E5", "=XOR1+_xlfn.XOR(TRUE)+1E5"},
        {"", ""},
    };
    for (const auto& [shown, written] : cases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(soronea::excel::prefixedFormula(shown), written);
        // what a reader shows of the written text is the text it was given, prefixes aside
        if (*shown) {
            EXPECT_EQ(a1Formula(relativeFormula(written, 1, 1), 1, 1).substr(1),
                      a1Formula(relativeFormula(shown, 1, 1), 1, 1).substr(1));
        }
    }
}

TEST(FormulaText, R1C1InAnyOfItsSpellingsReadsAsA1) {
    // XML Spreadsheet 2003 writes R1C1; "RC" and "R[0]C[0]" are the same cell, a lone row
    // or column is the whole of it.
    EXPECT_EQ(a1Formula("=SUM(R[-2]C:R[-1]C)+RC[1]+R[0]C[0]", 3, 1), "=SUM(A1:A2)+B3+A3");
    EXPECT_EQ(a1Formula("=R2C3*R[1]+C[-1]+RAND()+COUNT(C1)", 1, 2), "=$C$2*2:2+A:A+RAND()+COUNT($A:$A)");
}

TEST(SheetFormulas, AFilledFormulaIsHeldOnceAndEachCellShowsItsOwnReferences) {
    soronea::excel::Sheet sheet;
    auto& f = sheet.formulas();
    for (std::uint32_t row = 2; row <= 1000; ++row)
        f.set(row, 2, f.intern(relativeFormula(std::string("A").append(std::to_string(row - 1)).append("*$C$1"), row, 2)));
    f.set(1, 4, f.internArray(relativeFormula("SUM(A1:A3*B1:B3)", 1, 4)));
    f.set(1, 5, f.internBad("token 0xff unknown"));
    sheet.finish();
    EXPECT_EQ(f.textCount(), 3u);
    EXPECT_EQ(f.cellCount(), 1001u);
    EXPECT_EQ(sheet.formulaAt(500, 2), "=A499*$C$1");
    EXPECT_EQ(sheet.formulaAt(1, 4), "{=SUM(A1:A3*B1:B3)}");
    EXPECT_EQ(sheet.formulaAt(1, 5), "#FORMULA?");
    EXPECT_EQ(f.problem(*f.at(1, 5)), "token 0xff unknown");
    EXPECT_FALSE(f.problem(*f.at(2, 2)));
    EXPECT_FALSE(sheet.formulaAt(1, 2));
}

TEST(SheetFormulas, EachCellFindsItsOwnFormulaWhateverOrderAndGapsTheyCameIn) {
    soronea::excel::Sheet sheet;
    auto& f = sheet.formulas();
    const auto a = f.intern("R[1]C"), b = f.intern("RC[1]"), c = f.intern("R1C1");
    // out of order, a place given twice (the last wins), gaps in a row and between rows
    f.set(9, 4, c);
    f.set(2, 1, a);
    f.set(2, 3, b);
    f.set(2, 4, a);
    f.set(2, 3, c);
    f.set(2, 6, b);
    f.set(1'000'000, 2, a);
    sheet.finish();
    const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::optional<std::uint32_t>>> cases = {
        {2, 1, a}, {2, 2, std::nullopt}, {2, 3, c}, {2, 4, a}, {2, 5, std::nullopt}, {2, 6, b}, {2, 7, std::nullopt},
        {1, 1, std::nullopt}, {9, 4, c}, {9, 3, std::nullopt}, {500'000, 2, std::nullopt}, {1'000'000, 2, a},
        {1'000'001, 2, std::nullopt}};
    for (const auto& [row, col, want] : cases) EXPECT_EQ(f.at(row, col), want) << row << "," << col;
    EXPECT_EQ(f.cellCount(), 6u);
    // given one more after it was finished, and finished again
    f.set(2, 2, b);
    sheet.formulas().finish();
    EXPECT_EQ(f.at(2, 2), b);
    EXPECT_EQ(f.at(2, 3), c);
}

TEST(SheetFormulas, ACellBelowAnotherFindsItsRelativeFormWithoutConvertingOnlyWhenItIsTheSame) {
    // Each column is read from the top; every cell must get the relative form its own text
    // converts to, whether the one above it shares it or only looks alike.
    struct Step {
        std::uint32_t row;
        const char* a1;
    };
    const std::vector<std::vector<Step>> columns = {
        {{1, "A1+1+0*$A$1"}, {2, "A2+1+0*$A$1"}, {3, "A3+1+0*$A$1"}, {7, "A7+1+0*$A$1"}},
        {{9, "=A9"}, {10, "=A10"}, {11, "=A10"}, {100, "=A100"}, {101, "=A11"}},
        {{1, "A1+5"}, {2, "A2+6"}, {3, "A3+6"}},                 // a constant is not a row
        {{1, "A$1"}, {2, "A$2"}, {3, "A$2"}},                    // nor an absolute one
        {{1, "SUM(1:3)"}, {2, "SUM(2:4)"}, {3, "SUM(3:4)"}},      // rows of a row range
        {{1, "\"A1\"&A1"}, {2, "\"A1\"&A2"}, {3, "\"A3\"&A3"}},  // text is text
        {{1, "LOG10(A1)"}, {2, "LOG10(A2)"}, {3, "LOG10(B3)"}},
        {{2, "Sheet2!A1:B1"}, {3, "Sheet2!A2:B2"}, {4, "'My sheet'!A3:B3"}},
        {{1048575, "A1048575"}, {1048576, "A1048576"}},
        {{1, "A1048576"}, {2, "A1048577"}},                      // past the grid: a name
        {{5, "A4"}, {6, "A5"}, {7, "A6*A7"}, {8, "A7*A8"}, {9, "A8*A8"}},
    };
    for (std::size_t c = 0; c < columns.size(); ++c) {
        soronea::excel::Sheet sheet;
        auto& f = sheet.formulas();
        const auto col = static_cast<std::uint32_t>(c + 1);
        for (const Step& s : columns[c]) {
            SCOPED_TRACE(std::string(s.a1) + " at row " + std::to_string(s.row));
            EXPECT_EQ(f.relative(f.internA1(s.a1, s.row, col)), relativeFormula(s.a1, s.row, col));
        }
    }
}

}  // namespace

TEST(OdsFormulaText, OpenFormulaReadsInA1) {
    using soronea::excel::ods::odsFormulaToA1;
    const std::pair<const char*, const char*> cases[] = {
        {"of:=SUM([.A1:.B2];[$Sheet2.C3])", "=SUM(A1:B2,Sheet2!C3)"},
        {"of:=[$'My sheet'.$A$1:'My sheet'.B2]&\"[.A1];x\"", "='My sheet'!$A$1:B2&\"[.A1];x\""},
        {"of:=SUM([$S1.A1:$S3.A1])", "=SUM(S1:S3!A1:A1)"},
        {"of:=SUM([.A1:.B2]~[.D4]);SUM([.A1:.B2]![.B1:.C2])", "=SUM(A1:B2,D4),SUM(A1:B2 B1:C2)"},
        {"of:=SUM({1;2|3;4})+TRUE()", "=SUM({1,2;3,4})+TRUE"},
        {"of:=COM.MICROSOFT.CONCAT([.A1];[.#REF!])", "=CONCAT(A1,#REF!)"},
        {"msoxl:=A1+B1", "=A1+B1"},
        {"of:=ERROR.TYPE(#VALUE!)+$$Rate+ISNA(#N/A)", "=ERROR.TYPE(#VALUE!)+Rate+ISNA(#N/A)"},
        {"of:=LEGACY.CHIDIST([.C9];2)", "=CHIDIST(C9,2)"},
    };
    for (const auto& [ods, a1] : cases) EXPECT_EQ(odsFormulaToA1(ods), a1) << ods;
}

TEST(FormulaText, FormulasMovedDownByAnInsertedRowKeepTheirRelativeForm) {
    // Before: B1:B3 =A1*2.., C1 =$A$1. After a row inserted above: B2:B4 =A2*2..; C2 keeps
    // $A$1 (a reference that now names another cell), D2 names the same cell as before.
    for (std::uint32_t row = 1; row <= 3; ++row) {
        const std::string before = std::string("A").append(std::to_string(row)).append("*2");
        const std::string after = std::string("A").append(std::to_string(row + 1)).append("*2");
        EXPECT_EQ(relativeFormula(before, row, 2), relativeFormula(after, row + 1, 2)) << row;
    }
    EXPECT_NE(relativeFormula("$A$1", 1, 3), relativeFormula("$A$2", 2, 3));
    EXPECT_EQ(relativeFormula("$A$1", 1, 3), relativeFormula("$A$1", 2, 3));
    EXPECT_EQ(relativeFormula("A1", 1, 4), relativeFormula("A2", 2, 4));
}
