#pragma once
#include <QString>

#include <cstdint>

#include "engine/pair_result.h"

namespace soronea::ui {

// Digits grouped by thousands: a whole grid painted is "17,179,869,184".
QString groupedNumber(std::uint64_t n);

// "相違7件（塗りつぶしたセル ファイル1：54、ファイル2：18）": the differences the list shows
// and the cells painted for them, so that a whole column, one difference of a million
// cells, reads alike in every window.
QString differenceCountText(const engine::DifferenceCount& count);

// "塗りつぶしたセル54", what a viewer counts of its own workbook.
QString paintedCellsText(std::uint64_t cells);

}  // namespace soronea::ui
