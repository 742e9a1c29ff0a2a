/*
 * Looks up either side's sheet of a compared pair, by its sheet number in that side's workbook.
 */
#include "ui/compare/comparison_results.h"

namespace soronea::ui {

const excel::Sheet& ComparisonResults::sheet1(std::size_t pair) const {
    return book1->Sheets().Item(pairs[pair].sheet1.number).data();
}

const excel::Sheet& ComparisonResults::sheet2(std::size_t pair) const {
    return book2->Sheets().Item(pairs[pair].sheet2.number).data();
}

}  // namespace soronea::ui
