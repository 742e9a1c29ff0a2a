#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/comparison_settings.h"
#include "engine/difference_texts.h"
#include "engine/orientation.h"
#include "engine/sheet_alignment.h"
#include "engine/side.h"
#include "excel/paint_marks.h"

namespace soronea::engine {

// One difference as the comparison found it: two runs of cells of one shape that differ
// alike, a row or column only one side has (side One: deleted, Two: inserted), or a run of
// rows moved (Moved: cells1 and cells2 span the rows of each side; their cells are compared
// as any others).
struct Found {
    enum class Kind { Cells, Line, Moved };
    Kind kind = Kind::Cells;
    excel::PaintRect cells1, cells2;
    Side side = Side::One;
    Orientation line = Orientation::Row;
    std::uint32_t number = 0;
};

// What comparing one pair of sheets found, read by the window, the lists, the command line
// and the reports alike; the marks themselves are painted into the sheets.
struct PairResult {
    // How the rows and columns faced each other; none for a positional comparison, whose
    // rows and columns each face their namesakes.
    std::optional<SheetAlignment> alignment;
    std::vector<Found> found;
    std::uint64_t cells1 = 0, cells2 = 0;  // cells painted in sheet 1 and in sheet 2
};

// What a run found, counted once for every window and report: the differences as the list
// names them (a whole column inserted is one) and the cells painted on each side for them.
struct DifferenceCount {
    std::uint64_t differences = 0;
    std::uint64_t cells1 = 0, cells2 = 0;
};
DifferenceCount countOf(const PairResult& result);
DifferenceCount countOf(const std::vector<PairResult>& results);

// "C3", or "A2:XFD2" for a run of cells.
std::string rangeText(const excel::PaintRect& cells);

// The compared texts of a difference of cells (a run's cells all differ alike: its first
// cell speaks for it), those `wanted`; nothing for a line.
DifferenceTexts textsOf(const Found& found, const excel::WorkbookData& book1, const excel::Sheet& sheet1,
                        const excel::WorkbookData& book2, const excel::Sheet& sheet2,
                        const ComparisonSettings& settings, TextsWanted wanted = TextsWanted::All);

}  // namespace soronea::engine
