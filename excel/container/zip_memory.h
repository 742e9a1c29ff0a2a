#pragma once
#include <string>
#include <utility>
#include <vector>

namespace soronea::excel {

// A zip package of the parts (name, bytes) in memory, in their order. An OpenDocument
// "mimetype" entry is stored, as that format wants it; the others are deflated at
// `level`, or stored with 0. Throws std::runtime_error when libzip fails.
std::string zipInMemory(const std::vector<std::pair<std::string, std::string>>& parts, int level = 0);

}  // namespace soronea::excel
