#pragma once
#include <cstdint>
#include <string>

namespace soronea::engine {

// What a folder run says of one path.
enum class FolderState { Same, Different, OnlyIn1, OnlyIn2, Error, NotCompared };

// One line of a folder run, before it is compared: a path of either tree (relative, with
// '/' between its parts) and what the walk found there.
struct FolderEntry {
    enum class Kind {
        Pair,         // a workbook on both sides (pairedWith names side 2's when its name differs)
        OnlyIn1,      // a workbook on side 1 only
        OnlyIn2,      // a workbook on side 2 only
        NotCompared,  // a file no reader reads
        Unreadable,   // a folder or file the walk could not take up; error says why
    };
    Kind kind = Kind::Pair;
    std::string path;        // side 1's, or side 2's for OnlyIn2
    std::string pairedWith;  // side 2's path of a similar-name pair, else empty
    std::string error;
};

// A path's comparison: its state, the number of differences (a sheet only one side has
// counting as one), why it could not be compared, and the pair's own report as the
// single-pair run writes it (empty unless asked for).
struct PairOutcome {
    FolderState state = FolderState::Error;
    std::uint64_t differences = 0;
    std::string error;
    std::string report;
};

}  // namespace soronea::engine
