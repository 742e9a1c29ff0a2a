#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/comparison_settings.h"
#include "engine/difference_texts.h"
#include "engine/comparison_request.h"
#include "engine/pair_result.h"
#include "excel/application.h"

namespace soronea::engine {

enum class ReportFormat { Text, Json, Csv };

// A compared pair of sheets, as the report names it.
struct ReportPair {
    std::string sheet1, sheet2;
    int index1 = 0, index2 = 0;  // 1-based positions in the workbooks
};

// One difference: a cell (or a run of cells that differ alike, given as ranges), or a row
// or column only one sheet has.
struct ReportDifference {
    enum class Kind { Cell, RowInserted, RowDeleted, ColumnInserted, ColumnDeleted, RowsMoved };
    Kind kind = Kind::Cell;
    std::string cell1, cell2;    // "C3" or "A2:XFD2", for cells; "15:18", for moved rows
    std::uint32_t line = 0;      // the row or column number, for the others
    DifferenceTexts texts;
};

// Moved rows as the lists show them: "15:18" is "15～18行目", "15:15" is "15行目".
std::string movedRowsText(const std::string& rows);

// Writes a comparison's report as it is found, so that a million differences are never
// held in memory a second time.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual void begin(const std::vector<std::string>& files, const ComparisonSettings& settings,
                       bool align) = 0;
    virtual void beginPair(const ReportPair& pair) = 0;
    virtual void difference(const ReportPair& pair, const ReportDifference& d) = 0;
    // What matching the pair's rows by key said: the key columns chosen, keys duplicated.
    virtual void note(const ReportPair&, const std::string&) {}
    virtual void endPair(const ReportPair& pair, std::uint64_t cells1, std::uint64_t cells2) = 0;
    virtual void end(const std::vector<std::string>& onlyIn1, const std::vector<std::string>& onlyIn2,
                     std::uint64_t differences) = 0;
    // The texts a difference comes with: only those that are printed are made.
    virtual TextsWanted textsWanted() const { return TextsWanted::All; }
};

// A CSV field, quoted where it must be.
std::string csvField(std::string_view s);

// Nothing is written when out is null.
std::unique_ptr<ReportWriter> makeReportWriter(ReportFormat format, std::FILE* out);
// Appends to `into`, the last of it once the report's end is written.
std::unique_ptr<ReportWriter> makeReportWriter(ReportFormat format, std::string& into);

// What a report is made of: the run's files and settings, the pairs compared, what was
// found in each and the painted workbooks (book2 the same as book1 for one file; both
// null when no pair was compared), and the sheets only one side has.
struct ReportInput {
    std::vector<std::string> files;
    ComparisonSettings settings;
    const std::vector<SheetPair>* pairs = nullptr;
    const std::vector<PairResult>* results = nullptr;  // by pair
    excel::Workbook* book1 = nullptr;
    excel::Workbook* book2 = nullptr;
    std::vector<std::string> onlyIn1, onlyIn2;
};

// Writes the whole report through writer, each difference with the texts the comparison
// compared; returns the number of differences.
std::uint64_t writeReport(ReportWriter& writer, const ReportInput& input);

}  // namespace soronea::engine
