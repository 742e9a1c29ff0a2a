#pragma once
#include <cstdint>
#include <string>

#include "engine/noise_options.h"

namespace soronea::engine {

// What a comparison compares and how it paints. Readers take it by reference and
// read each field at the moment they need it, so a change made while a comparison
// yields to the event loop applies from the next cell on.
struct ComparisonSettings {
    std::int32_t gHighlightColor = 255;  // red + 256 * green + 65536 * blue
    bool gCompareText = true;
    bool gCompareSize = false;
    bool gCompareBold = false;
    bool gCompareFont = false;
    // Off at start: the formula in relative form, and the stored value without its number format.
    bool compareFormula = false;
    bool compareStored = false;
    // Off at start: the cell's format beyond its font's size, weight and name, and what
    // depends on its place (borders as drawn, notes, merged areas, hidden rows and columns).
    bool compareNumberFormat = false;
    bool compareFontColor = false;
    bool compareFill = false;
    bool compareItalic = false;
    bool compareUnderline = false;
    bool compareStrike = false;
    bool compareBorder = false;
    bool compareAlignment = false;
    bool compareComment = false;
    bool compareMerge = false;
    bool compareHidden = false;
    // Rows and columns inserted or deleted are aligned first, so that the rows after them
    // are compared with their counterparts rather than by position.
    bool alignRowsAndColumns = false;
    // Key columns that match rows whatever their order, by letter or header text
    // ("A,C", "社員番号"), or "auto"; empty: none. Keys take the place of aligning rows.
    std::string keyColumns;
    NoiseOptions noise;
    // The window pairs each selected sheet of workbook 1 with the sheet of the same name in
    // workbook 2 rather than the selected sheets in their order.
    bool pairSheetsByName = false;

    // The settings back to their start values.
    void resetToDefaults() {
        gHighlightColor = 255;
        gCompareText = true;
        gCompareSize = false;
        gCompareBold = false;
        gCompareFont = false;
        compareFormula = false;
        compareStored = false;
        compareNumberFormat = compareFontColor = compareFill = compareItalic = compareUnderline = compareStrike = false;
        compareBorder = compareAlignment = compareComment = compareMerge = compareHidden = false;
        alignRowsAndColumns = false;
        keyColumns.clear();
        noise = {};
        pairSheetsByName = false;
    }
    bool operator==(const ComparisonSettings&) const = default;
};

constexpr std::int32_t kColorRed = 255;
constexpr std::int32_t kColorGreen = 65280;
constexpr std::int32_t kColorBlue = 16711680;

// The process's one set of settings: the main window resets it at start, the options
// dialog writes it, every run reads it and none writes it. A settings file saves and
// reads a copy of it only when asked.
ComparisonSettings& processSettings();

}  // namespace soronea::engine
