// The criteria that depend on where a cell stands (borders as drawn, notes, merged areas,
// hidden lines), on sheets built in memory: what is drawn alike is equal whichever cell
// states it, and an aligned comparison compares each with its counterpart.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/compare_sheets.h"
#include "engine/drawn_borders.h"
#include "engine/pair_result.h"
#include "tests/engine/compare_support.h"

using namespace soronea;
using namespace soronea::test;

namespace {

// Fills columns A to C with rows * 3 consecutive numbers that depend on the row's place in the
// grid, not on firstRow. grid(b, 4, 2) therefore puts 0, 1, 2 in row 2, just what grid(b, 4) puts
// in row 1, so a shifted grid still has rows that can pair by content.
excel::Sheet& grid(WorkbookBuilder& b, std::uint32_t rows, std::uint32_t firstRow = 1) {
    excel::Sheet& s = b.sheet("S");
    for (std::uint32_t r = 0; r < rows; ++r)
        for (const char* col : {"A", "B", "C"})
            b.number(s, std::string(col) + std::to_string(firstRow + r), double(r * 3 + (col[0] - 'A')));
    return s;
}

// Registers a format whose only border is the one the member pointer selects, and returns its
// index for the cell-writing calls. The index belongs to this builder's style table, so each
// workbook needs its own call.
std::uint32_t edged(WorkbookBuilder& b, excel::BorderLine excel::Borders::*edge, excel::BorderStyle style,
                    excel::Rgb color = excel::kBlack) {
    const std::uint32_t f = b.format(excel::Font{});
    (b.data().styles.formats[f].borders.*edge) = excel::BorderLine{style, color};
    return f;
}

// The differences of one comparison as "C3" or "A2:C2" on sheet 1's side, "<-" and sheet 2's.
std::set<std::string> found(WorkbookBuilder& one, WorkbookBuilder& two, engine::ComparisonSettings s) {
    OpenPair pair(one, two);
    FakeMainWindow window;
    engine::PairResult result;
    engine::comparePair(*pair.book1, *pair.book2, 1, 1, s, window, result);
    std::set<std::string> out;
    for (const engine::Found& f : result.found) {
        // An inserted or deleted row or column is a finding of another kind; leaving it out keeps
        // the expected sets to cell differences, even where the sheets are shifted against each
        // other.
        if (f.kind != engine::Found::Kind::Cells) continue;
        const std::string a = engine::rangeText(f.cells1), b = engine::rangeText(f.cells2);
        // Equal ranges collapse to one name, so an arrow in an expectation means the two sides
        // stand at different places.
        out.insert(a == b ? a : a + "<-" + b);
    }
    return out;
}

// Turns on a single criterion after switching off the four that only() takes, so what a test finds
// comes from that criterion.
engine::ComparisonSettings by(bool engine::ComparisonSettings::*criterion, bool align = false) {
    engine::ComparisonSettings s = only(false, false, false, false);
    s.*criterion = true;
    s.alignRowsAndColumns = align;
    return s;
}

TEST(PlaceCriteria, TheHeavierLineOfAnEdgeIsDrawnAndTheLaterCellWinsATie) {
    using excel::BorderStyle;
    WorkbookBuilder b;
    excel::Sheet& s = grid(b, 3);
    const auto thinBottom = edged(b, &excel::Borders::bottom, BorderStyle::Thin);
    const auto thickTop = edged(b, &excel::Borders::top, BorderStyle::Thick);
    const auto redThinTop = edged(b, &excel::Borders::top, BorderStyle::Thin, excel::rgb(255, 0, 0));
    // E1's bottom and E2's top are the same edge, stated twice with different weights; F1 and F2
    // do the same with equal weights and different colours.
    b.blank(s, "E1", thinBottom);
    b.blank(s, "E2", thickTop);
    b.blank(s, "F1", thinBottom);
    b.blank(s, "F2", redThinTop);
    auto book = b.take();
    const excel::Sheet& sheet = *book->sheets[0];
    EXPECT_EQ(engine::drawnBorders(*book, sheet, 1, 5).bottom.style, BorderStyle::Thick);
    EXPECT_EQ(engine::drawnBorders(*book, sheet, 2, 5).top.style, BorderStyle::Thick);
    // Thin meets thin, so weight decides nothing and F2's red replaces F1's black, even when F1 is
    // the cell asked about.
    EXPECT_EQ(engine::drawnBorders(*book, sheet, 1, 6).bottom.color, excel::rgb(255, 0, 0));
    // E2 states only its top, so nothing is drawn between E2 and E3.
    EXPECT_EQ(engine::drawnBorders(*book, sheet, 3, 5).top.style, BorderStyle::None);
}

TEST(PlaceCriteria, BordersAreComparedAsDrawn) {
    using excel::BorderStyle;
    // Sheet 1 always has a thin line under B1; the arguments choose which cell states sheet 2's
    // line and in what style.
    const auto pair = [](bool movedToTheCellBelow, BorderStyle style) {
        WorkbookBuilder one, two;
        excel::Sheet& s1 = grid(one, 3);
        excel::Sheet& s2 = grid(two, 3);
        one.blank(s1, "B1", edged(one, &excel::Borders::bottom, BorderStyle::Thin));
        if (movedToTheCellBelow)
            two.blank(s2, "B2", edged(two, &excel::Borders::top, style));
        else
            two.blank(s2, "B1", edged(two, &excel::Borders::bottom, style));
        return found(one, two, by(&engine::ComparisonSettings::compareBorder));
    };
    // One line stated by the cell below instead is drawn alike.
    EXPECT_EQ(pair(true, BorderStyle::Thin), std::set<std::string>{});
    // A line drawn otherwise is a difference of both cells beside it, and of them alone.
    EXPECT_EQ(pair(true, BorderStyle::Double), (std::set<std::string>{"B1", "B2"}));
    // B1 states the line in both sheets, yet B2 is reported too, because the same line is its top
    // edge.
    EXPECT_EQ(pair(false, BorderStyle::Dashed), (std::set<std::string>{"B1", "B2"}));
}

TEST(PlaceCriteria, AnAlignedComparisonComparesPlacesWithTheirCounterparts) {
    using excel::BorderStyle;
    const auto compared = [](bool engine::ComparisonSettings::*criterion) {
        WorkbookBuilder one, two;
        excel::Sheet& s1 = grid(one, 4);
        // The grid starts at row 2 and the text below fills row 1, so row r of sheet 1 faces row r
        // + 1 here.
        excel::Sheet& s2 = grid(two, 4, 2);
        two.text(s2, "A1", "挿入");
        // Alike, one row lower on side 2.
        s1.addNote({3, 2, excel::Note::Kind::Legacy, "山田", "確認", {}});
        s2.addNote({4, 2, excel::Note::Kind::Legacy, "山田", "確認", {}});
        s1.hideRows(2, 2);
        s2.hideRows(3, 3);
        s1.merged.push_back({1, 2, 3, 3});
        s2.merged.push_back({2, 3, 3, 3});
        // 9 is the number grid() already gave this cell (3 * 3 + 0), so adding the border leaves
        // the row's values as they were and it still matches row 5 of sheet 2.
        one.number(s1, "A4", 9, edged(one, &excel::Borders::right, BorderStyle::Medium));
        two.number(s2, "A5", 9, edged(two, &excel::Borders::right, BorderStyle::Medium));
        // Different: a note's author, a hidden column, a merged area.
        s1.addNote({1, 1, excel::Note::Kind::Legacy, "山田", "済", {}});
        s2.addNote({2, 1, excel::Note::Kind::Legacy, "佐藤", "済", {}});
        s2.hideCols(2, 2);
        s1.merged.push_back({3, 4, 1, 1});
        return found(one, two, by(criterion, true));
    };
    EXPECT_EQ(compared(&engine::ComparisonSettings::compareComment), std::set<std::string>{"A1<-A2"});
    // The hidden column is reported over each sheet's own used rows, four against five.
    EXPECT_EQ(compared(&engine::ComparisonSettings::compareHidden), std::set<std::string>{"B1:B4<-B1:B5"});
    // Only sheet 1 merges here; the range after the arrow is where that area falls in sheet 2, one
    // row lower.
    EXPECT_EQ(compared(&engine::ComparisonSettings::compareMerge), std::set<std::string>{"A3:A4<-A4:A5"});
    EXPECT_EQ(compared(&engine::ComparisonSettings::compareBorder), std::set<std::string>{});
}

TEST(PlaceCriteria, HiddenLinesToTheGridsEndAreOneDifferencePaintedAcross) {
    WorkbookBuilder one, two;
    grid(one, 3);
    excel::Sheet& s2 = grid(two, 3);
    s2.hideRows(10, excel::kMaxRows);
    s2.hideCols(3, 3);
    // The rows run to the grid's last row but only across the used columns A to C, and the column
    // covers only the used rows 1 to 3. Each hidden stretch is one entry, not one per line.
    EXPECT_EQ(found(one, two, by(&engine::ComparisonSettings::compareHidden)),
              (std::set<std::string>{"A10:C1048576", "C1:C3"}));
}

}  // namespace
