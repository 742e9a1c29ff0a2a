#include "engine/freed_memory.h"

#include <cstdlib>  // says whether this is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace soronea::engine {
namespace {

#if defined(__GLIBC__)
// Blocks of 4 MiB and more (a sheet's cells, a workbook's texts, a part read whole) go
// straight to the system and straight back. glibc otherwise raises that threshold to the
// size of each such block freed, and the arenas of the reading threads then keep as much
// freed memory again as the workbooks hold: twice the memory at the peak of a comparison,
// and more with each comparison after it. Set once, for every program that compares.
[[maybe_unused]] const bool kLargeBlocksMapped = mallopt(M_MMAP_THRESHOLD, 4 << 20) == 1;
#endif

}  // namespace

void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace soronea::engine
