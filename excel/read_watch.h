#pragma once
#include <atomic>
#include <cstdint>
#include <exception>

namespace soronea::excel {

// Thrown inside a reader once its watch was told to stop: reading gives up where it is.
class ReadStopped : public std::exception {
public:
    const char* what() const noexcept override { return "reading stopped"; }
};

// Shared by a reader working on a thread of its own and whoever waits for it: how many
// bytes of the file the reader has taken, and a request to give up. Both are relaxed: the
// count only moves a bar, the request carries no data and need only be seen soon, and
// whatever the reader made is handed over by joining it (its future), not through these.
class ReadWatch {
public:
    void addBytes(std::uint64_t n) { bytes_.fetch_add(n, std::memory_order_relaxed); }
    std::uint64_t bytes() const { return bytes_.load(std::memory_order_relaxed); }
    void stop() { stop_.store(true, std::memory_order_relaxed); }
    // Throws ReadStopped once stop() was called.
    void check() const {
        if (stop_.load(std::memory_order_relaxed)) throw ReadStopped();
    }

private:
    std::atomic<std::uint64_t> bytes_{0};
    std::atomic<bool> stop_{false};
};

// Tells a watch how far a reader walking one buffer made from the file (a text, a stream)
// has got, scaled to the file's size, and lets a stop requested meanwhile land: every
// kStep bytes, often enough for the bar and a stop to follow within milliseconds, seldom
// enough to cost nothing.
class WalkProgress {
public:
    WalkProgress(ReadWatch* watch, std::uint64_t fileBytes, std::uint64_t walkedBytes)
        : watch_(watch), fileBytes_(fileBytes), walkedBytes_(walkedBytes) {}
    // The reader is at `offset` of the buffer; throws ReadStopped when asked to stop.
    void at(std::uint64_t offset) {
        if (watch_ && offset >= next_) report(offset);
    }

private:
    static constexpr std::uint64_t kStep = 1u << 20;
    void report(std::uint64_t offset) {
        watch_->check();
        const std::uint64_t scaled = walkedBytes_ == 0 ? 0
                                                       : static_cast<std::uint64_t>(static_cast<double>(offset) /
                                                                                    static_cast<double>(walkedBytes_) *
                                                                                    static_cast<double>(fileBytes_));
        if (scaled > told_) {
            watch_->addBytes(scaled - told_);
            told_ = scaled;
        }
        next_ = offset + kStep;
    }
    ReadWatch* watch_;
    std::uint64_t fileBytes_, walkedBytes_;
    std::uint64_t told_ = 0, next_ = 0;
};

}  // namespace soronea::excel
