/*
 * Writes a pair of workbooks that span the whole grid while storing hardly any cells, and keeps
 * their paths for later callers.
 */
#include "tests/support/whole_grid.h"

#include <xlsxwriter.h>

#include "tests/support/corpus.h"

namespace soronea::test {
namespace {

bool write(const std::filesystem::path& path, bool boldColumns) {
    lxw_workbook* wb = workbook_new(path.c_str());
    if (!wb) return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    if (boldColumns) worksheet_set_column(ws, 0, 16383, LXW_DEF_COL_WIDTH, bold);
    // Indexes count from 0, so this is the last cell, XFD1048576.
    worksheet_write_number(ws, 1048575, 16383, 1, bold);
    return workbook_close(wb) == LXW_NO_ERROR;
}

}  // namespace

const WholeGridPair& wholeGridPair() {
    // Initialised once, even under concurrent first calls; a failure is kept too and not retried.
    static const WholeGridPair pair = [] {
        const auto dir = scratchDir();
        WholeGridPair p{dir / "whole_left.xlsx", dir / "whole_right.xlsx"};
        if (!write(p.left, true) || !write(p.right, false)) return WholeGridPair{};
        return p;
    }();
    return pair;
}

}  // namespace soronea::test
