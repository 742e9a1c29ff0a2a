#include "engine/folder_pair_runner.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/freed_memory.h"
#include "excel/reading_threads.h"

namespace soronea::engine {

PairOutcome outcomeWithoutComparing(const FolderEntry& line) {
    PairOutcome o;
    switch (line.kind) {
    case FolderEntry::Kind::OnlyIn1: o.state = FolderState::OnlyIn1; break;
    case FolderEntry::Kind::OnlyIn2: o.state = FolderState::OnlyIn2; break;
    case FolderEntry::Kind::NotCompared: o.state = FolderState::NotCompared; break;
    case FolderEntry::Kind::Unreadable:
        o.state = FolderState::Error;
        o.error = line.error;
        break;
    case FolderEntry::Kind::Pair: break;
    }
    return o;
}

std::size_t runFolderPairs(const std::vector<FolderEntry>& lines, int jobs, const PairComparer& compare,
                           const OutcomeWriter& write, const FolderProgress& progress,
                           const std::atomic<bool>* stop) {
    // Memory is given back at most a few times a second while pairs run side by side, and
    // after every comparison again once the run is over.
    setFreedMemoryRelease(FreedMemoryRelease::Throttled);
    struct EveryTimeAfter {
        ~EveryTimeAfter() {
            setFreedMemoryRelease(FreedMemoryRelease::EveryTime);
            releaseFreedMemory();
        }
    } restore;
    const std::size_t total = lines.size();
    const std::size_t threads = static_cast<std::size_t>(std::max(1, jobs));
    const std::size_t held = 2 * threads;
    // Each pair's reading starts threads beside the job's (its other side, an inflater,
    // parsers) only out of the cores the jobs leave: with a job on every core, each pair
    // reads on its job's thread alone and the pairs do not crowd each other off the cores.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const excel::ReadingThreadBound bound(cores > threads ? cores - threads : 0);
    std::mutex m;
    std::condition_variable changed;
    std::map<std::size_t, PairOutcome> finished;  // waiting to be written
    std::size_t next = 0;     // the next line a worker takes
    std::size_t written = 0;  // lines written so far
    std::size_t done = 0;
    std::size_t busy = 0;  // lines taken and not yet finished
    auto stopped = [&] { return stop && stop->load(); };

    auto work = [&] {
        std::unique_lock lock(m);
        for (;;) {
            changed.wait(lock, [&] { return next >= total || stopped() || next < written + held; });
            if (next >= total || stopped()) return;
            const std::size_t k = next++;
            ++busy;
            lock.unlock();
            PairOutcome outcome = lines[k].kind == FolderEntry::Kind::Pair ? [&] {
                try {
                    return compare(lines[k]);
                } catch (const std::exception& e) {
                    PairOutcome failed;
                    failed.error = e.what();
                    return failed;
                }
            }()
                                                                          : outcomeWithoutComparing(lines[k]);
            lock.lock();
            finished.emplace(k, std::move(outcome));
            --busy;
            ++done;
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < std::min(threads, std::max<std::size_t>(total, 1)); ++t) pool.emplace_back(work);

    std::unique_lock lock(m);
    std::size_t told = 0;
    while (written < total) {
        changed.wait(lock, [&] { return finished.count(written) || done != told || (stopped() && busy == 0); });
        if (done != told) {
            told = done;
            if (progress) {
                lock.unlock();
                progress(told, total);
                lock.lock();
            }
        }
        if (auto it = finished.find(written); it != finished.end()) {
            PairOutcome outcome = std::move(it->second);
            finished.erase(it);
            const std::size_t k = written;
            lock.unlock();
            write(k, lines[k], std::move(outcome));
            lock.lock();
            ++written;
            changed.notify_all();
        } else if (stopped() && busy == 0) {
            break;
        }
    }
    lock.unlock();
    changed.notify_all();
    for (std::thread& t : pool) t.join();
    return written;
}

}  // namespace soronea::engine
