#pragma once
#include <string>
#include <utility>
#include <vector>

#include "excel/crypto/secret.h"
#include "excel/writer/part_deflate.h"

namespace soronea::excel::writer {

// Writes a zip package to `path` whole or not at all: built in memory, then committed as
// commitFile does (through a symbolic link, flushed to the disk). With `base` (the bytes of an existing package) the entries not
// replaced are carried over as they are, compressed data included. Throws SaveError.
struct ZipOutput {
    std::string base;                                           // empty: a new package
    std::vector<std::pair<std::uint64_t, std::string>> replaced;  // entry index in base, new bytes
    std::vector<std::pair<std::string, std::string>> added;      // name, bytes
    std::vector<std::pair<std::uint64_t, DeflatedPart>> replacedDeflated;  // entry index, its new bytes deflated
    // Set: the package is written encrypted with this password.
    const crypto::Secret* password = nullptr;

    // Hands base and replacedDeflated over to the package: called once.
    void write(const std::string& path);
    // The package's bytes as write puts them at `path` (named in errors only).
    std::string bytes(const std::string& path);
};

}  // namespace soronea::excel::writer
