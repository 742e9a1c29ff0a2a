#pragma once

namespace soronea::engine {

// Gives back to the system the memory reading and comparing freed. Reading a workbook
// frees about as much as it keeps (inflated pieces, parsed pieces' cells, the shared
// strings' XML), on several threads whose allocator arenas would otherwise hold on to it.
void releaseFreedMemory();

}  // namespace soronea::engine
