#pragma once
#include <QString>

#include <cstdint>

#include "engine/pair_result.h"

namespace soronea::ui {

// Digits grouped by thousands: a whole grid painted is "17,179,869,184".
QString groupedNumber(std::uint64_t n);

// engine/list_texts.h's words of the run's counts, for the windows.
QString differenceCountText(const engine::DifferenceCount& count);

// "塗りつぶしたセル54", what a viewer counts of its own workbook.
QString paintedCellsText(std::uint64_t cells);

}  // namespace soronea::ui
