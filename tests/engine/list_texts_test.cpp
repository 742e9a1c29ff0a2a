#include "engine/list_texts.h"

#include <gtest/gtest.h>

namespace {

using namespace soronea::engine;

// A count says both what the list holds and what was painted: a whole column inserted is
// one difference of a million cells, and every window and the saved summary say so alike.
TEST(ListTexts, ACountNamesTheDifferencesAndEachSidesPaintedCells) {
    const struct {
        DifferenceCount count;
        const char* text;
    } cases[] = {
        {{0, 0, 0}, "相違0件（塗りつぶしたセル ファイル1：0、ファイル2：0）"},
        {{7, 54, 18}, "相違7件（塗りつぶしたセル ファイル1：54、ファイル2：18）"},
        {{1, 0, 1048576}, "相違1件（塗りつぶしたセル ファイル1：0、ファイル2：1,048,576）"},
        {{999, 1000, 17179869184}, "相違999件（塗りつぶしたセル ファイル1：1,000、ファイル2：17,179,869,184）"},
    };
    for (const auto& c : cases) EXPECT_EQ(differenceCountText(c.count), c.text);

    PairResult column, cells;
    column.found.resize(1);
    column.cells2 = 1048576;
    cells.found.resize(3);
    cells.cells1 = cells.cells2 = 3;
    const DifferenceCount total = countOf(std::vector<PairResult>{column, cells});
    EXPECT_EQ(total.differences, 4u);
    EXPECT_EQ(total.cells1, 3u);
    EXPECT_EQ(total.cells2, 1048579u);
}

// The list's words of a line and of a bold text, which the saved reports share.
TEST(ListTexts, LinesAndFontTextsReadAsTheListShowsThem) {
    EXPECT_EQ(lineText(Orientation::Row, 3), "3行目");
    EXPECT_EQ(lineText(Orientation::Column, 3), "C列");
    EXPECT_EQ(lineText(Orientation::Column, 16384), "XFD列");
    EXPECT_EQ(lineChangeText(Side::One), "削除");
    EXPECT_EQ(lineChangeText(Side::Two), "挿入");
    EXPECT_EQ(shownBoldText(boldText(true)), "太字");
    EXPECT_EQ(shownBoldText(boldText(false)), "標準");
    EXPECT_EQ(shownBoldText(std::nullopt), "（混在）");
    EXPECT_EQ(shownValueText(""), "（空白）");
}

}  // namespace
