#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace soronea::excel::ods {

// The names of the tables of content.xml (or a flat document), in order, found by a
// scan of the tags alone: no DOM, no cell is looked at. Throws OpenError Corrupt on
// markup the scan cannot follow (truncation, unbalanced tags, a DOCTYPE).
std::vector<std::string> scanTableNames(std::string_view xml, const std::string& path, const std::string& part);

}  // namespace soronea::excel::ods
