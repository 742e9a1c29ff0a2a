#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "excel/source.h"

namespace soronea::excel::xls {

struct WorkbookStream {
    std::vector<unsigned char> bytes;
    std::string name;  // "Workbook", "Book", as the container spells it
};

// The BIFF stream of an OLE2 compound file, read through libgsf. Throws OpenError:
// Corrupt for a container libgsf cannot walk (truncated, looping sector chains),
// Encrypted for an encrypted OOXML package, Unsupported when there is no workbook
// stream, TooLarge past the part bound.
// With globalsOnly, the stream is read only as far as the end of the workbook
// globals (the first EOF record), which is all that names the sheets.
WorkbookStream readWorkbookStream(const Source& source, bool globalsOnly = false);

// Whether the container holds an encrypted OOXML package (EncryptionInfo and
// EncryptedPackage streams). Throws OpenError Corrupt for a container libgsf cannot walk.
bool holdsEncryptedPackage(const Source& source);
// One stream of the container's root by name (any letter case), within the same bounds
// as the workbook stream; empty when there is none. With heldPart, a stream whose sector
// chain ends before the size its entry states gives the bytes the chain holds (ExtenXLS
// writes such entries); otherwise that throws OpenError Corrupt.
std::optional<std::vector<unsigned char>> readOleStream(const Source& source, const char* name, bool heldPart = false);

// A compound file holding the streams (name, bytes) at its root. Throws std::runtime_error
// when libgsf fails.
std::string writeOleStreams(const std::vector<std::pair<std::string, std::string>>& streams);

}  // namespace soronea::excel::xls
