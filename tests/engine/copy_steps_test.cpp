// The edit that copies differences to one side: copied whole, in either direction, the
// two sheets compare equal; what cannot be copied is counted, never half done.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/compare_sheets.h"
#include "engine/copy_steps.h"
#include "excel/application.h"
#include "tests/support/workbook_builder.h"

namespace {

using namespace soronea;

using Fill = std::function<void(test::WorkbookBuilder&, excel::Sheet&)>;

// "A3", "row3": built by appending, as a literal put before a temporary string sets off
// GCC 12's false -Wrestrict at -O3
std::string numbered(const char* head, std::uint32_t n) {
    std::string s(head);
    s += std::to_string(n);
    return s;
}

// Only name, size and bold are set here; the other members keep the defaults of excel::Font.
excel::Font font(const char* name, double size, bool bold = false) {
    excel::Font f;
    f.name = name;
    f.size = size;
    f.bold = bold;
    return f;
}

// The two pointers own nothing: they refer to workbooks added to app, so they are good only while
// app is held. Keeping the three in one struct lets a comparison be returned and edited later
// without losing the books.
struct Compared {
    std::shared_ptr<excel::Application> app;
    excel::Workbook* one = nullptr;
    excel::Workbook* two = nullptr;
    engine::PairResult result;
};

// Fills sheet S of each book, hands both books to one application and compares sheet 1 with sheet
// 1, which leaves the findings and the alignment in the result for planFor.
Compared compare(const Fill& fill1, const Fill& fill2, const engine::ComparisonSettings& settings) {
    Compared c;
    c.app = excel::Application::Create();
    test::WorkbookBuilder b1("/books/one.xlsx"), b2("/books/two.xlsx");
    fill1(b1, b1.sheet("S"));
    fill2(b2, b2.sheet("S"));
    c.one = &c.app->Workbooks().Add(b1.take());
    c.two = &c.app->Workbooks().Add(b2.take());
    engine::NoProgress none;
    engine::comparePair(*c.one, *c.two, 1, 1, settings, none, c.result);
    return c;
}

// Runs the comparison once more on the same books after an edit. Marks and result are cleared
// first, so that what is counted afterwards comes from this run alone.
void again(Compared& c, const engine::ComparisonSettings& settings) {
    for (excel::Workbook* b : {c.one, c.two}) b->Sheets().Item(1).data().clearMarks();
    c.result = {};
    engine::NoProgress none;
    engine::comparePair(*c.one, *c.two, 1, 1, settings, none, c.result);
}

// Turns the findings of the last comparison into the steps that would change the side given in
// `to`. It reads both sheets as they stand, so it belongs before the edits are applied. It applies
// nothing itself, which lets one comparison be planned for both directions.
engine::CopyPlan planFor(Compared& c, engine::Side to) {
    const engine::PairSheet one{&c.one->data(), &c.one->Sheets().Item(1).data(), 0};
    const engine::PairSheet two{&c.two->data(), &c.two->Sheets().Item(1).data(), 0};
    return engine::copySteps(c.result.found, to, one, two, c.result.alignment);
}

struct Case {
    const char* name;
    bool aligned;
    Fill one, two;
};

// Built once and shared by both directions. The two sheets of a case have to differ, as the test
// asserts findings before it copies.
const std::vector<Case>& cases() {
    static const std::vector<Case> all{
        {"values, a cell one side lacks, formats", false,
         [](test::WorkbookBuilder& b, excel::Sheet& s) {
             // A1 differs in value, B1 is here alone and C1 in the other book alone, and C3 holds
             // 3 in both but in another format. Either direction therefore has to change, fill and
             // empty cells.
             b.number(s, "A1", 1);
             b.text(s, "B1", "x", b.format(font("Calibri", 11, true)));
             b.number(s, "C3", 3);
         },
         [](test::WorkbookBuilder& b, excel::Sheet& s) {
             b.number(s, "A1", 2);
             b.text(s, "C1", "only here");
             b.number(s, "C3", 3, b.format(font("Arial", 14)));
         }},
        {"a run of cells and formulas", false,
         [](test::WorkbookBuilder& b, excel::Sheet& s) {
             for (const char* a1 : {"A2", "B2", "C2", "D2"}) b.number(s, a1, 7);
             // R[-1]C seen from A3 is A2, so the value is 7*2 = 14. The other book holds 14 as a
             // plain number, which leaves the formula as the only thing that tells A3 apart.
             s.formulas().set(3, 1, s.formulas().intern("R[-1]C*2"));
             b.number(s, "A3", 14);
         },
         [](test::WorkbookBuilder& b, excel::Sheet& s) {
             for (const char* a1 : {"A2", "B2", "C2", "D2"}) b.number(s, a1, 8);
             b.number(s, "A3", 14);
         }},
        {"rows inserted, deleted and edited around a formula", true,
         [](test::WorkbookBuilder& b, excel::Sheet& s) {
             for (std::uint32_t r = 1; r <= 8; ++r) {
                 b.text(s, numbered("A", r), numbered("row", r));
                 b.number(s, numbered("B", r), r);
             }
             // =B7+$B$1 at B8: lands on another row on the other side
             s.formulas().set(8, 2, s.formulas().intern("R[-1]C+R1C2"));
         },
         [](test::WorkbookBuilder& b, excel::Sheet& s) {
             // Two rows come in after row1, row4 is gone and row7 is edited to capitals, so row8
             // stands at 8 + 2 - 1 = 9. B holds the row's own position: row2 carries 4 here
             // against 2 in the other book, so matched rows differ too.
             std::uint32_t r = 1;
             for (const char* name : {"row1", "new a", "new b", "row2", "row3", "row5", "row6", "ROW7", "row8"}) {
                 b.text(s, numbered("A", r), name);
                 b.number(s, numbered("B", r), r);
                 ++r;
             }
         }},
        {"columns inserted and deleted beside a formula, a row inserted too", true,
         [](test::WorkbookBuilder& b, excel::Sheet& s) {
             for (std::uint32_t r = 1; r <= 6; ++r) {
                 b.text(s, numbered("A", r), numbered("k", r));
                 b.text(s, numbered("B", r), "gone");
                 b.number(s, numbered("C", r), r);
             }
             // =C1*2 at D1: its column moves left on the other side
             s.formulas().set(1, 4, s.formulas().intern("RC[-1]*2"));
             b.number(s, "D1", 2);
         },
         [](test::WorkbookBuilder& b, excel::Sheet& s) {
             std::uint32_t r = 1;
             for (const char* key : {"k1", "k2", "k3", "new", "k4", "k5", "k6"}) {
                 // Below the inserted row 4 the number lags the row by one, so k5 at row 6 still
                 // carries 5 as in the other book. The inserted row gets 99 instead.
                 const std::uint32_t n = r <= 3 ? r : r - 1;
                 b.text(s, numbered("A", r), key);
                 b.number(s, numbered("B", r), key[0] == 'n' ? 99 : n);
                 b.text(s, numbered("C", r), "added");
                 ++r;
             }
             // Both formulas read the number beside k1, which is C1 in the first book and B1 here.
             // The offset is therefore -2 instead of -1, and the value is 1*2 = 2 on both sides.
             s.formulas().set(1, 4, s.formulas().intern("RC[-2]*2"));
             b.number(s, "D1", 2);
         }},
    };
    return all;
}

TEST(CopySteps, EverythingCopiedEitherWayLeavesNothingToTellApart) {
    for (const Case& k : cases()) {
        for (const engine::Side to : {engine::Side::One, engine::Side::Two}) {
            SCOPED_TRACE(std::string(k.name) + (to == engine::Side::One ? " to 1" : " to 2"));
            engine::ComparisonSettings settings;
            settings.alignRowsAndColumns = k.aligned;
            // Formats and formulas are compared as well, so a copy that carried over values alone
            // would still show differences in the second comparison.
            settings.gCompareBold = settings.gCompareFont = settings.gCompareSize = true;
            settings.compareFormula = true;
            Compared c = compare(k.one, k.two, settings);
            ASSERT_FALSE(c.result.found.empty());
            const engine::CopyPlan plan = planFor(c, to);
            // Nothing may be left out of the plan.
            EXPECT_EQ(plan.notCopied, 0u);
            // Only the target book is edited. That is why the books are built afresh for each
            // direction.
            excel::applyEdits((to == engine::Side::One ? c.one : c.two)->data(), {plan.steps});
            again(c, settings);
            EXPECT_EQ(engine::countOf(c.result).differences, 0u);
        }
    }
}

// A column only the other side has comes in empty where it faces that side's columns, its
// cells put after it; a column only this side has goes.
TEST(CopySteps, AColumnOnlyOneSideHasIsInsertedOrRemoved) {
    engine::ComparisonSettings settings;
    settings.alignRowsAndColumns = true;
    const auto fill = [](bool extra) {
        return [extra](test::WorkbookBuilder& b, excel::Sheet& s) {
            for (std::uint32_t r = 1; r <= 6; ++r) {
                b.text(s, numbered("A", r), numbered("k", r));
                // The numbers stand in B without the extra column and in C with it, so a
                // comparison by place would set numbers against texts.
                b.number(s, numbered(extra ? "C" : "B", r), r);
                if (extra) b.text(s, numbered("B", r), "inserted");
            }
        };
    };
    Compared c = compare(fill(false), fill(true), settings);
    const auto lines = std::count_if(c.result.found.begin(), c.result.found.end(), [](const engine::Found& f) {
        return f.kind == engine::Found::Kind::Line && f.line == engine::Orientation::Column;
    });
    ASSERT_EQ(lines, 1);
    const engine::CopyPlan in = planFor(c, engine::Side::One);
    EXPECT_EQ(in.notCopied, 0u);
    // One insertion and one cell for each of the six rows make seven steps.
    ASSERT_EQ(in.steps.size(), 7u);
    const auto* insert = std::get_if<excel::edit::InsertColumns>(&in.steps[0].edit);
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->at, 2u);
    EXPECT_EQ(insert->columns.size(), 1u);
    // The cells have to follow the insertion: written to column 2 before it, they would replace
    // the numbers and then be pushed to C with the column.
    for (std::size_t k = 1; k < in.steps.size(); ++k) {
        const auto* set = std::get_if<excel::edit::SetCell>(&in.steps[k].edit);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->col, 2u);
        EXPECT_EQ(set->content.text, "inserted");
    }
    const engine::CopyPlan out = planFor(c, engine::Side::Two);
    // Removing the column takes its cells along, so one step does it: one column, starting at
    // column 2.
    ASSERT_EQ(out.steps.size(), 1u);
    EXPECT_EQ(out.steps[0].edit, excel::SheetEdit(excel::edit::DeleteColumns{2, 1}));
}

}  // namespace
