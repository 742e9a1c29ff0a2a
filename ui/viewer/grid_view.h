#pragma once

class QTableView;

namespace soronea::ui {

// Makes a table view show a sheet as a spreadsheet does: cells drawn by CellDelegate (or
// the delegate already set), a selection that tints rather than hides a painted cell,
// texts cut at the cell border, smooth scrolling, nothing editable.
void setUpSheetView(QTableView* view);

}  // namespace soronea::ui
