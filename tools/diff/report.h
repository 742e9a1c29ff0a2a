#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/comparison_settings.h"
#include "engine/difference_texts.h"
#include "tools/diff/diff_options.h"

namespace soronea::tools {

// A compared pair of sheets, as the report names it.
struct ReportPair {
    std::string sheet1, sheet2;
    int index1 = 0, index2 = 0;  // 1-based positions in the workbooks
};

// One difference: a cell (or a run of cells that differ alike, given as ranges), or a row
// or column only one sheet has.
struct ReportDifference {
    enum class Kind { Cell, RowInserted, RowDeleted, ColumnInserted, ColumnDeleted };
    Kind kind = Kind::Cell;
    std::string cell1, cell2;    // "C3" or "A2:XFD2", for cells
    std::uint32_t line = 0;      // the row or column number, for the others
    engine::DifferenceTexts texts;
};

// Writes a comparison's report as it is found, so that a million differences are never
// held in memory a second time.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual void begin(const std::vector<std::string>& files, const engine::ComparisonSettings& settings,
                       bool align) = 0;
    virtual void beginPair(const ReportPair& pair) = 0;
    virtual void difference(const ReportPair& pair, const ReportDifference& d) = 0;
    virtual void endPair(const ReportPair& pair, std::uint64_t cells1, std::uint64_t cells2) = 0;
    virtual void end(const std::vector<std::string>& onlyIn1, const std::vector<std::string>& onlyIn2,
                     std::uint64_t differences) = 0;
};

std::unique_ptr<ReportWriter> makeReportWriter(OutputFormat format, std::FILE* out);

}  // namespace soronea::tools
