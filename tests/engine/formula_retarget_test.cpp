// A formula copied to another cell, or to the other workbook's cell, as a paste writes it.
#include <gtest/gtest.h>

#include "engine/formula_retarget.h"

namespace {

using soronea::engine::retargetedFormula;
using soronea::excel::CellAt;

TEST(FormulaRetarget, RelativeReferencesFollowTheCellAbsoluteOnesStay) {
    struct Case {
        const char* a1;
        CellAt from, to;
        const char* pasted;
    };
    const Case cases[] = {
        // The same place on the other side: nothing moves.
        {"=SUM(B2:B9)*$C$1", {10, 2}, {10, 2}, "=SUM(B2:B9)*$C$1"},
        // A row inserted above on the other side: the copy lands one row lower.
        {"=SUM(B2:B9)*$C$1", {10, 2}, {11, 2}, "=SUM(B3:B10)*$C$1"},
        {"$A$1+A$1+$A1+A1", {2, 2}, {5, 4}, "=$A$1+C$1+$A4+C4"},
        {"=SUM(A:A)+SUM($1:3)", {1, 2}, {2, 3}, "=SUM(B:B)+SUM($1:4)"},
        // Other sheets' references move as the paste moves them; their prefixes stay.
        {"='Q1 data'!B2+Sheet2!$C$3+Sheet1:Sheet3!A1", {1, 1}, {3, 2}, "='Q1 data'!C4+Sheet2!$C$3+Sheet1:Sheet3!B3"},
        // A file's prefixes of newer functions go into the copy as the file wrote them.
        {"=_xlfn.STDEV.S(A1:A3)+_xlfn._xlws.SORT(B1:B2)", {1, 3}, {2, 3}, "=_xlfn.STDEV.S(A2:A4)+_xlfn._xlws.SORT(B2:B3)"},
        // Strings, names and structured references that look like references are not ones.
        {"=\"A1\"&LOG10(A1)&Sales2020&T[[#This Row],[A1]]", {1, 1}, {2, 1}, "=\"A1\"&LOG10(A2)&Sales2020&T[[#This Row],[A1]]"},
        // Moved off the grid, as a paste into the first row would move it.
        {"=A1+B2", {2, 2}, {1, 1}, "=#REF!+A1"},
        {"=XFD1048576", {1, 1}, {2, 1}, "=#REF!"},
        {"=#REF!+1", {1, 1}, {4, 4}, "=#REF!+1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a1);
        EXPECT_EQ(retargetedFormula(c.a1, c.from, c.to), c.pasted);
    }
}

}  // namespace
