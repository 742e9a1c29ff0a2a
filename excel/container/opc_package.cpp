/*
 * Finds the parts of an Office Open XML package and the links between them, on top of a zip
 * archive. Building a Package first checks that the zip still has an end record and that no two
 * entry names collide; parts are then fetched by name. Relationships are read from the .rels part
 * that belongs to a part, and internal targets come back as full part names, ready for the
 * lookups. The workbook is found the same way, starting from the package's own relationships.
 */
#include "excel/container/opc_package.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "excel/open_error.h"
#include "excel/hex_digit.h"
#include "excel/xml/xml_reader.h"
#include "excel/xml/xml_text.h"

namespace soronea::excel::xlsx {
namespace {

std::string lowerAscii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A file that starts like a zip but has lost its central directory (a download cut
// short, a copy that failed) is a broken package, not some other format.
const Source& refuseTruncatedZip(const Source& source) {
    const auto b = source.bytes;
    // Returns its argument so that it can run in Package's initializer, before the zip member is
    // built. A file with another beginning passes through, and opening the archive decides about
    // it.
    if (b.size() < 4 || std::memcmp(b.data(), "PK\x03\x04", 4) != 0) return source;
    // The end record sits in the last 22 bytes plus at most 65535 of comment.
    const std::size_t from = b.size() > 65557 ? b.size() - 65557 : 0;
    const std::string_view tail(reinterpret_cast<const char*>(b.data()) + from, b.size() - from);
    if (tail.find("PK\x05\x06") == std::string_view::npos)
        throw OpenError(OpenFailure::Corrupt, source.path, "zip without its central directory (truncated)");
    return source;
}

}  // namespace

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
std::string relsPartOf(const std::string& part) {
    if (part.empty()) return "_rels/.rels";
    const auto slash = part.rfind('/');
    if (slash == std::string::npos) return "_rels/" + part + ".rels";
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

std::string folderOf(const std::string& part) {
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// The result points into `rels`, so it lasts only as long as that vector stays unchanged.
const Relationship* firstOfType(const std::vector<Relationship>& rels, std::string_view kind) {
    for (const auto& rel : rels)
        if (!rel.external && relTypeIs(rel, kind)) return &rel;
    return nullptr;
}

// The pointers lead into `rels`, which must outlive the map. When an id is repeated, emplace keeps
// the first.
std::unordered_map<std::string, const Relationship*> internalById(const std::vector<Relationship>& rels) {
    std::unordered_map<std::string, const Relationship*> byId;
    for (const auto& rel : rels)
        if (!rel.external) byId.emplace(rel.id, &rel);
    return byId;
}

bool relTypeIs(const Relationship& rel, std::string_view kind) {
    const auto slash = rel.type.rfind('/');
    const std::string_view last = slash == std::string::npos ? std::string_view(rel.type)
                                                             : std::string_view(rel.type).substr(slash + 1);
    return last == kind;
}

std::string resolveTarget(const std::string& sourcePart, std::string target) {
    std::replace(target.begin(), target.end(), '\\', '/');
    // Escapes are decoded before the path is split, so an encoded slash or dot takes part in the
    // segment rules below.
    std::string decoded;
    decoded.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        // "%20" becomes 2 * 16 + 0 = 32, a space; a percent sign without two hex digits after it
        // is copied as it stands.
        if (target[i] == '%' && i + 2 < target.size() && hexDigit(target[i + 1]) >= 0 && hexDigit(target[i + 2]) >= 0) {
            decoded += static_cast<char>(hexDigit(target[i + 1]) * 16 + hexDigit(target[i + 2]));
            i += 2;
        } else {
            decoded += target[i];
        }
    }
    std::string joined;
    if (!decoded.empty() && decoded.front() == '/') {
        joined = decoded;
    } else {
        joined = folderOf(sourcePart) + decoded;
    }
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= joined.size()) {
        auto end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string seg = joined.substr(start, end - start);
        // A ".." at the root is dropped, so no target climbs out of the package. From
        // "xl/worksheets/sheet1.xml", "../media/a.png" gives "xl/media/a.png".
        if (seg == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segments.push_back(seg);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& s : segments) {
        if (!out.empty()) out += '/';
        out += s;
    }
    return out;
}

Package::Package(const Source& source) : zip_(refuseTruncatedZip(source)) {
    // Two entries that differ only by letter case or slashes make the part they name ambiguous.
    std::unordered_set<std::string> seen;
    for (const auto& name : zip_.names()) {
        // Leading slashes and letter case are folded as in the fallback of ZipArchive::find, so a
        // lookup cannot have two candidates.
        std::string key = name;
        while (!key.empty() && key.front() == '/') key.erase(key.begin());
        if (!seen.insert(lowerAscii(key)).second)
            throw OpenError(OpenFailure::Corrupt, zip_.path(), "duplicate package entry " + name);
    }
}

std::string Package::readXml(const std::string& part) {
    std::string xml = zip_.read(part);
    excel::xml::toUtf8(xml, zip_.path(), part);
    return xml;
}

std::vector<Relationship> Package::relationships(const std::string& part) {
    std::vector<Relationship> rels;
    const std::string relsPart = relsPartOf(part);
    if (!zip_.contains(relsPart)) return rels;
    const std::string xml = readXml(relsPart);
    xml::XmlReader r(xml, zip_.path(), relsPart);
    for (auto e = r.next(); e != xml::XmlReader::Event::Eof; e = r.next()) {
        if (e != xml::XmlReader::Event::Start || r.name() != "Relationship") continue;
        Relationship rel;
        rel.id = r.attr("Id");
        rel.type = r.attr("Type");
        rel.external = r.attr("TargetMode") == "External";
        // An external target stays as written: resolving it would put the part's folder before it
        // and collapse its double slashes.
        rel.target = rel.external ? r.attr("Target") : resolveTarget(part, r.attr("Target"));
        rels.push_back(std::move(rel));
    }
    return rels;
}

std::string Package::workbookPart() {
    // A relationship whose target is not in the package is passed over, which leaves the usual
    // path as the fallback.
    for (const auto& rel : relationships(""))
        if (!rel.external && relTypeIs(rel, "officeDocument") && has(rel.target)) return rel.target;
    if (has("xl/workbook.xml")) return "xl/workbook.xml";
    throw OpenError(OpenFailure::Unsupported, zip_.path(), "no workbook part in the package");
}

}  // namespace soronea::excel::xlsx
