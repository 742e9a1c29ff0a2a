// What a pair's comparison keeps for its readers agrees with what it painted: each
// difference once, the cells painted on each side, and the alignment only where rows and
// columns were aligned.
#include "engine/pair_result.h"

#include <gtest/gtest.h>

#include "engine/compare_sheets.h"
#include "excel/cell_reference.h"
#include "tests/engine/compare_support.h"

using namespace soronea;
using namespace soronea::test;

namespace {

// Sheet 2 has a row inserted before row 3 and cell B2 edited; sheet 1's column C is bold
// where sheet 2's is not, which its empty cells show.
struct Books {
    WorkbookBuilder a{"/a/one.xlsx"}, b{"/b/two.xlsx"};
    Books() {
        auto& s1 = a.sheet("S");
        auto& s2 = b.sheet("S");
        const auto bold = a.format(excel::Font{"Calibri", 11, true, false, {}});
        s1.addCols(excel::ColInfo{3, 3, bold, std::nullopt});
        // column C is used on both sides
        a.text(s1, "C1", "note");
        b.text(s2, "C1", "note");
        const char* names[] = {"apple", "banana", "cherry", "damson"};
        std::uint32_t row2 = 1;
        for (std::uint32_t r = 1; r <= 4; ++r) {
            if (r == 3) b.text(s2, excel::cellReference(row2++, 1), "inserted");
            a.text(s1, excel::cellReference(r, 1), names[r - 1]);
            b.text(s2, excel::cellReference(row2, 1), names[r - 1]);
            a.number(s1, excel::cellReference(r, 2), r);
            b.number(s2, excel::cellReference(row2++, 2), r == 2 ? 20 : r);
        }
    }
};

struct Told : PaintLog {
    std::uint64_t cellsOf(int workbook) const {
        std::uint64_t n = 0;
        for (const auto& t : runs) n += t.workbook == workbook ? t.cells.cellCount() : 0;
        return n;
    }
};

TEST(PairResult, HoldsWhatWasPaintedAndTheAlignmentOfAnAlignedComparisonOnly) {
    for (const bool align : {false, true}) {
        SCOPED_TRACE(align ? "aligned" : "by position");
        Books books;
        OpenPair pair(books.a, books.b);
        engine::ComparisonSettings s = only(true, false, true, false);
        s.alignRowsAndColumns = align;
        FakeMainWindow window;
        Told told;
        engine::PairResult result;
        ASSERT_EQ(engine::comparePair(*pair.book1, *pair.book2, 1, 1, s, window, result, &told),
                  engine::CompareOutcome::Completed);
        EXPECT_EQ(result.alignment.has_value(), align);
        EXPECT_EQ(result.cells1, told.cellsOf(1));
        EXPECT_EQ(result.cells2, told.cellsOf(2));
        if (!align) {
            // by position each run painted is one difference at one place on both sides
            std::size_t k = 0;
            for (const auto& t : told.runs) {
                if (t.workbook != 1) continue;
                ASSERT_LT(k, result.found.size());
                EXPECT_EQ(result.found[k].cells1, t.cells);
                EXPECT_EQ(result.found[k++].cells2, t.cells);
            }
            EXPECT_EQ(k, result.found.size());
            continue;
        }
        // aligned: the inserted row, B2 against B2 and column C's bold against plain, each
        // at its own rows
        ASSERT_EQ(result.alignment->rows.size(), 5u);
        bool inserted = false, edited = false, bold = false;
        for (const engine::Found& f : result.found) {
            if (f.kind == engine::Found::Kind::Line) {
                EXPECT_EQ(f.side, engine::Side::Two);
                EXPECT_EQ(f.line, engine::Orientation::Row);
                EXPECT_EQ(f.number, 3u);
                inserted = true;
                continue;
            }
            const auto texts = engine::textsOf(f, pair.book1->data(), pair.book1->Sheets().Item(1).data(),
                                               pair.book2->data(), pair.book2->Sheets().Item(1).data(), s);
            EXPECT_TRUE(texts.any());
            if (f.cells1.firstCol == 2) {
                EXPECT_EQ(engine::rangeText(f.cells1), "B2");
                EXPECT_TRUE(texts[engine::CriterionId::Value]);
                edited = true;
            } else if (f.cells1.firstCol == 3) {
                EXPECT_TRUE(texts[engine::CriterionId::Bold]);
                // row r of sheet 1 faces row r + 1 of sheet 2 below the insertion
                if (f.cells1.firstRow >= 3) {
                    EXPECT_EQ(f.cells2.firstRow, f.cells1.firstRow + 1);
                }
                bold = true;
            }
        }
        EXPECT_TRUE(inserted);
        EXPECT_TRUE(edited);
        EXPECT_TRUE(bold);
    }
}

}  // namespace
