#pragma once
#include <string>

namespace soronea::excel::writer {

// Puts `bytes` at `path` whole or not at all, as editors save: into a hidden temporary
// file beside the target, flushed to the disk, renamed over the target, and the folder
// flushed too, so that a power cut leaves the old file or the new one. A symbolic link
// is written through: its target gets the bytes and the link stays. An existing file
// keeps its permissions. Temporary files left by a save that was killed are removed
// here, at the next save to their folder. Throws SaveError (WriteFailed).
void commitFile(const std::string& path, const std::string& bytes);

}  // namespace soronea::excel::writer
