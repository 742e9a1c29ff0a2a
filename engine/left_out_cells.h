#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/noise_options.h"
#include "excel/paint_marks.h"
#include "excel/workbook_data.h"

namespace soronea::engine {

// One entry of the list of what a comparison leaves out ("Sheet1!A1:C10", "売上!D:D", "メモ").
struct LeftOutEntry {
    enum class What {
        Cells,  // the cells of `area`
        Name,   // a sheet of that name in either workbook, else the column headed so in row 1
        Header  // the column headed `name` in row 1 of `sheet`
    };
    What what = What::Cells;
    std::optional<std::string> sheet;  // none: every sheet
    std::string name;
    excel::PaintRect area;
    bool operator==(const LeftOutEntry&) const = default;
};

// The entries of a list as typed, comma-separated; a sheet name with a comma, "!" or quote
// is written in single quotes, a quote inside doubled ('Q1, Q2'!A:A). An entry after "!"
// or on its own that reads as a cell, a range of cells, columns ("D:F") or rows ("3:5") is
// that range, and must lie inside the grid. Nothing, and `error` says what is wrong, for a
// malformed list.
std::optional<std::vector<LeftOutEntry>> parseLeftOut(std::string_view list, std::string& error);

// The rows and columns a sheet hides, each a run of lines (1-based, inclusive).
struct HiddenLines {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rows, cols;
};
// The rows and columns the sheet's file hides.
HiddenLines hiddenLinesOf(const excel::Sheet& sheet);

// The cells of each side of one pair of sheets that its comparison leaves out.
struct LeftOutCells {
    bool wholePair = false;  // a sheet of the pair is left out: nothing of it is compared
    std::vector<excel::PaintRect> one, two;
    bool none() const { return !wholePair && one.empty() && two.empty(); }
};

// What `options` leave out of the pair sheet1 / sheet2, with each side's hidden lines.
// An entry that names a sheet neither side has and no header leaves nothing out.
LeftOutCells leftOutCells(const NoiseOptions& options, const excel::WorkbookData& book1, const excel::Sheet& sheet1,
                          const excel::WorkbookData& book2, const excel::Sheet& sheet2, const HiddenLines& hidden1,
                          const HiddenLines& hidden2);
LeftOutCells leftOutCells(const NoiseOptions& options, const excel::WorkbookData& book1, const excel::Sheet& sheet1,
                          const excel::WorkbookData& book2, const excel::Sheet& sheet2);

// `cells` without every rectangle of `out`: what remains, as rectangles apart.
std::vector<excel::PaintRect> withoutCells(const excel::PaintRect& cells, const std::vector<excel::PaintRect>& out);

}  // namespace soronea::engine
