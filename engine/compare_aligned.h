#pragma once
#include "engine/compare_sheets.h"

namespace soronea::engine {

// CompareSheets with rows and columns aligned first: rows and columns found in one sheet
// only are painted across that sheet's used range; cells that face each other and differ
// by the criteria are painted on both sides, each at its own place.
// The alignment goes into `result`, when there is one, with what was found.
CompareOutcome compareAligned(excel::Workbook& workbook1, excel::Workbook& workbook2, int sheetNumber1,
                              int sheetNumber2, const ComparisonSettings& settings, RunProgress& progress,
                              PairResult* result, PaintListener* listener, SameFile sameFile);

}  // namespace soronea::engine
