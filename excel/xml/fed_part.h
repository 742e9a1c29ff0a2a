#pragma once
#include <cstdint>
#include <string>

#include "excel/xml/xml_reader.h"

namespace soronea::excel::xml {

// A part fed as it inflates whose first bytes were already taken (to see how it is
// encoded, or what shape it has): they come first again, then the rest of `rest`.
XmlReader::Feed takenFirst(std::string taken, XmlReader::Feed rest);

// Up to `bytes` first bytes of a feed, fewer only at its end.
std::string takeHead(const XmlReader::Feed& feed, std::size_t bytes);

// The whole part: `taken`, then all of `rest`. TooLarge (naming the part) past `bound` bytes.
std::string readWhole(std::string taken, const XmlReader::Feed& rest, std::uint64_t bound, const std::string& path,
                      const std::string& part);

}  // namespace soronea::excel::xml
