#include "tests/support/zip_package.h"

#include "excel/zip/zip_memory.h"

#include <fstream>
#include <stdexcept>

namespace soronea::test {

// Level 1: the big parts of the tests are repeated bytes and need no effort.
std::string zipBytes(const ZipParts& parts) { return excel::zipInMemory(parts, 1); }

std::string writeZipFile(const std::string& path, const ZipParts& parts) {
    const std::string bytes = zipBytes(parts);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("write " + path);
    return path;
}

}  // namespace soronea::test
