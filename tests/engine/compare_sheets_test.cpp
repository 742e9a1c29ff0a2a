/*
 * Builds small workbooks in memory, runs the sheet comparison on them and checks which cells end
 * up painted, along with the progress widths, the event rounds, stopping and the refusal of a bad
 * sheet number. Many tests give one fill function per side, and the painted cells come back as a
 * list of workbook, sheet, row and column. Lists are compared in order: by row, then by column,
 * and workbook 1 before workbook 2 for the same cell. Four flags switch the criteria, in the order
 * text, size, bold, font name. A fake window records what the run tells it and lets a test change
 * a setting or ask for a stop in mid-run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/compare_sheets.h"
#include "engine/min_max.h"
#include "excel/gcc_false_positive.h"
#include "tests/engine/compare_support.h"

using namespace soronea;
using namespace soronea::test;
using engine::ComparisonSettings;
using excel::Font;

namespace {

using Put = std::function<void(WorkbookBuilder&, excel::Sheet&)>;

// One sheet on each side, filled by `left` and `right`.
struct Sides {
    WorkbookBuilder a{"/books/a.xlsx"}, b{"/books/b.xlsx"};
    // The sheet is made before the fill function runs, so a side whose function writes nothing
    // still has a Sheet1 to compare.
    Sides(const Put& left, const Put& right) {
        left(a, a.sheet("Sheet1"));
        right(b, b.sheet("Sheet1"));
    }
};

// Returns the paintings of sheet 1 against sheet 1. A test that checks widths or events passes its
// own window; otherwise a local one takes them and is dropped with the call.
std::vector<Painting> compare(const Put& left, const Put& right, const ComparisonSettings& settings,
                              FakeMainWindow* window = nullptr) {
    Sides sides(left, right);
    OpenPair pair(sides.a, sides.b);
    FakeMainWindow local;
    return comparePaintings(pair, 1, 1, settings, window ? *window : local);
}

// The usual expectation for a differing cell: it is painted on both sides, workbook 1 first. Both
// entries name sheet 1, so tests that compare other sheet numbers write their lists out.
std::vector<Painting> both(std::uint32_t row, std::uint32_t col) { return {{1, 1, row, col}, {2, 1, row, col}}; }

Put nothing() {
    return [](WorkbookBuilder&, excel::Sheet&) {};
}

}  // namespace

// Covers equal arguments, a negative one, the larger value in either position and the row count of
// a full grid.
TEST(MinMax, PicksAsTheRunNeeds) {
    EXPECT_EQ(engine::MaxOf(7, 7), 7);
    EXPECT_EQ(engine::MaxOf(-1, 0), 0);
    EXPECT_EQ(engine::MaxOf(1048576, 3), 1048576);
    EXPECT_EQ(engine::MinOf(2, 5), 2);
    EXPECT_EQ(engine::MinOf(5, 2), 2);
    EXPECT_EQ(engine::MinOf(3, 3), 3);
}

// Two cells are equal when their text forms are, whatever their types: the number 1 equals the
// text "1", but TRUE becomes "True" and so differs from both "TRUE" and 1. Number formats play no
// part for plain numbers, which are compared to 15 digits: 0.1 + 0.2 is stored as
// 0.30000000000000004 and still equals 0.3. Dates have a text of their own, so a date differs from
// its bare serial number.
TEST(CompareSheets, ValuesAreComparedByTheirTextForms) {
    // The custom code has to be registered under 164 before a format can refer to that id. The
    // built-in id 2 used on the other side needs no such entry.
    const auto oneDecimal = [](WorkbookBuilder& w) {
        w.data().styles.numFmtCodes.emplace_back(164, "0.0");
        return w.format(Font{}, 164);
    };
    // The cases share the cell B2, so a difference shows up as the pair for row 2, column 2. For
    // dates, one second is 1/86400 of a day: a full second apart differs, a tenth of a second does
    // not.
    struct Case {
        const char* what;
        Put left, right;
        bool differs;
    } cases[] = {
        {"number 1 and text 1", [](auto& w, auto& s) { w.number(s, "B2", 1); },
         [](auto& w, auto& s) { w.text(s, "B2", "1"); }, false},
        {"abc and ABC", [](auto& w, auto& s) { w.text(s, "B2", "abc"); },
         [](auto& w, auto& s) { w.text(s, "B2", "ABC"); }, true},
        {"1.5 shown with one and two decimals",
         [&](auto& w, auto& s) { w.number(s, "B2", 1.5, oneDecimal(w)); },
         [&](auto& w, auto& s) { w.number(s, "B2", 1.5, w.format(Font{}, 2)); }, false},
        {"0.3 and a result off beyond the 15th digit", [](auto& w, auto& s) { w.number(s, "B2", 0.3); },
         [](auto& w, auto& s) { w.number(s, "B2", 0.1 + 0.2); }, false},
        {"numbers apart in the 15th digit", [](auto& w, auto& s) { w.number(s, "B2", 1.00000000000001); },
         [](auto& w, auto& s) { w.number(s, "B2", 1.00000000000002); }, true},
        {"trailing space counts", [](auto& w, auto& s) { w.text(s, "B2", "a "); },
         [](auto& w, auto& s) { w.text(s, "B2", "a"); }, true},
        {"empty and empty text", nothing(), [](auto& w, auto& s) { w.text(s, "B2", ""); }, false},
        {"empty and zero", nothing(), [](auto& w, auto& s) { w.number(s, "B2", 0); }, true},
        {"blank styled cell and nothing", [](auto& w, auto& s) { w.blank(s, "B2", w.format(Font{})); }, nothing(),
         false},
        {"date and its text", [](auto& w, auto& s) { w.date(s, "B2", 46378, w.format(Font{}, 14)); },
         [](auto& w, auto& s) { w.text(s, "B2", "2026/12/22"); }, false},
        {"date and its serial", [](auto& w, auto& s) { w.date(s, "B2", 46378); },
         [](auto& w, auto& s) { w.number(s, "B2", 46378); }, true},
        {"dates a second apart", [](auto& w, auto& s) { w.date(s, "B2", 46378.5); },
         [](auto& w, auto& s) { w.date(s, "B2", 46378.5 + 1.0 / 86400); }, true},
        {"dates apart by less than half a second", [](auto& w, auto& s) { w.date(s, "B2", 46378.5); },
         [](auto& w, auto& s) { w.date(s, "B2", 46378.5 + 0.1 / 86400); }, false},
        {"TRUE and the text True", [](auto& w, auto& s) { w.boolean(s, "B2", true); },
         [](auto& w, auto& s) { w.text(s, "B2", "True"); }, false},
        {"TRUE and the text TRUE", [](auto& w, auto& s) { w.boolean(s, "B2", true); },
         [](auto& w, auto& s) { w.text(s, "B2", "TRUE"); }, true},
        {"TRUE and 1", [](auto& w, auto& s) { w.boolean(s, "B2", true); },
         [](auto& w, auto& s) { w.number(s, "B2", 1); }, true},
        {"TRUE and FALSE", [](auto& w, auto& s) { w.boolean(s, "B2", true); },
         [](auto& w, auto& s) { w.boolean(s, "B2", false); }, true},
        {"#DIV/0! and the text Error 2007", [](auto& w, auto& s) { w.error(s, "B2", excel::kErrDiv0); },
         [](auto& w, auto& s) { w.text(s, "B2", "Error 2007"); }, false},
        {"#DIV/0! and #N/A", [](auto& w, auto& s) { w.error(s, "B2", excel::kErrDiv0); },
         [](auto& w, auto& s) { w.error(s, "B2", excel::kErrNA); }, true},
        {"#N/A and #N/A", [](auto& w, auto& s) { w.error(s, "B2", excel::kErrNA); },
         [](auto& w, auto& s) { w.error(s, "B2", excel::kErrNA); }, false},
        {"1E+15 and its text", [](auto& w, auto& s) { w.number(s, "B2", 1e15); },
         [](auto& w, auto& s) { w.text(s, "B2", "1E+15"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto painted = compare(c.left, c.right, only(true, false, false, false));
        // The whole list is compared, not just whether it is empty, so a painting on a
        // neighbouring cell or on one side only fails the case too.
        EXPECT_EQ(painted, c.differs ? both(2, 2) : std::vector<Painting>{});
    }
}

// Each pair of fonts differs in one attribute at most and is run under the three font criteria in
// turn. This shows both that a criterion sees its own attribute and that it ignores the other two.
TEST(CompareSheets, EachFontCriterionAloneLooksOnlyAtItsAttribute) {
    Font base;
    Font bigger = base;
    bigger.size = 11.5;
    Font bold = base;
    bold.bold = true;
    Font arial = base;
    arial.name = "Arial";
    struct Case {
        const char* what;
        Font left, right;
        bool differsBySize, differsByBold, differsByName;
    } cases[] = {
        {"11 and 11.5", base, bigger, true, false, false},
        {"bold and not", base, bold, false, true, false},
        {"Calibri and Arial", base, arial, false, false, true},
        {"the same font", base, base, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The values differ too: only the criterion switched on may count.
        const Put left = [&](auto& w, auto& s) { w.text(s, "A1", "x", w.format(c.left)); };
        const Put right = [&](auto& w, auto& s) { w.text(s, "A1", "y", w.format(c.right)); };
        const auto expected = [](bool d) { return d ? both(1, 1) : std::vector<Painting>{}; };
        EXPECT_EQ(compare(left, right, only(false, true, false, false)), expected(c.differsBySize));
        EXPECT_EQ(compare(left, right, only(false, false, true, false)), expected(c.differsByBold));
        EXPECT_EQ(compare(left, right, only(false, false, false, true)), expected(c.differsByName));
    }
}

// 11.000000000000002 is the next double above 11, so a bare == on the stored sizes would call
// these fonts different. The comparison has to treat them as one size.
TEST(CompareSheets, FontSizeElevenIsTheSameHoweverStored) {
    Font a, b;
    a.size = 11;
    b.size = 11.000000000000002;
    const Put left = [&](auto& w, auto& s) { w.number(s, "A1", 1, w.format(a)); };
    const Put right = [&](auto& w, auto& s) { w.number(s, "A1", 1, w.format(b)); };
    EXPECT_TRUE(compare(left, right, only(false, true, false, false)).empty());
}

// When the runs of a cell disagree on an attribute, the cell has no single value for it. Such a
// mixed cell differs from a plain bold one but equals another mixed one, while runs that agree
// count like the cell's own font.
TEST(CompareSheets, AnAttributeVaryingInsideACellEqualsOnlyAnotherSuch) {
    using excel::RunFont;
    // The third field of a run font is boldness; the two left unset are name and size, which
    // therefore stay uniform over the cell.
    const auto mixedBold = [](auto& w, auto& s) {
        w.rich(s, "A1", "ab", {RunFont{std::nullopt, std::nullopt, true}, RunFont{std::nullopt, std::nullopt, false}});
    };
    const auto uniformBold = [](auto& w, auto& s) {
        w.rich(s, "A1", "ab", {RunFont{std::nullopt, std::nullopt, true}, RunFont{std::nullopt, std::nullopt, true}});
    };
    const auto plainBold = [](auto& w, auto& s) {
        Font f;
        f.bold = true;
        w.text(s, "A1", "ab", w.format(f));
    };
    const auto boldOnly = only(false, false, true, false);
    EXPECT_EQ(compare(mixedBold, plainBold, boldOnly), both(1, 1));
    EXPECT_TRUE(compare(mixedBold, mixedBold, boldOnly).empty());
    EXPECT_TRUE(compare(uniformBold, plainBold, boldOnly).empty());
    // The runs vary in boldness only: the size is still one value.
    EXPECT_TRUE(compare(mixedBold, plainBold, only(false, true, false, true)).empty());
}

// The left side ends at row 40 and the right at row 3, so the bound is 41. The widths are row *
// 1665 / 41 cut to whole numbers: 40 for row 1, 852 for row 21, 1665 for row 41, then 0 at the
// end.
TEST(CompareSheets, AllCriteriaOffPaintsNothingButTheBarStillMoves) {
    FakeMainWindow window;
    const Put left = [](auto& w, auto& s) {
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        for (int r = 1; r <= 40; ++r) w.number(s, "A" + std::to_string(r), r);
        SORONEA_GCC_FALSE_POSITIVE_END
    };
    const Put right = [](auto& w, auto& s) { w.text(s, "C3", "other"); };
    EXPECT_TRUE(compare(left, right, only(false, false, false, false), &window).empty());
    // Row bound 41: after rows 1, 21 and 41.
    EXPECT_EQ(window.widths, (std::vector<int>{40, 852, 1665, 0}));
    // Events run once per progress point; the final reset to 0 has no round of its own.
    EXPECT_EQ(window.eventRounds, 3);
}

// The bounds take the larger last row and the larger last column of the two sheets, and add one to
// each: max(10, 4) + 1 = 11 rows and max(3, 5) + 1 = 6 columns.
TEST(CompareSheets, RectangleReachesOneBeyondTheLastUsedRowAndColumn) {
    // A1:C10 against A1:E4: rows 1 to 11, columns A to F.
    const Put tall = [](auto& w, auto& s) {
        w.number(s, "A1", 1);
        w.number(s, "C10", 1);
    };
    const Put wide = [](auto& w, auto& s) {
        w.number(s, "A1", 1);
        w.number(s, "E4", 1);
    };
    {
        Sides sides(tall, wide);
        OpenPair pair(sides.a, sides.b);
        const auto bounds = engine::comparedRectangle(pair.book1->Sheets().Item(1), pair.book2->Sheets().Item(1));
        EXPECT_EQ(bounds.rows, 11u);
        EXPECT_EQ(bounds.cols, 6u);
        FakeMainWindow window;
        // E4 comes before C10 because paintings arrive row by row, although C10 is in the earlier
        // column.
        auto expected = both(4, 5);
        const auto c10 = both(10, 3);
        expected.insert(expected.end(), c10.begin(), c10.end());
        EXPECT_EQ(comparePaintings(pair, 1, 1, ComparisonSettings{}, window), expected);
    }
    // Used ranges that start further in are still covered to their last row and column.
    struct Case {
        const char* first;
        const char* last;
        // The sizes count from A1, not from the first used cell: B2:D5 gives 5 + 1 rows and 4 + 1
        // columns. In the last case both names are A1, so the cell is written twice and the later
        // text is the one expected to count.
        std::uint32_t rows, cols;
    } cases[] = {{"B2", "D5", 6, 5}, {"C3", "E6", 7, 6}, {"A1", "A1", 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        const Put left = [&](auto& w, auto& s) {
            w.text(s, c.first, "x");
            w.text(s, c.last, "left");
        };
        const Put right = [&](auto& w, auto& s) {
            w.text(s, c.first, "x");
            w.text(s, c.last, "right");
        };
        Sides sides(left, right);
        OpenPair pair(sides.a, sides.b);
        const auto bounds = engine::comparedRectangle(pair.book1->Sheets().Item(1), pair.book2->Sheets().Item(1));
        EXPECT_EQ(bounds.rows, c.rows);
        EXPECT_EQ(bounds.cols, c.cols);
        FakeMainWindow window;
        const auto [row, col] = cellAt(c.last);
        EXPECT_EQ(comparePaintings(pair, 1, 1, ComparisonSettings{}, window), both(row, col));
    }
}

// An empty cell takes the font of its row or column, so formatting alone can make it differ. The
// extra row and column of the rectangle matter here, since row 3 and column C hold no values at
// all.
TEST(CompareSheets, EmptyCellsDifferByTheFontsOfTheirRowsAndColumns) {
    Font bold;
    bold.bold = true;
    // A1:B2 used on both sides: the rectangle is A1:C3. The left sheet's column B and
    // row 3 are bold; cells that hold values take their own format.
    const Put left = [&](WorkbookBuilder& w, excel::Sheet& s) {
        const auto f = w.format(bold);
        s.addCols(excel::ColInfo{2, 2, f, std::nullopt});
        s.addRow(excel::RowInfo{3, f, std::nullopt});
        w.number(s, "A1", 1);
        w.number(s, "B2", 1);
    };
    const Put right = [](auto& w, auto& s) {
        w.number(s, "A1", 1);
        w.number(s, "B2", 1);
    };
    const auto painted = compare(left, right, only(false, false, true, false));
    std::vector<Painting> expected;
    // B1 is bold through its column, A3 and C3 through their row, B3 through both. B2 is missing
    // because it holds a value with its own format.
    for (auto [r, c] : {std::pair{1u, 2u}, {3u, 1u}, {3u, 2u}, {3u, 3u}})
        for (const auto& p : both(r, c)) expected.push_back(p);
    EXPECT_EQ(painted, expected);
    // By value nothing differs.
    EXPECT_TRUE(compare(left, right, only(true, false, false, false)).empty());
}

// The width is set before the events run, so what is drawn in a round already shows the new width.
// With bound 5, row 1 gives 1665 / 5 = 333; with bound 21 it gives 79, and row 21 the full 1665.
TEST(CompareSheets, ProgressAfterRowsOneTwentyOneAndSoOnThenZero) {
    struct Case {
        const char* last;
        std::vector<std::string> log;
    } cases[] = {
        // Row bound 5.
        {"A4", {"width:333", "events", "width:0"}},
        // Row bound 21.
        {"A20", {"width:79", "events", "width:1665", "events", "width:0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        FakeMainWindow window;
        const Put left = [&](auto& w, auto& s) { w.text(s, c.last, "x"); };
        // Both sides are filled alike, so the progress log is shown not to depend on differences
        // being found.
        compare(left, left, ComparisonSettings{}, &window);
        EXPECT_EQ(window.log, c.log);
    }
}

// When both paths lead to one file, workbook 2 is only a copy, so the marks of its compared sheet
// are repeated on the same sheet of workbook 1. Each differing cell then yields three paintings
// instead of two, the repeated one last.
TEST(CompareSheets, SameFilePaintsBothComparedSheetsOfTheFirstWorkbook) {
    const auto book = [](WorkbookBuilder& w) {
        w.number(w.sheet("One"), "B3", 1);
        w.number(w.sheet("Two"), "B3", 2);
    };
    struct Case {
        const char* what;
        int n1, n2;
        bool sameFileRun;
        std::vector<Painting> expected;
    } cases[] = {
        {"two sheets of one file", 1, 2, true, {{1, 1, 3, 2}, {2, 2, 3, 2}, {1, 2, 3, 2}}},
        {"different files", 1, 2, false, {{1, 1, 3, 2}, {2, 2, 3, 2}}},
        {"a sheet with its own copy", 2, 2, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WorkbookBuilder a("/books/a.xlsx"), copy("/tmp/Temp_a.xlsx");
        book(a);
        book(copy);
        OpenPair pair(a, copy);
        FakeMainWindow window;
        const auto sameFile = c.sameFileRun ? engine::SameFile::Yes : engine::SameFile::No;
        EXPECT_EQ(comparePaintings(pair, c.n1, c.n2, ComparisonSettings{}, window, sameFile), c.expected);
        const auto& sheet2 = pair.book1->Sheets().Item(2).data();
        // Sheet 2 of workbook 1 may carry a mark only in a same-file run over two different
        // sheets. Comparing a sheet with its own copy finds nothing to paint.
        EXPECT_EQ(sheet2.painted(3, 2).has_value(), c.sameFileRun && c.n1 != c.n2);
        EXPECT_EQ(pair.book2->Sheets().Item(1).data().marks().cellCount(), 0u);
    }
}

// The left cell starts with a blue fill, which the highlight must replace. B1 lies inside the
// compared rectangle but is equal on both sides, so it stays white.
TEST(CompareSheets, PaintsWithTheColourAndReplacesAFill) {
    WorkbookBuilder a, b;
    Font f;
    const auto filled = a.format(f);
    a.data().styles.formats[filled].fill = excel::rgb(0, 0, 255);
    a.number(a.sheet("S"), "A1", 1, filled);
    b.number(b.sheet("S"), "A1", 2);
    OpenPair pair(a, b);
    FakeMainWindow window;
    ComparisonSettings s;
    s.gHighlightColor = engine::kColorGreen;
    comparePaintings(pair, 1, 1, s, window);
    EXPECT_EQ(pair.book1->Sheets().Item(1).Cells(1, 1).Interior().Color(), engine::kColorGreen);
    EXPECT_EQ(pair.book2->Sheets().Item(1).Cells(1, 1).Interior().Color(), engine::kColorGreen);
    EXPECT_EQ(pair.book1->Sheets().Item(1).Cells(1, 2).Interior().Color(), excel::kWhite);
}

// The run must read the caller's settings as it goes and not a copy taken at the start. The first
// event round comes after row 1 and switches the text criterion off, so rows 2 to 30 go unpainted
// although their values differ too.
TEST(CompareSheets, ASettingChangedWhileEventsRunAppliesFromTheNextCell) {
    FakeMainWindow window;
    ComparisonSettings s;
    const Put left = [](auto& w, auto& s) {
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        for (int r = 1; r <= 30; ++r) w.number(s, "A" + std::to_string(r), r);
        SORONEA_GCC_FALSE_POSITIVE_END
    };
    const Put right = [](auto& w, auto& s) {
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        for (int r = 1; r <= 30; ++r) w.number(s, "A" + std::to_string(r), -r);
        SORONEA_GCC_FALSE_POSITIVE_END
    };
    window.onEvents = [&](int round) {
        if (round == 1) s.gCompareText = false;
    };
    Sides sides(left, right);
    OpenPair pair(sides.a, sides.b);
    EXPECT_EQ(comparePaintings(pair, 1, 1, s, window), both(1, 1));
}

// A stop is honoured only at a progress point. The second round comes after row 21, so rows 1 to
// 21 are painted on both sides, the outcome is Stopped and the bar still goes back to 0.
TEST(CompareSheets, StopsAtTheProgressPointAfterTheWindowAsked) {
    FakeMainWindow window;
    window.onEvents = [&](int round) { window.stop = round == 2; };
    const Put left = [](auto& w, auto& s) {
        SORONEA_GCC_FALSE_POSITIVE_BEGIN
        for (int r = 1; r <= 60; ++r) w.number(s, "A" + std::to_string(r), r);
        SORONEA_GCC_FALSE_POSITIVE_END
    };
    const Put right = nothing();
    Sides sides(left, right);
    OpenPair pair(sides.a, sides.b);
    PaintLog log;
    EXPECT_EQ(engine::CompareSheets(*pair.book1, *pair.book2, 1, 1, ComparisonSettings{}, window, &log),
              engine::CompareOutcome::Stopped);
    EXPECT_EQ(log.cells().size(), 2u * 21u);  // rows 1 to 21
    EXPECT_EQ(window.widths.back(), 0);
}

// The corner values stretch the used range to about 17 billion cells, far too many to visit one at
// a time in a test. The result must still be exact, including the 16,384 empty cells of bold row
// 7.
TEST(CompareSheets, AWholeGridUsedRangeWithFewCellsComparesInFull) {
    Font bold;
    bold.bold = true;
    const Put left = [&](WorkbookBuilder& w, excel::Sheet& s) {
        w.number(s, "A1", 1);
        w.number(s, "XFD1048576", 1);
        w.number(s, "M500000", 5);
        s.addRow(excel::RowInfo{7, w.format(bold), std::nullopt});
    };
    const Put right = [](auto& w, auto& s) {
        w.number(s, "A1", 1);
        w.number(s, "XFD1048576", 2);
        w.number(s, "M500000", 5);
    };
    FakeMainWindow window;
    const auto painted = compare(left, right, only(true, false, true, false), &window);
    // Row 7 across the whole grid, M500000 not, the last cell of the grid.
    ASSERT_EQ(painted.size(), 2u * (16384 + 1));
    EXPECT_EQ(painted.front(), (Painting{1, 1, 7, 1}));
    // Even indexes belong to workbook 1 and odd ones to workbook 2, so 2 * 16383 is the first
    // entry for the last column of row 7.
    EXPECT_EQ(painted[2 * 16383], (Painting{1, 1, 7, 16384}));
    EXPECT_EQ(painted.back(), (Painting{2, 1, 1048576, 16384}));
    // The bar moves forward only and never is set to a width it already has.
    ASSERT_GE(window.widths.size(), 2u);
    EXPECT_EQ(window.widths.back(), 0);
    EXPECT_LE(window.widths.size(), std::size_t(engine::kProgressSteps + 2));
    // The loop leaves out the last entry, because the closing 0 is the one step backwards.
    for (std::size_t i = 1; i + 1 < window.widths.size(); ++i) EXPECT_LT(window.widths[i - 1], window.widths[i]);
    // The last progress point is row 1,048,561.
    EXPECT_EQ(window.widths[window.widths.size() - 2], 1664);
}

// Each book has one sheet, so asking for sheet 2 of the first must throw instead of comparing
// something else.
TEST(CompareSheets, ASheetNumberOutsideTheWorkbookIsRefused) {
    Sides sides(nothing(), nothing());
    OpenPair pair(sides.a, sides.b);
    FakeMainWindow window;
    EXPECT_THROW(engine::CompareSheets(*pair.book1, *pair.book2, 2, 1, ComparisonSettings{}, window),
                 std::out_of_range);
}
