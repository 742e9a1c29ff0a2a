#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace soronea::engine {

// No counterpart on the other side: a deleted (first only) or inserted (second only) item.
constexpr std::size_t kUnpaired = std::numeric_limits<std::size_t>::max();

// One step of an alignment: a matched pair, or an item of one side facing a gap.
struct AlignmentStep {
    std::size_t first = kUnpaired;   // index into the first sequence
    std::size_t second = kUnpaired;  // index into the second sequence
    bool operator==(const AlignmentStep&) const = default;
};

// What the aligner needs to know of two sequences of rows (or columns).
struct AlignmentInput {
    // Equal keys mean equal items (a hash of a row's value texts).
    std::span<const std::uint64_t> keys1, keys2;
    // Whether two unequal items are still the same item edited (a row with a few cells
    // changed), so that they are paired rather than deleted and inserted. Null: never.
    std::function<bool(std::size_t, std::size_t)> similar;
    // Asked now and then; true ends the alignment without a result.
    std::function<bool()> stopRequested;
    // Told then how many steps of the alignment are made (at least the longer side's items
    // in all), so that a bar can move.
    std::function<void(std::size_t)> stepsMade;
    // The largest gap between anchors (items of one side times items of the other)
    // that is aligned pair by pair; a larger one is paired by position, so that no
    // input makes the cost quadratic in the sheet's size.
    std::size_t pairwiseBudget = 4'000'000;
    // Items of both sides already paired outside these sequences (equal runs cut from their
    // ends), counted in the work allowed as if they were here, so that cutting them changes
    // nothing the alignment finds.
    std::size_t pairedAround = 0;
};

// Aligns the two sequences in order: every index of each side appears exactly once, in
// increasing order per side. Near-linear: items equal on both sides and unique on each
// anchor the alignment (the longest chain of them in order), and the gaps between anchors
// are aligned by a bounded dynamic programme that prefers equal pairs to edited ones and
// edited ones to a deletion plus an insertion. Empty when stopped.
std::optional<std::vector<AlignmentStep>> alignSequences(const AlignmentInput& input);

// The score the dynamic programme maximises, for comparing alignments: 3 for each equal
// pair, 2 for each pair the input calls similar, nothing for a gap; an unequal pair that
// is not similar is not allowed (it counts as -1,000,000).
std::int64_t alignmentScore(const AlignmentInput& input, std::span<const AlignmentStep> steps);

}  // namespace soronea::engine
