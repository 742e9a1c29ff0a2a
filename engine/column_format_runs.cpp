/*
 * Splits paired stretches of columns into runs within which each sheet keeps a single column
 * format. The columns where either sheet's format can change are gathered as cuts, with those of
 * sheet 2 moved into sheet 1's numbering, and every piece between two neighbouring cuts becomes a
 * run. Neighbouring pieces with the same formats on both sides are joined again.
 */
#include "engine/column_format_runs.h"

#include <algorithm>

namespace soronea::engine {
namespace {

// The columns at which a sheet's column format can change: where a column run starts or
// just after one ends.
std::vector<std::uint64_t> formatCuts(const excel::Sheet& s) {
    std::vector<std::uint64_t> cuts;
    for (const auto& info : s.cols()) {
        cuts.push_back(info.first);
        // Widened before adding, so a run that ends at the largest 32-bit column does not wrap to
        // 0.
        cuts.push_back(std::uint64_t(info.last) + 1);
    }
    // Runs 0-2 and 3-5 give 0, 3, 3, 6, which becomes 0, 3, 6. addCuts searches by halves and
    // needs this order.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// The cuts that fall in (from, to], moved by `shift`.
void addCuts(const std::vector<std::uint64_t>& cuts, std::uint64_t from, std::uint64_t to, std::int64_t shift,
             std::vector<std::uint64_t>& out) {
    for (auto it = std::upper_bound(cuts.begin(), cuts.end(), from); it != cuts.end() && *it <= to; ++it)
        out.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(*it) + shift));
}

}  // namespace

std::vector<ColumnFormatRun> columnFormatRuns(const excel::Sheet& s1, const excel::Sheet& s2,
                                              const std::vector<ColumnStretch>& stretches) {
    const std::vector<std::uint64_t> cuts1 = formatCuts(s1), cuts2 = formatCuts(s2);
    std::vector<ColumnFormatRun> out;
    std::vector<std::uint64_t> cuts;
    for (const ColumnStretch& stretch : stretches) {
        // With first 5 and partner 3 the shift is 2, so a cut at column 4 of sheet 2 lands at 6.
        const std::int64_t shift = std::int64_t(stretch.first) - std::int64_t(stretch.partner);
        cuts.assign({stretch.first, std::uint64_t(stretch.last) + 1});
        addCuts(cuts1, stretch.first, stretch.last, 0, cuts);
        addCuts(cuts2, stretch.partner, std::uint64_t(stretch.partner) + (stretch.last - stretch.first), shift, cuts);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            const auto first = static_cast<std::uint32_t>(cuts[i]);
            const auto last = static_cast<std::uint32_t>(cuts[i + 1] - 1);
            const auto partner = static_cast<std::uint32_t>(std::int64_t(first) - shift);
            // No cut falls inside the piece, so the formats at its first column hold for all of
            // it.
            ColumnFormatRun run{{first, last, partner}, s1.colFormat(first), s2.colFormat(partner)};
            if (!out.empty()) {
                ColumnFormatRun& back = out.back();
                // Both sides must continue without a gap: after 0-2 paired with 0-2, column 3
                // paired with 4 starts a new run. The last run may come from the stretch before,
                // so joining also works across stretches.
                const bool follows =
                    back.cols.last + 1 == first && back.cols.partner + (back.cols.last - back.cols.first) + 1 == partner;
                if (follows && back.format1 == run.format1 && back.format2 == run.format2) {
                    back.cols.last = last;
                    continue;
                }
            }
            out.push_back(run);
        }
    }
    return out;
}

}  // namespace soronea::engine
