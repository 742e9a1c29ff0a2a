/*
 * Keeps one process-wide count of reading threads: take() raises it, and destroying or assigning
 * over a held ReadingThread lowers it, so each thread taken is given back once.
 */
#include "excel/reading_threads.h"

#include <atomic>
#include <limits>

namespace soronea::excel {
namespace {

constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();
std::atomic<std::size_t> bound{kUnbounded};
std::atomic<std::size_t> running{0};

}  // namespace

ReadingThread ReadingThread::take() {
    const std::size_t limit = bound.load(std::memory_order_relaxed);
    // Counted even without a bound, so that a bound set later sees the threads already running.
    if (limit == kUnbounded) {
        running.fetch_add(1, std::memory_order_relaxed);
        return ReadingThread(true);
    }
    std::size_t now = running.load(std::memory_order_relaxed);
    // A failed exchange reloads now, so the limit is tested afresh; a bound of 0 grants none.
    while (now < limit)
        if (running.compare_exchange_weak(now, now + 1, std::memory_order_relaxed)) return ReadingThread(true);
    return ReadingThread(false);
}

ReadingThread& ReadingThread::operator=(ReadingThread&& other) noexcept {
    if (this != &other) {
        if (held_) running.fetch_sub(1, std::memory_order_relaxed);
        held_ = other.held_;
        other.held_ = false;
    }
    return *this;
}

ReadingThread::~ReadingThread() {
    if (held_) running.fetch_sub(1, std::memory_order_relaxed);
}

void setReadingThreadBound(std::optional<std::size_t> b) { bound.store(b ? *b : kUnbounded); }

ReadingThreadBound::ReadingThreadBound(std::optional<std::size_t> b) {
    const std::size_t old = bound.exchange(b ? *b : kUnbounded);
    // before_ stays empty when there was no bound, and the destructor then restores none.
    if (old != kUnbounded) before_ = old;
}

ReadingThreadBound::~ReadingThreadBound() { setReadingThreadBound(before_); }

}  // namespace soronea::excel
