/*
 * Finds differences in borders, notes, merged areas and hidden lines, and hands each to the
 * painter as a pair of rectangles, sheet 1's first. Borders and notes are compared cell by cell at
 * places gathered from both sheets and brought into sheet 1's coordinates; merged areas and hidden
 * lines are compared as wholes. Partners come from the line facing, where 0 means none: such cells
 * and hidden lines are passed over, but such merged areas are still told. The cell step skips
 * pairs already painted on both sides, so the comparison that paints cells has to come first.
 */
#include "engine/place_differences.h"

#include <algorithm>

#include "engine/drawn_borders.h"
#include "engine/last_used.h"

namespace soronea::engine {
namespace {

using excel::PaintRect;
using excel::Sheet;

// Ordered by row, then column, in the order the members are declared; sorting and removing
// duplicates rely on it.
struct Place {
    std::uint32_t row, col;
    auto operator<=>(const Place&) const = default;
};

class PlaceComparison {
public:
    PlaceComparison(const Criteria& criteria, const excel::WorkbookData& book1, const Sheet& sheet1,
                    const excel::WorkbookData& book2, const Sheet& sheet2, const LineFacing& facing,
                    MarkPainter& painter)
        : criteria_(criteria), book1_(book1), book2_(book2), s1_(sheet1), s2_(sheet2), facing_(facing),
          painter_(painter) {}

    void run() {
        // Cells go first, so that their painted test is made before merged areas and hidden lines
        // reach the painter.
        if (criteria_.has(CriterionId::Border) || criteria_.has(CriterionId::Comment)) compareCells();
        if (criteria_.has(CriterionId::Merge)) compareMerges();
        if (criteria_.has(CriterionId::Hidden)) {
            compareHidden(Orientation::Row);
            compareHidden(Orientation::Column);
        }
    }

private:
    // A place of `side` in sheet 1's coordinates; false where it faces nothing.
    bool onSheet1(Side side, Place p, Place& out) const {
        if (side == Side::One) {
            out = p;
            return true;
        }
        out = {facing_.partner(Side::Two, Orientation::Row, p.row), facing_.partner(Side::Two, Orientation::Column, p.col)};
        return out.row != 0 && out.col != 0;
    }

    void add(Side side, Place p) {
        Place at;
        if (onSheet1(side, p, at)) places_.push_back(at);
    }

    // An edge between two cells can be stated by either of them, so B2 also brings in B1, B3, A2
    // and C2. Neighbours are taken on the cell's own sheet and mapped one by one, since an
    // alignment may set their partners apart.
    void addWithNeighbours(Side side, Place p) {
        add(side, p);
        if (p.row > 1) add(side, {p.row - 1, p.col});
        if (p.row < excel::kMaxRows) add(side, {p.row + 1, p.col});
        if (p.col > 1) add(side, {p.row, p.col - 1});
        if (p.col < excel::kMaxCols) add(side, {p.row, p.col + 1});
    }

    void gather(Side side, const excel::WorkbookData& book, const Sheet& sheet) {
        if (criteria_.has(CriterionId::Border)) {
            // The format table is read only when the format changes from one cell to the next. A
            // first cell that carries this starting value counts as having no edges.
            std::uint32_t lastFormat = excel::Cell::kFormatPastTable;
            bool edged = false;
            for (const excel::Cell& c : sheet.cells()) {
                if (c.format() != lastFormat) {
                    lastFormat = c.format();
                    edged = hasEdges(book.styles.format(lastFormat).borders);
                }
                if (edged) addWithNeighbours(side, {c.row(), c.col()});
            }
        }
        if (criteria_.has(CriterionId::Comment))
            for (const excel::Note& n : sheet.notes()) add(side, {n.row, n.col});
    }

    AttrText text(CriterionId id, const excel::WorkbookData& book, const Sheet& sheet, Place p) const {
        const excel::Value none{};
        const excel::EffectiveFont font{};
        return criterion(id).textOf({none, font, book, sheet, p.row, p.col, sheet.effectiveFormat(p.row, p.col)});
    }

    void compareCells() {
        gather(Side::One, book1_, s1_);
        gather(Side::Two, book2_, s2_);
        // Both sheets and overlapping neighbours add the same place many times; without this step
        // one difference would be told repeatedly.
        std::sort(places_.begin(), places_.end());
        places_.erase(std::unique(places_.begin(), places_.end()), places_.end());
        for (const Place p1 : places_) {
            const Place p2{facing_.partner(Side::One, Orientation::Row, p1.row),
                           facing_.partner(Side::One, Orientation::Column, p1.col)};
            // Places gathered from sheet 1 were added without asking for a partner, so the check
            // is needed here.
            if (p2.row == 0 || p2.col == 0) continue;
            bool differs = false;
            for (const CriterionId id : {CriterionId::Border, CriterionId::Comment})
                differs = differs || (criteria_.has(id) && text(id, book1_, s1_, p1) != text(id, book2_, s2_, p2));
            // A pair painted on one side only is still told, as the other side lacks its mark.
            if (!differs || (s1_.painted(p1.row, p1.col) && s2_.painted(p2.row, p2.col))) continue;
            painter_.cellsDiffer(PaintRect{p1.row, p1.row, p1.col, p1.col, criteria_.color},
                                 PaintRect{p2.row, p2.row, p2.col, p2.col, criteria_.color});
        }
    }

    // An area of `from` as its partner lines place it on the other side; false where a
    // corner faces nothing.
    bool facingArea(Side from, const Sheet::MergedArea& a, Sheet::MergedArea& out) const {
        // Only the corners are mapped: rows 2 to 4 facing 5 and 7 give 5 to 7. If row 2 faced 9
        // and row 4 faced 6, the corners would be reversed and the area would face nothing.
        out = {facing_.partner(from, Orientation::Row, a.firstRow), facing_.partner(from, Orientation::Row, a.lastRow),
               facing_.partner(from, Orientation::Column, a.firstCol),
               facing_.partner(from, Orientation::Column, a.lastCol)};
        return out.firstRow && out.lastRow && out.firstCol && out.lastCol && out.firstRow <= out.lastRow &&
               out.firstCol <= out.lastCol;
    }

    // Each sheet's areas are looked up in the other, so an area that only one sheet has is found
    // from its own side. By position, A1:B2 against A1:B3 is told twice, once for each area.
    void compareMerges() {
        for (const Side side : {Side::One, Side::Two}) {
            const Sheet& mine = side == Side::One ? s1_ : s2_;
            const Sheet& other = side == Side::One ? s2_ : s1_;
            for (const Sheet::MergedArea& a : mine.merged) {
                Sheet::MergedArea b;
                const bool faces = facingArea(side, a, b);
                // With no facing area, the same coordinates are marked on the other sheet.
                if (!faces) b = a;
                if (faces && std::find(other.merged.begin(), other.merged.end(), b) != other.merged.end()) continue;
                const PaintRect ra{a.firstRow, a.lastRow, a.firstCol, a.lastCol, criteria_.color};
                const PaintRect rb{b.firstRow, b.lastRow, b.firstCol, b.lastCol, criteria_.color};
                if (side == Side::One)
                    painter_.cellsDiffer(ra, rb);
                else
                    painter_.cellsDiffer(rb, ra);
            }
        }
    }

    bool hidden(const Sheet& sheet, Orientation line, std::uint32_t n) const {
        return line == Orientation::Row ? sheet.rowHidden(n) : sheet.colHidden(n);
    }

    // The lines of sheet 1 whose hidden state differs from their partners', as runs whose
    // partners follow on one by one.
    void compareHidden(Orientation line) {
        const auto& runs1 = line == Orientation::Row ? s1_.hiddenRows() : s1_.hiddenCols();
        const auto& runs2 = line == Orientation::Row ? s2_.hiddenRows() : s2_.hiddenCols();
        if (runs1.empty() && runs2.empty()) return;
        const std::uint32_t limit = line == Orientation::Row ? excel::kMaxRows : excel::kMaxCols;
        std::uint32_t first = 0, last = 0, partnerFirst = 0;
        // Lines count from 1, so a first of 0 means that no run is open.
        const auto flush = [&] {
            if (first) paintLines(line, first, last, partnerFirst);
            first = 0;
        };
        const auto differing = [&](std::uint32_t n1) {
            const std::uint32_t n2 = facing_.partner(Side::One, line, n1);
            if (n2 == 0 || hidden(s1_, line, n1) == hidden(s2_, line, n2)) {
                flush();
                return;
            }
            if (first && n1 == last + 1 && n2 == partnerFirst + (n1 - first)) {
                last = n1;
                return;
            }
            flush();
            first = last = n1;
            partnerFirst = n2;
        };
        if (facing_.byPosition) {
            // Only the runs' bounds change anything: walk the lines inside either side's runs.
            std::vector<std::uint32_t> bounds;
            for (const auto& r : runs1) bounds.insert(bounds.end(), {r.first, r.last + 1});
            for (const auto& r : runs2) bounds.insert(bounds.end(), {r.first, r.last + 1});
            std::sort(bounds.begin(), bounds.end());
            bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
            for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
                const std::uint32_t from = bounds[k], to = std::min(bounds[k + 1] - 1, limit);
                if (from > limit) break;
                // No run starts or ends between two bounds, so the first line answers for the
                // whole stretch.
                if (hidden(s1_, line, from) == hidden(s2_, line, from)) continue;
                // Stretches that touch become one run: 2 to 3 hidden only in sheet 1 and 4 to 5
                // only in sheet 2 are told as 2 to 5.
                if (first && from == last + 1)
                    last = to;
                else {
                    flush();
                    first = from;
                    last = to;
                    partnerFirst = from;
                }
            }
            flush();
            return;
        }
        // The index is sheet 1's line number, so entry 0 is skipped; lines past the end have no
        // partner and need no visit.
        const auto& partners = line == Orientation::Row ? facing_.rows1 : facing_.cols1;
        for (std::uint32_t n = 1; n < partners.size(); ++n) differing(n);
        flush();
    }

    void paintLines(Orientation line, std::uint32_t first, std::uint32_t last, std::uint32_t partnerFirst) {
        const std::uint32_t partnerLast = partnerFirst + (last - first);
        const Orientation across = line == Orientation::Row ? Orientation::Column : Orientation::Row;
        // Each side is painted to its own last used line, so the two rectangles can differ in
        // extent; a sheet with nothing used still gets one cell across.
        const std::uint32_t extent1 = std::max(lastUsed(s1_, across), 1u), extent2 = std::max(lastUsed(s2_, across), 1u);
        const excel::Rgb c = criteria_.color;
        if (line == Orientation::Row)
            painter_.cellsDiffer(PaintRect{first, last, 1, extent1, c}, PaintRect{partnerFirst, partnerLast, 1, extent2, c});
        else
            painter_.cellsDiffer(PaintRect{1, extent1, first, last, c}, PaintRect{1, extent2, partnerFirst, partnerLast, c});
    }

    const Criteria& criteria_;
    const excel::WorkbookData& book1_;
    const excel::WorkbookData& book2_;
    const Sheet& s1_;
    const Sheet& s2_;
    const LineFacing& facing_;
    MarkPainter& painter_;
    std::vector<Place> places_;
};

}  // namespace

void comparePlaces(const Criteria& criteria, const excel::WorkbookData& book1, const excel::Sheet& sheet1,
                   const excel::WorkbookData& book2, const excel::Sheet& sheet2, const LineFacing& facing,
                   MarkPainter& painter) {
    if (!criteria.anyOf(CriterionSource::Place)) return;
    PlaceComparison(criteria, book1, sheet1, book2, sheet2, facing, painter).run();
}

}  // namespace soronea::engine
