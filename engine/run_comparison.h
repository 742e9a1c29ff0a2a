#pragma once
#include <string>

#include "engine/comparison_settings.h"
#include "engine/main_window_port.h"

namespace soronea::engine {

// What the compare button does: opens both workbooks, compares the selected sheets
// pair by pair, paints the differences and hands the painted workbooks to the
// window's instance observer. Every failure ends up on the status line.
void RunComparison(MainWindowPort& window, ComparisonSettings& settings);

}  // namespace soronea::engine
