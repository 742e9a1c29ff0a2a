#pragma once

namespace soronea::engine {

// Gives back to the system the memory reading and comparing freed. Reading a workbook
// frees about as much as it keeps (inflated pieces, parsed pieces' cells, the shared
// strings' XML), on several threads whose allocator arenas would otherwise hold on to it.
void releaseFreedMemory();

// How often releaseFreedMemory gives memory back: after every read and comparison, or, while
// many comparisons run at once (a folder run), at most a few times a second. Each give-back
// flushes the address translations of every core running the process, and the next
// comparison faults the same pages in again: done per pair of a folder run, that cost more
// than the comparing.
enum class FreedMemoryRelease { EveryTime, Throttled };
void setFreedMemoryRelease(FreedMemoryRelease release);

}  // namespace soronea::engine
