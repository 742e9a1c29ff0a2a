#include "engine/sequence_alignment.h"

#include <algorithm>
#include <unordered_map>

namespace soronea::engine {
namespace {

constexpr int kEqualScore = 3;
constexpr int kSimilarScore = 2;
constexpr int kForbidden = -1'000'000;

// A stretch still to align: items [lo1, hi1) of the first side with [lo2, hi2) of the
// second; or a run of equal pairs (lo1 + k, lo2 + k) for k below hi1 - lo1.
struct Task {
    bool equalRun = false;
    std::size_t lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
};

class Aligner {
public:
    explicit Aligner(const AlignmentInput& in)
        : in_(in), a_(in.keys1), b_(in.keys2),
          // Looking for anchors costs the length of a stretch each time; past a few passes
          // over the sheets, what is left is aligned as gaps, which the budget bounds.
          anchorWork_(16 * (a_.size() + b_.size() + in.pairedAround) + 1'000'000) {}

    std::optional<std::vector<AlignmentStep>> run() {
        out_.reserve(std::max(a_.size(), b_.size()));
        std::vector<Task> stack{{false, 0, a_.size(), 0, b_.size()}};
        while (!stack.empty()) {
            const Task t = stack.back();
            stack.pop_back();
            if (t.equalRun) {
                for (std::size_t k = 0; k < t.hi1 - t.lo1; ++k) out_.push_back({t.lo1 + k, t.lo2 + k});
                continue;
            }
            if (!alignStretch(t, stack)) return std::nullopt;
        }
        return std::move(out_);
    }

private:
    bool stopped() {
        if (stopped_) return true;
        if (in_.stopRequested && ++polls_ % 64 == 0) {
            if (in_.stepsMade) in_.stepsMade(out_.size());
            stopped_ = in_.stopRequested();
        }
        return stopped_;
    }
    // Asked outright, between stretches and every so many items of one: a hash table's pass
    // over a million items takes a tenth of a second.
    static constexpr std::size_t kItemsBetweenPolls = 65536;
    bool stoppedNow() {
        if (in_.stepsMade) in_.stepsMade(out_.size());
        if (!stopped_ && in_.stopRequested) stopped_ = in_.stopRequested();
        return stopped_;
    }

    // Emits the equal items at the stretch's start, queues those at its end, and splits
    // the middle at anchors or aligns it as a gap. Tasks pushed later are done first, so
    // the stretch's parts are pushed from its end backwards.
    bool alignStretch(Task t, std::vector<Task>& stack) {
        while (t.lo1 < t.hi1 && t.lo2 < t.hi2 && a_[t.lo1] == b_[t.lo2]) out_.push_back({t.lo1++, t.lo2++});
        std::size_t hi1 = t.hi1, hi2 = t.hi2;
        while (hi1 > t.lo1 && hi2 > t.lo2 && a_[hi1 - 1] == b_[hi2 - 1]) --hi1, --hi2;
        if (hi1 < t.hi1) stack.push_back({true, hi1, t.hi1, hi2, t.hi2});
        t.hi1 = hi1;
        t.hi2 = hi2;
        if (t.lo1 == t.hi1 || t.lo2 == t.hi2) return alignGap(t);

        const std::size_t cost = (t.hi1 - t.lo1) + (t.hi2 - t.lo2);
        if (cost > anchorWork_) return alignGap(t);
        anchorWork_ -= cost;
        const std::vector<std::pair<std::size_t, std::size_t>> anchors = anchorsOf(t);
        if (stopped_) return false;
        if (anchors.empty()) return alignGap(t);
        std::size_t end1 = t.hi1, end2 = t.hi2;
        for (std::size_t k = anchors.size(); k-- > 0;) {
            if (k % kItemsBetweenPolls == 0 && stoppedNow()) return false;
            const auto [i, j] = anchors[k];
            stack.push_back({false, i + 1, end1, j + 1, end2});
            stack.push_back({true, i, i + 1, j, j + 1});
            end1 = i;
            end2 = j;
        }
        stack.push_back({false, t.lo1, end1, t.lo2, end2});
        return !stopped();
    }

    // Items unique on both sides of the stretch and equal, in the longest chain that is in
    // order on both sides (patience sorting).
    std::vector<std::pair<std::size_t, std::size_t>> anchorsOf(const Task& t) {
        struct Seen {
            std::uint32_t count1 = 0, count2 = 0;
            std::size_t at1 = 0, at2 = 0;
        };
        std::unordered_map<std::uint64_t, Seen> seen;
        seen.reserve((t.hi1 - t.lo1) + (t.hi2 - t.lo2));
        for (std::size_t i = t.lo1; i < t.hi1; ++i) {
            if (i % kItemsBetweenPolls == 0 && stoppedNow()) return {};
            Seen& s = seen[a_[i]];
            if (s.count1++ == 0) s.at1 = i;
        }
        if (stoppedNow()) return {};
        for (std::size_t j = t.lo2; j < t.hi2; ++j) {
            if (j % kItemsBetweenPolls == 0 && stoppedNow()) return {};
            auto it = seen.find(b_[j]);
            if (it == seen.end()) continue;
            if (it->second.count2++ == 0) it->second.at2 = j;
        }
        if (stoppedNow()) return {};
        std::vector<std::pair<std::size_t, std::size_t>> unique;
        for (std::size_t i = t.lo1; i < t.hi1; ++i) {
            if (i % kItemsBetweenPolls == 0 && stoppedNow()) return {};
            const Seen& s = seen.find(a_[i])->second;
            if (s.count1 == 1 && s.count2 == 1) unique.emplace_back(i, s.at2);
        }
        if (unique.empty()) return {};

        // Longest increasing run of second-side positions, in first-side order.
        std::vector<std::size_t> tails;                   // index into unique, per length
        std::vector<std::size_t> previous(unique.size(), kUnpaired);
        for (std::size_t k = 0; k < unique.size(); ++k) {
            const auto pos = std::lower_bound(tails.begin(), tails.end(), unique[k].second,
                                              [&](std::size_t u, std::size_t j) { return unique[u].second < j; });
            if (pos != tails.begin()) previous[k] = *(pos - 1);
            if (pos == tails.end())
                tails.push_back(k);
            else
                *pos = k;
        }
        std::vector<std::pair<std::size_t, std::size_t>> chain;
        for (std::size_t k = tails.back(); k != kUnpaired; k = previous[k]) chain.push_back(unique[k]);
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

    bool alignGap(const Task& t) {
        const std::size_t n = t.hi1 - t.lo1, m = t.hi2 - t.lo2;
        if (n == 0 || m == 0) {
            for (std::size_t i = t.lo1; i < t.hi1; ++i) out_.push_back({i, kUnpaired});
            for (std::size_t j = t.lo2; j < t.hi2; ++j) out_.push_back({kUnpaired, j});
            return true;
        }
        if (n > in_.pairwiseBudget / m) {
            const std::size_t k = std::min(n, m);
            for (std::size_t d = 0; d < k; ++d) out_.push_back({t.lo1 + d, t.lo2 + d});
            for (std::size_t i = t.lo1 + k; i < t.hi1; ++i) out_.push_back({i, kUnpaired});
            for (std::size_t j = t.lo2 + k; j < t.hi2; ++j) out_.push_back({kUnpaired, j});
            return true;
        }
        return alignPairwise(t.lo1, n, t.lo2, m);
    }

    int pairScore(std::size_t i, std::size_t j) const {
        if (a_[i] == b_[j]) return kEqualScore;
        if (in_.similar && in_.similar(i, j)) return kSimilarScore;
        return kForbidden;
    }

    // The best alignment of a gap: a weighted longest common subsequence over equal and
    // similar pairs, one row of scores at a time and a move per pair for the way back.
    bool alignPairwise(std::size_t lo1, std::size_t n, std::size_t lo2, std::size_t m) {
        enum Move : std::uint8_t { Diagonal, Up, Left };
        std::vector<std::uint8_t> moves(n * m);
        std::vector<std::int64_t> prev(m + 1, 0), cur(m + 1, 0);
        for (std::size_t i = 1; i <= n; ++i) {
            if (stopped()) return false;
            cur[0] = 0;
            for (std::size_t j = 1; j <= m; ++j) {
                const int s = pairScore(lo1 + i - 1, lo2 + j - 1);
                const std::int64_t diagonal = s > 0 ? prev[j - 1] + s : kForbidden;
                std::int64_t best = diagonal;
                Move move = Diagonal;
                // On a tie an insertion is taken last, so that deletions come first.
                if (cur[j - 1] > best) best = cur[j - 1], move = Left;
                if (prev[j] > best) best = prev[j], move = Up;
                cur[j] = best;
                moves[(i - 1) * m + (j - 1)] = move;
            }
            std::swap(prev, cur);
        }
        std::vector<AlignmentStep> back;
        std::size_t i = n, j = m;
        while (i > 0 || j > 0) {
            if (i == 0) {
                back.push_back({kUnpaired, lo2 + --j});
            } else if (j == 0) {
                back.push_back({lo1 + --i, kUnpaired});
            } else {
                switch (moves[(i - 1) * m + (j - 1)]) {
                case Diagonal: back.push_back({lo1 + --i, lo2 + --j}); break;
                case Up: back.push_back({lo1 + --i, kUnpaired}); break;
                default: back.push_back({kUnpaired, lo2 + --j}); break;
                }
            }
        }
        out_.insert(out_.end(), back.rbegin(), back.rend());
        return true;
    }

    const AlignmentInput& in_;
    std::span<const std::uint64_t> a_, b_;
    std::size_t anchorWork_;
    std::vector<AlignmentStep> out_;
    std::size_t polls_ = 0;
    bool stopped_ = false;
};

}  // namespace

std::optional<std::vector<AlignmentStep>> alignSequences(const AlignmentInput& input) {
    return Aligner(input).run();
}

std::int64_t alignmentScore(const AlignmentInput& input, std::span<const AlignmentStep> steps) {
    std::int64_t total = 0;
    for (const AlignmentStep& s : steps) {
        if (s.first == kUnpaired || s.second == kUnpaired) continue;
        if (input.keys1[s.first] == input.keys2[s.second])
            total += kEqualScore;
        else if (input.similar && input.similar(s.first, s.second))
            total += kSimilarScore;
        else
            total += kForbidden;
    }
    return total;
}

}  // namespace soronea::engine
