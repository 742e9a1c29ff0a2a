#pragma once
#include <cstddef>
#include <optional>

namespace soronea::excel {

// The threads a reading starts beside the one that reads (a side of a pair, an inflater, a
// parser of a piece, the shared strings) come from one count for the whole process. A run
// that reads many workbooks at once, one per core, sets it to the cores its own threads
// leave free: readings side by side then each read on their own thread instead of
// starting several more apiece and crowding the cores. Unbounded unless set.
class ReadingThread {
public:
    // A thread of the count, or none (false) when all are taken.
    static ReadingThread take();

    ReadingThread() = default;
    ReadingThread(ReadingThread&& other) noexcept : held_(other.held_) { other.held_ = false; }
    ReadingThread& operator=(ReadingThread&& other) noexcept;
    ReadingThread(const ReadingThread&) = delete;
    ReadingThread& operator=(const ReadingThread&) = delete;
    ~ReadingThread();

    explicit operator bool() const { return held_; }

private:
    explicit ReadingThread(bool held) : held_(held) {}
    bool held_ = false;
};

// How many reading threads may run at once across the process; nullopt: no bound. Threads
// already running keep going; the bound holds for those started after.
void setReadingThreadBound(std::optional<std::size_t> bound);

// Sets the bound for its lifetime and puts back the one before.
class ReadingThreadBound {
public:
    explicit ReadingThreadBound(std::optional<std::size_t> bound);
    ~ReadingThreadBound();
    ReadingThreadBound(const ReadingThreadBound&) = delete;
    ReadingThreadBound& operator=(const ReadingThreadBound&) = delete;

private:
    std::optional<std::size_t> before_;
};

}  // namespace soronea::excel
