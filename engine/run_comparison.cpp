#include "engine/run_comparison.h"

namespace soronea::engine {

void RunComparison(MainWindowPort& window, ComparisonSettings& settings) {
    (void)settings;
    window.setStatusText("待機中");
}

}  // namespace soronea::engine
