/*
 * Holds the one settings object that all callers share.
 */
#include "engine/comparison_settings.h"

namespace soronea::engine {

ComparisonSettings& processSettings() {
    static ComparisonSettings settings;
    return settings;
}

}  // namespace soronea::engine
