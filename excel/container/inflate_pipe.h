#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "excel/reading_threads.h"
#include "excel/source.h"
#include "excel/container/zip_archive.h"

namespace soronea::excel {

// Inflates a list of package parts, one after the other, on a thread of its own and hands
// their bytes to the reading thread through a short queue. A big sheet part then costs
// the memory of that queue rather than its inflated size, and inflating it overlaps
// parsing it. The thread has a zip handle of its own, because a libzip archive must not be
// read from two threads. Without a thread to be had (none starts, or the process's reading
// threads are all taken), the parts inflate on the reader's.
class InflatePipe {
public:
    InflatePipe(const Source& source, std::vector<std::string> parts);
    ~InflatePipe();
    InflatePipe(const InflatePipe&) = delete;
    InflatePipe& operator=(const InflatePipe&) = delete;

    // Moves on to the next part of the list (the first, on the first call); what is left
    // of the current one is dropped.
    void nextPart();
    // Up to n bytes of the current part; 0 at its end. Rethrows what inflating it threw
    // (OpenError, ReadStopped).
    std::size_t read(char* out, std::size_t n);

private:
    struct Chunk {
        std::string bytes;    // empty: the end of a part
        std::exception_ptr failure;
    };
    void inflateAll();
    void push(Chunk chunk);
    Chunk pop();
    std::string spare();

    const Source& source_;
    const std::vector<std::string> parts_;
    std::size_t current_ = 0;  // 1-based: 0 before the first nextPart()
    bool currentEnded_ = true;
    Chunk front_;
    std::size_t frontUsed_ = 0;
    std::exception_ptr failed_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> queue_;
    std::vector<std::string> spares_;  // emptied chunks, for the worker to fill again
    bool quit_ = false;
    ReadingThread thread_;  // counted while the worker runs
    std::thread worker_;

    // Inflating on the reader's thread, when no thread could be started.
    std::unique_ptr<ZipArchive> inlineZip_;
    std::unique_ptr<ZipArchive::EntryReader> inlineEntry_;
};

}  // namespace soronea::excel
