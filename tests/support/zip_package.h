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

// Raw deflate as a zip entry or an encrypted OpenDocument part holds it. Not `final`:
// flushed to a byte boundary with the stream left open, so that more blocks can follow.
std::string rawDeflate(const std::string& bytes, bool final = true);

// The same package written to `path`; returns the path.
std::string writeZipFile(const std::string& path, const ZipParts& parts);

}  // namespace soronea::test
