#pragma once

namespace soronea::engine {

// One half of the main window: side 1 is file 1 with its list, side 2 file 2.
enum class Side { One = 1, Two = 2 };

inline int number(Side s) { return static_cast<int>(s); }

}  // namespace soronea::engine
