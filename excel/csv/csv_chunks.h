#pragma once

namespace soronea::excel {

// Whether a large text file may be read in chunks on several threads; on unless a test
// compares that with one pass.
bool csvChunksOn();
void setCsvChunks(bool on);

}  // namespace soronea::excel
