#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_progress.h"
#include "engine/sequence_alignment.h"
#include "excel/workbook_data.h"

namespace soronea::engine {

// How the rows and the columns of two sheets face each other. Indices are 0-based: step
// {first: 4, second: 6} pairs row 5 of sheet 1 with row 7 of sheet 2. Rows run from 1 to
// each sheet's last used row, columns from 1 to its last used column.
struct SheetAlignment {
    std::vector<AlignmentStep> rows;
    std::vector<AlignmentStep> cols;
    // Of the row steps, the first alikeTop and the last alikeBottom pair rows whose cells hold
    // alike values at the same places: such rows do not differ by value.
    std::size_t alikeTop = 0, alikeBottom = 0;
    // Matched by key columns: the rows pair in any order, each side's rows in the steps
    // of sheet 1's order; what the keys said (the columns chosen, duplicated keys) in notes.
    bool byKey = false;
    std::vector<std::string> notes;
    // Of the row steps matched by key, those whose rows hold values alike (by their hashes) in
    // the facing columns, by step; empty where rows were not matched by key.
    std::vector<bool> alikeSteps;
    // Runs of rows that stand elsewhere in the other sheet, unchanged or edited, 0-based
    // and inclusive: their steps pair them, out of sheet 2's order.
    struct MovedRows {
        std::size_t first1, last1, first2, last2;
        bool operator==(const MovedRows&) const = default;
    };
    std::vector<MovedRows> moves;
};

// Who watches an alignment: asked now and then whether it is to stop, and told how much of
// the sheets' values it has read, which is most of its work (the sequences' own alignment
// is asked, not told).
struct AlignmentWatch {
    std::function<bool()> stopRequested;
    std::function<void(ProgressShare)> progressed;
};

// Aligns rows on the text forms of their values over the columns that face each other,
// whatever criteria a comparison uses: equal rows pair, a row with most of its values equal
// pairs as an edited row, the rest are deleted (sheet 1 only) or inserted (sheet 2 only).
// Columns are aligned first by their headers and values, so that an inserted column does
// not make every row differ. Empty when the watch said to stop.
//
// Rows equal at both ends of sheets as wide as each other are paired first, by their cells
// alone, and only the rows between them are aligned: two identical sheets cost a pass over
// their cells. The result is the one aligning every row gives (EqualEnds::Aligned, for
// tests), never another.
enum class EqualEnds { Trimmed, Aligned };
std::optional<SheetAlignment> alignSheets(const excel::WorkbookData& book1, const excel::Sheet& sheet1,
                                          const excel::WorkbookData& book2, const excel::Sheet& sheet2,
                                          const AlignmentWatch& watch = {},
                                          EqualEnds ends = EqualEnds::Trimmed);

// Rows matched by the values of key columns instead of their order: `keys` names them by
// letter or header text, comma-separated ("A,C", "社員番号"), or is "auto", the fewest
// columns whose values are unique on both sides and shared by most rows. Columns are
// aligned as alignSheets aligns them. Rows whose key only one side has are deleted or
// inserted; rows of a key one side holds more than once are noted and paired by position
// among themselves, as are rows without a key. A run of matched rows whose place among the
// others changed is a move, unless the rows were reordered in more places than a few moves
// explain. Empty when stopped; error says why when a key names no column.
std::optional<SheetAlignment> alignSheetsByKey(const excel::WorkbookData& book1, const excel::Sheet& sheet1,
                                               const excel::WorkbookData& book2, const excel::Sheet& sheet2,
                                               std::string_view keys, const AlignmentWatch& watch, std::string& error);

}  // namespace soronea::engine
