#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/folder_entry.h"

namespace soronea::engine {

// Compares one line's pair; called on the runner's threads, several at once.
using PairComparer = std::function<PairOutcome(const FolderEntry&)>;
// Given each line's outcome in the lines' order, on the thread that called runFolderPairs.
using OutcomeWriter = std::function<void(std::size_t line, const FolderEntry&, PairOutcome&&)>;
// Told on the calling thread as pairs finish: how many lines are done, of how many.
using FolderProgress = std::function<void(std::size_t done, std::size_t total)>;

// The outcome a line that is not compared has by itself: one-sided, not compared,
// unreadable. Pair lines get nothing from here.
PairOutcome outcomeWithoutComparing(const FolderEntry& line);

// Compares the pair lines on `jobs` threads and writes every line in order, whatever
// finishes first. At most 2 × jobs outcomes wait to be written, so that a run of
// 100,000 pairs holds no more than that whatever the slowest pair. Once `stop` is set no
// pair is begun; the lines not compared are not written. While it runs, the readings of
// the pairs share the cores the jobs leave for the threads they start of their own
// (excel/reading_threads.h). Returns the lines written.
std::size_t runFolderPairs(const std::vector<FolderEntry>& lines, int jobs, const PairComparer& compare,
                           const OutcomeWriter& write, const FolderProgress& progress = {},
                           const std::atomic<bool>* stop = nullptr);

}  // namespace soronea::engine
