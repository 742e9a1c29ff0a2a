#pragma once
#include <string>
#include <utility>
#include <vector>

namespace soronea::test {

// Entry name and bytes, in the order they go into the package.
using ZipParts = std::vector<std::pair<std::string, std::string>>;

// A zip package of the parts, as a writer of packages makes it: an OpenDocument
// "mimetype" entry stored, every other entry deflated. Throws when libzip fails.
std::string zipBytes(const ZipParts& parts);

// The same package written to `path`; returns the path.
std::string writeZipFile(const std::string& path, const ZipParts& parts);

}  // namespace soronea::test
