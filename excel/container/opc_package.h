#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "excel/source.h"
#include "excel/container/zip_archive.h"

namespace soronea::excel::xlsx {

struct Relationship {
    std::string id;
    std::string type;
    std::string target;  // a part name without leading slash, resolved against its source
    bool external = false;
};

// The type URI names its kind in the last path segment, whatever the namespace
// (transitional, strict, or Microsoft's own for macro sheets).
bool relTypeIs(const Relationship& rel, std::string_view kind);

// The first relationship of this kind that points into the package, or null.
const Relationship* firstOfType(const std::vector<Relationship>& rels, std::string_view kind);

// The relationships that point into the package, by id.
std::unordered_map<std::string, const Relationship*> internalById(const std::vector<Relationship>& rels);

// The relationships part of a part ("" for the package's own: "_rels/.rels").
std::string relsPartOf(const std::string& part);
// The folder a part is in, with its trailing slash ("xl/" of "xl/workbook.xml"; "" at the root).
std::string folderOf(const std::string& part);

// Resolves a relationship target against the part it belongs to: relative and absolute
// targets, backslashes, percent escapes, "." and "..".
std::string resolveTarget(const std::string& sourcePart, std::string target);

// An Open Packaging Conventions package: parts by name and their relationships. The
// reader and the painted copy find parts through it alike, so a part the reader found
// is the one the copy edits.
class Package {
public:
    explicit Package(const Source& source);
    bool has(const std::string& part) const { return zip_.contains(part); }
    std::uint64_t statedSize(const std::string& part) const { return zip_.statedSize(part); }
    // A part inflated piece by piece. Corrupt when missing.
    std::unique_ptr<ZipArchive::EntryReader> open(const std::string& part) { return zip_.open(part); }
    // The zip entry of a part, found as has() finds it.
    std::optional<std::uint64_t> entryOf(const std::string& part) const { return zip_.find(part); }
    // A part inflated and made ready for xml::XmlReader. Corrupt when missing.
    std::string readXml(const std::string& part);
    // A part's bytes as stored (a binary workbook's records). Corrupt when missing.
    std::string read(const std::string& part) { return zip_.read(part); }
    // The relationships of a part ("" for the package's own); none when it has no rels part.
    std::vector<Relationship> relationships(const std::string& part);
    const std::string& path() const { return zip_.path(); }
    // The workbook part: the package's officeDocument relationship. Unsupported when absent.
    std::string workbookPart();

private:
    ZipArchive zip_;
};

}  // namespace soronea::excel::xlsx
