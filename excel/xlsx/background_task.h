#pragma once
#include <algorithm>
#include <cstddef>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

#include "excel/reading_threads.h"

namespace soronea::excel::xlsx {

// Runs `f` on a thread of its own, or, when no thread can be had (none starts, or the
// process's reading threads are all taken), when its result is asked for: the reader then
// works as before, one part after the other. `f` must not own what it works on (it may be
// copied once more), only refer to it.
template <class F>
auto backgroundTask(F f) {
    if (ReadingThread thread = ReadingThread::take()) {
        try {
            return std::async(std::launch::async, [f, thread = std::move(thread)]() mutable {
                const ReadingThread counted = std::move(thread);  // given back when the work is done
                return f();
            });
        } catch (const std::system_error&) {
        }
    }
    return std::async(std::launch::deferred, f);
}

// Pieces of one part or file parsed at once: two keep up with one inflater on a machine
// that has only a few cores; where more are free the reader spreads wider, leaving room
// for the other side of a comparison, read at the same time.
inline std::size_t piecesInFlight() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores / 3, 2, 4);
}

}  // namespace soronea::excel::xlsx
