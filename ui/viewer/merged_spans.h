#pragma once
#include <memory>
#include <vector>

#include "excel/sheet.h"

class QTableView;

namespace soronea::ui {

// Shows a sheet's merged areas as one cell each, with the fill and text of their top-left
// cell across the whole area. A grid that grows as it is scrolled gets each area once it
// holds all of it: an area reaching past the grid's end would otherwise be stretched by
// every row the grid adds.
class MergedSpans {
public:
    MergedSpans(QTableView* view, const excel::Sheet& sheet) : view_(view), sheet_(sheet), shown_(sheet.merged.size()) {}
    // Shows the areas that fit in the grid's first `rows` rows and `cols` columns.
    void showWithin(int rows, int cols);

private:
    QTableView* view_;
    const excel::Sheet& sheet_;
    std::vector<bool> shown_;
};

}  // namespace soronea::ui
