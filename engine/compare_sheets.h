#pragma once
#include <cstdint>

#include "engine/comparison_settings.h"
#include "engine/pair_result.h"
#include "engine/run_progress.h"
#include "excel/application.h"

namespace soronea::engine {

// Told of every run of cells painted, in painting order: workbook 1 or 2, the sheet's
// 1-based position in it and the cells. A run painted in both workbooks is told for
// workbook 1, then for workbook 2 (then for the same file's second sheet) before the next.
class PaintListener {
public:
    virtual ~PaintListener() = default;
    virtual void painted(int workbook, int sheetIndex, const excel::PaintRect& cells) = 0;
    // Told before the run compares its pair `index` (from 0).
    virtual void comparing(std::size_t index) { (void)index; }
    // Told of each difference as it is found, before its cells are painted (a line only one
    // side has may paint none).
    virtual void found(const Found& difference) { (void)difference; }
};

enum class CompareOutcome { Completed, Stopped };

// Whether workbook 2 is a temporary copy of workbook 1, made because both sides named one file.
enum class SameFile : bool { No, Yes };

// The rectangle a pair is compared over: rows 1 to rows, columns 1 to cols. One row and
// one column beyond the larger last used row and column, kept inside the grid.
struct CompareBounds {
    std::uint32_t rows = 0;
    std::uint32_t cols = 0;
};
CompareBounds comparedRectangle(const excel::Worksheet& sheet1, const excel::Worksheet& sheet2);

// Compares sheet sheetNumber1 of workbook1 with sheet sheetNumber2 of workbook2 cell by
// cell over comparedRectangle(), paints each differing cell in both with the highlight
// colour (and, when workbook2 is a copy of workbook1, in workbook1's sheet sheetNumber2
// too), and moves the progress bar after rows 1, 21, 41, ... The marks are those of a
// visit of every cell of the rectangle; the work follows the cells present and the runs
// painted, so a whole column that differs by its style is one run.
// Stopped when progress asked to stop at a progress point.
// Throws std::out_of_range for a sheet number outside its workbook.
CompareOutcome CompareSheets(excel::Workbook& workbook1, excel::Workbook& workbook2, int sheetNumber1,
                             int sheetNumber2, const ComparisonSettings& settings, RunProgress& progress,
                             PaintListener* listener = nullptr, SameFile sameFile = SameFile::No);

// CompareSheets, or with alignRowsAndColumns its aligned form, keeping what it found in
// `result`: the comparison of a pair that the run's readers all read.
CompareOutcome comparePair(excel::Workbook& workbook1, excel::Workbook& workbook2, int sheetNumber1, int sheetNumber2,
                           const ComparisonSettings& settings, RunProgress& progress, PairResult& result,
                           PaintListener* listener = nullptr, SameFile sameFile = SameFile::No);

}  // namespace soronea::engine
