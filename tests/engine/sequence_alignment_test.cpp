/*
 * Checks alignSequences with hand-written cases, randomly edited lists, and inputs built to test
 * size, budget and stopping. The random test plants edits whose alignment is known, then judges
 * the result by its structure in expectWellFormed and by its score against referenceScore, a slow
 * exact solution. inputOf supplies the rule for edited rows; the size and stop tests fill the
 * input themselves and leave that rule unset.
 */
#include "engine/sequence_alignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using soronea::engine::AlignmentInput;
using soronea::engine::AlignmentStep;
using soronea::engine::alignmentScore;
using soronea::engine::alignSequences;
using soronea::engine::kUnpaired;

constexpr std::size_t X = kUnpaired;

// Keys are small numbers; an edited item is its original key + 1000, similar only to it.
bool editedPair(std::uint64_t a, std::uint64_t b) { return a + 1000 == b || b + 1000 == a; }

// The similarity callback keeps references to a and b, so both vectors must outlive the returned
// input; temporaries would leave it dangling.
AlignmentInput inputOf(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    AlignmentInput in;
    in.keys1 = a;
    in.keys2 = b;
    in.similar = [&a, &b](std::size_t i, std::size_t j) { return editedPair(a[i], b[j]); };
    return in;
}

// Every index of each side once, in order on each side.
void expectWellFormed(const std::vector<AlignmentStep>& steps, std::size_t n, std::size_t m) {
    // next1 and next2 hold the index each side must show next, so a skipped, repeated or swapped
    // index fails at once and the final totals catch a missing tail. ASSERT leaves only this
    // helper; the calling test goes on.
    std::size_t next1 = 0, next2 = 0;
    for (const AlignmentStep& s : steps) {
        ASSERT_FALSE(s.first == X && s.second == X);
        if (s.first != X) {
            ASSERT_EQ(s.first, next1++);
        }
        if (s.second != X) {
            ASSERT_EQ(s.second, next2++);
        }
    }
    EXPECT_EQ(next1, n);
    EXPECT_EQ(next2, m);
}

// The plain quadratic programme over whole sequences: the best score there is.
std::int64_t referenceScore(const AlignmentInput& in) {
    const std::size_t n = in.keys1.size(), m = in.keys2.size();
    // dp[i][j] is the best score for the first i keys against the first j. An equal pair earns 3,
    // an edited pair 2 and an unpaired row 0, so {1, 2, 3} against {1, 1002, 3} gives 3 + 2 + 3 =
    // 8.
    std::vector<std::vector<std::int64_t>> dp(n + 1, std::vector<std::int64_t>(m + 1, 0));
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            std::int64_t best = std::max(dp[i - 1][j], dp[i][j - 1]);
            if (in.keys1[i - 1] == in.keys2[j - 1])
                best = std::max(best, dp[i - 1][j - 1] + 3);
            else if (in.similar(i - 1, j - 1))
                best = std::max(best, dp[i - 1][j - 1] + 2);
            dp[i][j] = best;
        }
    return dp[n][m];
}

struct EdgeCase {
    const char* name;
    std::vector<std::uint64_t> a, b;
    std::vector<AlignmentStep> expected;
};

// The expected lists fix the choice between ties too: with nothing in common, deletions come
// before insertions, and an extra copy of a repeated row is the last one. For the moved row,
// keeping 1, 3, 4 scores 9 but keeping 1, 2 only 6, so row 2 loses its pair.
TEST(SequenceAlignment, EdgeCases) {
    const std::vector<EdgeCase> cases = {
        {"both empty", {}, {}, {}},
        {"first empty", {}, {1, 2}, {{X, 0}, {X, 1}}},
        {"second empty", {1, 2}, {}, {{0, X}, {1, X}}},
        {"all equal", {1, 2, 3}, {1, 2, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {"all rows alike", {7, 7, 7}, {7, 7, 7, 7}, {{0, 0}, {1, 1}, {2, 2}, {X, 3}}},
        {"nothing in common", {1, 2}, {3, 4}, {{0, X}, {1, X}, {X, 0}, {X, 1}}},
        {"inserted at the top", {1, 2, 3}, {9, 1, 2, 3}, {{X, 0}, {0, 1}, {1, 2}, {2, 3}}},
        {"inserted at the end", {1, 2, 3}, {1, 2, 3, 9}, {{0, 0}, {1, 1}, {2, 2}, {X, 3}}},
        {"deleted in the middle", {1, 2, 3, 4}, {1, 2, 4}, {{0, 0}, {1, 1}, {2, X}, {3, 2}}},
        {"header only", {5}, {5}, {{0, 0}}},
        {"an edited row is paired", {1, 2, 3}, {1, 1002, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {"edited beside an insertion", {1, 2, 3}, {1, 9, 1002, 3}, {{0, 0}, {X, 1}, {1, 2}, {2, 3}}},
        {"duplicated rows at an insertion point", {1, 4, 4, 2}, {1, 4, 4, 4, 2},
         {{0, 0}, {1, 1}, {2, 2}, {X, 3}, {3, 4}}},
        {"a moved row is deleted and inserted", {1, 2, 3, 4}, {1, 3, 4, 2},
         {{0, 0}, {1, X}, {2, 1}, {3, 2}, {X, 3}}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AlignmentInput in = inputOf(c.a, c.b);
        const auto steps = alignSequences(in);
        ASSERT_TRUE(steps);
        EXPECT_EQ(*steps, c.expected);
    }
}

// Random sheets' row keys with duplicates (blank rows, repeated lines); random deletions,
// insertions and edits, as a user makes them. The plant is one alignment; the aligner must
// find one at least as good, and exactly the plant where every key is unique.
struct Plant {
    std::vector<std::uint64_t> a, b;
    std::vector<AlignmentStep> steps;
};

Plant plant(std::mt19937& rng, std::size_t rows, bool duplicates) {
    Plant p;
    // Repeated rows use keys 0 to 2, fresh ones start at 100 and inserted ones at 500,000. The
    // test asks for at most 64 rows, so edited keys end at 1163 and the ranges never meet.
    std::uint64_t fresh = 100;
    for (std::size_t i = 0; i < rows; ++i) {
        if (duplicates && rng() % 5 == 0)
            p.a.push_back(rng() % 3);  // one of a few repeated rows
        else
            p.a.push_back(fresh++);
    }
    std::uint64_t inserted = 500'000;
    // Goes one position past the last row so that insertions can follow it too; the break then
    // keeps p.a[i] in range.
    for (std::size_t i = 0; i <= p.a.size(); ++i) {
        while (rng() % 8 == 0) {
            // Recorded before the push, while b's size is still the index the new row will get.
            p.steps.push_back({X, p.b.size()});
            p.b.push_back(inserted++);
        }
        if (i == p.a.size()) break;
        const unsigned r = rng() % 10;
        if (r == 0) {
            p.steps.push_back({i, X});
        } else {
            p.steps.push_back({i, p.b.size()});
            p.b.push_back(r == 1 && p.a[i] >= 100 ? p.a[i] + 1000 : p.a[i]);
        }
    }
    return p;
}

TEST(SequenceAlignment, PlantedEditsAreFoundAndTheScoreIsTheBest) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const bool duplicates = seed % 2 == 0;
        const Plant p = plant(rng, 5 + rng() % 60, duplicates);
        const AlignmentInput in = inputOf(p.a, p.b);
        const auto steps = alignSequences(in);
        ASSERT_TRUE(steps);
        expectWellFormed(*steps, p.a.size(), p.b.size());
        const std::int64_t best = referenceScore(in);
        // The plant is a valid alignment, so its score is a floor. Duplicates allow several
        // pairings with equal scores, so there only the score is compared; with unique keys each
        // surviving row has one possible partner and the pairs themselves must match.
        EXPECT_GE(alignmentScore(in, *steps), alignmentScore(in, p.steps));
        if (duplicates) {
            EXPECT_EQ(alignmentScore(in, *steps), best);
        } else {
            // Only deletions and insertions may trade places next to each other.
            auto paired = [](const std::vector<AlignmentStep>& s) {
                std::vector<AlignmentStep> out;
                for (const auto& x : s)
                    if (x.first != X && x.second != X) out.push_back(x);
                return out;
            };
            EXPECT_EQ(paired(*steps), paired(p.steps));
        }
    }
}

TEST(SequenceAlignment, BigSheetsStayNearLinearAndGapsPastTheBudgetPairByPosition) {
    // A million rows with a few changes: anchors carry it.
    std::vector<std::uint64_t> a(1'000'000), b;
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = i + 100;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Each block of 10,000 rows loses its row 5 and gains one before row 7, so 100 blocks give
        // 100 deletions and 100 insertions. Inserted keys start at 9,000,007, above a's largest,
        // 1,000,099.
        if (i % 10'000 == 5) continue;
        if (i % 10'000 == 7) b.push_back(9'000'000 + i);
        b.push_back(a[i]);
    }
    AlignmentInput in;
    in.keys1 = a;
    in.keys2 = b;
    const auto steps = alignSequences(in);
    ASSERT_TRUE(steps);
    expectWellFormed(*steps, a.size(), b.size());
    std::size_t deleted = 0, inserted = 0;
    for (const auto& s : *steps) {
        deleted += s.second == X;
        inserted += s.first == X;
    }
    EXPECT_EQ(deleted, 100u);
    EXPECT_EQ(inserted, 100u);

    // Two unrelated sheets: one gap past the budget, paired row by row.
    std::vector<std::uint64_t> c(3000), d(2000);
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = 2 * i;
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = 2 * i + 1;
    AlignmentInput unrelated;
    unrelated.keys1 = c;
    unrelated.keys2 = d;
    unrelated.pairwiseBudget = 1000;
    const auto byPosition = alignSequences(unrelated);
    ASSERT_TRUE(byPosition);
    expectWellFormed(*byPosition, c.size(), d.size());
    // Indexes run in order, so step 1999 can hold row 1999 of both sides only if the 1999 steps
    // before it are all pairs. Later rows of the longer list have no partner left.
    EXPECT_EQ((*byPosition)[1999], (AlignmentStep{1999, 1999}));
    EXPECT_EQ((*byPosition)[2000], (AlignmentStep{2000, X}));
}

TEST(SequenceAlignment, AStopRequestEndsWithoutAResult) {
    std::vector<std::uint64_t> a(2000), b(2000);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = i % 7, b[i] = (i + 3) % 11;
    AlignmentInput in;
    in.keys1 = a;
    in.keys2 = b;
    int asked = 0;
    // Answers no to the first poll and yes from the second on, so a result must be withheld even
    // when the stop comes after work was allowed to begin.
    in.stopRequested = [&] { return ++asked > 1; };
    EXPECT_FALSE(alignSequences(in));
    EXPECT_GT(asked, 1);
}

}  // namespace
