#pragma once
#include "excel/sheet.h"
#include "ui/compare/facing_sheet_model.h"
#include "ui/viewer/grid_metrics.h"

class QTableView;

namespace soronea::ui {

// The two grids of the comparison window share their rows' heights and columns' widths,
// so that one scroll position serves both: each line as large as the larger of the
// sheets' lines it shows, at the sizes the files give them (a 24-pt row is not cut).
struct FacingSheets {
    const excel::Sheet& sheet1;
    const excel::Sheet& sheet2;
    const LineLayout &rows1, &rows2, &cols1, &cols2;
};

void applyFacingLineSizes(QTableView* grid1, QTableView* grid2, const FacingSheets& sheets, int rowCount,
                          int colCount, const GridMetrics& metrics);

}  // namespace soronea::ui
