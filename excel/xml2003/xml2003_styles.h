#pragma once
#include <string>
#include <unordered_map>

#include "excel/style.h"
#include "excel/xml/xml_reader.h"

namespace soronea::excel::xml2003 {

// Reads <Styles> after its Start, up to its End: each style with what it takes from its
// parent (ss:Parent) and from "Default", as one cell format of `styles`. Gives the
// format index of every ss:ID; "Default" is format 0.
std::unordered_map<std::string, std::uint32_t> readStyles(xml::XmlReader& r, StyleTable& styles);

// A number format as XML Spreadsheet 2003 names it ("Short Date", "Fixed", "0.00%"):
// its id, with a code in `styles` for one that is not built in.
std::uint32_t numberFormatId(const std::string& format, StyleTable& styles);

}  // namespace soronea::excel::xml2003
