#pragma once
#include <string>

namespace soronea::engine {

// Which spaces a text comparison leaves out: none, those at either end, or every one.
enum class SpaceRule { Keep, Ends, All };

// What a comparison does not count as a difference, all off at start: numbers close enough,
// texts that differ only by case, spaces, character width or kana, and cells left out.
struct NoiseOptions {
    // Two numbers differ by at most `tolerance`, or by at most `relativeTolerance` times the
    // larger of their magnitudes: equal. 0 for none.
    double tolerance = 0;
    double relativeTolerance = 0;
    bool ignoreCase = false;
    SpaceRule ignoreSpace = SpaceRule::Keep;
    // Full-width Latin letters, digits and symbols against half-width ones, half-width
    // katakana against full-width (voiced marks joined).
    bool ignoreWidth = false;
    // Hiragana against katakana.
    bool ignoreKana = false;
    // Sheets, ranges and columns left out, as typed: "Sheet1!A1:C10,売上!D:D,メモ".
    std::string ignoredCells;
    // Rows and columns hidden in their sheet.
    bool ignoreHidden = false;

    bool foldsText() const { return ignoreCase || ignoreSpace != SpaceRule::Keep || ignoreWidth || ignoreKana; }
    bool toleratesNumbers() const { return tolerance > 0 || relativeTolerance > 0; }
    bool changesValues() const { return foldsText() || toleratesNumbers(); }
    bool leavesOutCells() const { return !ignoredCells.empty() || ignoreHidden; }
    bool operator==(const NoiseOptions&) const = default;
};

}  // namespace soronea::engine
