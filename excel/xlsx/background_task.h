#pragma once
#include <future>
#include <system_error>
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

}  // namespace soronea::excel::xlsx
