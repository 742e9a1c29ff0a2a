#pragma once
#include <string>
#include <vector>

#include "excel/string_pool.h"
#include "excel/xml/xml_reader.h"

namespace soronea::excel::xlsx {

// Reads the content of a shared string item or an inline string (<si>, <is>) after its
// Start event, up to its End: the text of its runs with escapes decoded, phonetic runs
// left out, and the fonts of the runs (none for a plain text).
void readRichText(xml::XmlReader& r, std::string& text, std::vector<RunFont>& runs);

// The shared string table, as indices into the workbook's pool.
std::vector<std::uint32_t> readSharedStrings(const std::string& xml, const std::string& path,
                                             const std::string& part, StringPool& pool);

}  // namespace soronea::excel::xlsx
