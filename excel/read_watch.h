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
// bytes of the file the reader has taken, and a request to give up.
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

}  // namespace soronea::excel
