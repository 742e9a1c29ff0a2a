#include "engine/freed_memory.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>  // says whether this is glibc

#include "excel/sanitizer_build.h"

// Under a sanitizer the sanitizer's allocator serves every block and glibc's arenas are
// never set up; trimming them from two threads at once then races glibc's own first-use
// setup and reads through an empty bin. There is nothing of ours to give back.
#if defined(__GLIBC__) && !SORONEA_SANITIZED
#define SORONEA_ALLOCATOR_IS_GLIBC 1
#include <malloc.h>
#else
#define SORONEA_ALLOCATOR_IS_GLIBC 0
#endif

namespace soronea::engine {
namespace {

#if SORONEA_ALLOCATOR_IS_GLIBC
// Blocks of 4 MiB and more (a sheet's cells, a workbook's texts, a part read whole) go
// straight to the system and straight back. glibc otherwise raises that threshold to the
// size of each such block freed, and the arenas of the reading threads then keep as much
// freed memory again as the workbooks hold: twice the memory at the peak of a comparison,
// and more with each comparison after it. Set once, for every program that compares.
[[maybe_unused]] const bool kLargeBlocksMapped = mallopt(M_MMAP_THRESHOLD, 4 << 20) == 1;
#endif

std::atomic<bool> throttled{false};
std::atomic<std::int64_t> lastRelease{0};  // steady clock, milliseconds

// True when this call is to give memory back: always unless throttled, else when the last
// give-back is a quarter of a second old and no other thread has just claimed the next.
[[maybe_unused]] bool releaseDue() {
    if (!throttled.load(std::memory_order_relaxed)) return true;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    std::int64_t last = lastRelease.load();
    return now - last >= 250 && lastRelease.compare_exchange_strong(last, now);
}

}  // namespace

void releaseFreedMemory() {
#if SORONEA_ALLOCATOR_IS_GLIBC
    if (releaseDue()) malloc_trim(0);
#endif
}

void setFreedMemoryRelease(FreedMemoryRelease release) { throttled = release == FreedMemoryRelease::Throttled; }

}  // namespace soronea::engine
