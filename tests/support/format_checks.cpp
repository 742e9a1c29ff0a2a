/*
 * Renders the formatting of one cell as a single line of text, so that a test can state its
 * expectation as a string and a mismatch shows both lines in full.
 */
#include "tests/support/format_checks.h"

#include <gtest/gtest.h>

#include "excel/cell_reference.h"
#include "excel/style_names.h"
#include "tests/support/workbook_builder.h"

namespace soronea::test {

std::string formatLine(const excel::WorkbookData& wb, const excel::Sheet& sheet, const std::string& a1) {
    const auto [row, col] = cellAt(a1);
    std::string out;
    // Puts the separator before each token but the first, so an unformatted cell gives an empty
    // string.
    const auto add = [&](std::string_view name, const std::string& value) {
        if (!out.empty()) out += "; ";
        out.append(name).append("=").append(value);
    };
    for (const auto& [name, value] : excel::formatTokens(wb.styles, sheet.effectiveFormat(row, col))) add(name, value);
    if (const excel::Note* n = sheet.noteAt(row, col)) {
        std::string text = "[" + n->author + "] " + n->text;
        for (const auto& r : n->replies) text += " | [" + r.author + "] " + r.text;
        add("comment", text);
    }
    // The bounds are inclusive and any cell of the area reports it: with B2:C3 merged, C3 also
    // gives merge=B2:C3.
    for (const auto& m : sheet.merged)
        if (row >= m.firstRow && row <= m.lastRow && col >= m.firstCol && col <= m.lastCol)
            add("merge", excel::cellReference(m.firstRow, m.firstCol) + ":" + excel::cellReference(m.lastRow, m.lastCol));
    // The case of both comes first, since the row test alone would leave out the hidden column.
    if (sheet.rowHidden(row) && sheet.colHidden(col)) add("hidden", "row column");
    else if (sheet.rowHidden(row)) add("hidden", "row");
    else if (sheet.colHidden(col)) add("hidden", "column");
    return out;
}

void expectFormats(const excel::WorkbookData& wb, const excel::Sheet& sheet, const std::vector<WantFormat>& wants,
                   const std::string& label) {
    for (const auto& w : wants) EXPECT_EQ(formatLine(wb, sheet, w.cell), w.line) << label << " " << w.cell;
}

}  // namespace soronea::test
