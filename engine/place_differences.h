#pragma once
#include <cstdint>
#include <vector>

#include "engine/cell_criteria.h"
#include "engine/mark_painter.h"
#include "engine/orientation.h"
#include "engine/side.h"

namespace soronea::engine {

// How the rows and columns of sheet 1 face those of sheet 2: by position, or as an
// alignment paired them (by 1-based number; 0 or past the end: no partner).
struct LineFacing {
    bool byPosition = true;
    std::vector<std::uint32_t> rows1, rows2, cols1, cols2;

    std::uint32_t partner(Side from, Orientation line, std::uint32_t n) const {
        if (byPosition) return n;
        const auto& v = line == Orientation::Row ? (from == Side::One ? rows1 : rows2) : (from == Side::One ? cols1 : cols2);
        return n < v.size() ? v[n] : 0;
    }
};

// Compares what the Place criteria read, where the sheets state it: borders as drawn at the
// cells that state an edge and their neighbours, notes where either sheet has one, merged
// areas as areas, hidden rows and columns line by line (a line that differs painted across,
// from its first cell to its sheet's last used one, as a deleted line is). A cell the
// comparison painted already is not told again.
void comparePlaces(const Criteria& criteria, const excel::WorkbookData& book1, const excel::Sheet& sheet1,
                   const excel::WorkbookData& book2, const excel::Sheet& sheet2, const LineFacing& facing,
                   MarkPainter& painter);

}  // namespace soronea::engine
