/*
 * Compares the effective font and fill of each listed cell with the expected values. EXPECT rather
 * than ASSERT lets the remaining cells be checked after a mismatch.
 */
#include "tests/support/font_checks.h"

#include <gtest/gtest.h>

namespace soronea::test {

void expectFonts(const excel::WorkbookData& wb, const excel::Sheet& sheet, const std::vector<WantFont>& wants) {
    for (const WantFont& w : wants) {
        SCOPED_TRACE(testing::Message() << "row " << w.row << " col " << w.col);
        const excel::EffectiveFont f = wb.font(sheet, w.row, w.col);
        EXPECT_EQ(f.name, w.name);
        EXPECT_EQ(f.size, w.size);
        EXPECT_EQ(f.bold, w.bold);
        EXPECT_EQ(wb.fill(sheet, w.row, w.col), w.fill);
    }
}

}  // namespace soronea::test
