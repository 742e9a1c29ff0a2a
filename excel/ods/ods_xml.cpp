/*
 * Parses one XML part into a DOM whose names can be compared as literal strings. The XmlPart
 * constructor does all the work: it parses the text in place, refuses a DOCTYPE, collects from the
 * root the prefixes that differ from the usual ones, then walks the tree once to check its bounds
 * and rename. Any failure throws, so an XmlPart that exists has passed every step. Only the
 * declarations on the root element are looked at.
 */
#include "excel/ods/ods_xml.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "excel/open_error.h"
#include "excel/xml/markup_bounds.h"

namespace soronea::excel::ods {
namespace {

// Both views point at string literals, so the prefix conventionalPrefix() returns stays valid for
// the whole run.
struct Known {
    std::string_view uri;
    std::string_view prefix;
};
constexpr Known kKnown[] = {
    {"urn:oasis:names:tc:opendocument:xmlns:office:1.0", "office"},
    {"urn:oasis:names:tc:opendocument:xmlns:table:1.0", "table"},
    {"urn:oasis:names:tc:opendocument:xmlns:text:1.0", "text"},
    {"urn:oasis:names:tc:opendocument:xmlns:style:1.0", "style"},
    {"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0", "fo"},
    {"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0", "svg"},
    {"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0", "number"},
    {"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0", "manifest"},
    {"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0", "calcext"},
    {"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0", "loext"},
};

// Prefix as written -> conventional prefix, for the declarations that differ.
using PrefixMap = std::unordered_map<std::string, std::string>;

// A root that declares t for the text namespace gives "t" -> "text"; a default namespace is filed
// under the empty string. Declarations already in the usual form are left out, so for most
// writers' files the map is empty and renaming is skipped.
PrefixMap differingPrefixes(pugi::xml_node root) {
    PrefixMap map;
    for (pugi::xml_attribute a : root.attributes()) {
        const std::string_view name = a.name();
        std::string written;
        if (name == "xmlns") {
            written = "";
        } else if (name.starts_with("xmlns:")) {
            written = std::string(name.substr(6));
        } else {
            continue;
        }
        const std::string_view want = conventionalPrefix(a.value());
        if (!want.empty() && want != written) map[written] = std::string(want);
    }
    return map;
}

// Returns an empty string when the prefix needs no change. With "t" -> "text", "t:p" becomes
// "text:p"; with "" -> "table", a bare "row" becomes "table:row".
std::string renamed(std::string_view name, const PrefixMap& map) {
    const auto colon = name.find(':');
    const std::string prefix = colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon));
    const auto it = map.find(prefix);
    if (it == map.end()) return {};
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    return it->second + ":" + std::string(local);
}

}  // namespace

// The URI must match exactly, character for character.
std::string_view conventionalPrefix(std::string_view uri) {
    for (const Known& k : kKnown)
        if (k.uri == uri) return k.prefix;
    return {};
}

// The two spellings of true in XML Schema. An absent attribute arrives from attr() as an empty
// string and so counts as false.
bool isTrue(std::string_view v) { return v == "true" || v == "1"; }

XmlPart::XmlPart(std::string text, const std::string& path, const std::string& partName)
    : text_(std::move(text)), name_(partName) {
    // pugixml drops DOCTYPE nodes and text made only of white space by default. The first must be
    // in the tree to be refused below; the second can be the space between two spans.
    constexpr unsigned options = pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata;
    const pugi::xml_parse_result r =
        doc_.load_buffer_inplace(text_.data(), text_.size(), options, pugi::encoding_auto);
    if (!r)
        throw OpenError(OpenFailure::Corrupt, path,
                        partName + ": " + r.description() + " at offset " + std::to_string(r.offset));
    for (pugi::xml_node n : doc_.children())
        if (n.type() == pugi::node_doctype)
            throw OpenError(OpenFailure::Corrupt, path, partName + ": " + xml::kDoctypeRefused);
    const pugi::xml_node top = root();
    if (!top) throw OpenError(OpenFailure::Corrupt, path, partName + ": no root element");

    // One walk, without recursion, that holds the DOM to the bounds every parser holds
    // its document to (the readers recurse) and renames elements and attributes when the
    // writer chose its own prefixes.
    auto refuse = [&](const char* why) { throw OpenError(OpenFailure::Corrupt, path, partName + ": " + why); };
    const PrefixMap map = differingPrefixes(top);
    // Tracks the level of n, the root being 1: it goes up with each step to a first child and down
    // with each step to a parent.
    std::size_t depth = 1;
    pugi::xml_node n = top;
    while (n) {
        if (n.type() == pugi::node_element) {
            std::size_t count = 0;
            for (auto a = n.first_attribute(); a; a = a.next_attribute())
                if (const char* why = xml::refuseAttributeAt(count++)) refuse(why);
        }
        if (n.type() == pugi::node_element && !map.empty()) {
            if (std::string to = renamed(n.name(), map); !to.empty()) n.set_name(to.c_str());
            for (pugi::xml_attribute a : n.attributes()) {
                const std::string_view an = a.name();
                // In XML an attribute without a prefix does not belong to the default namespace,
                // so a "" entry in the map must not rename it. The declarations keep their names
                // too.
                if (an.find(':') == std::string_view::npos || an.starts_with("xmlns")) continue;
                if (std::string to = renamed(an, map); !to.empty()) a.set_name(to.c_str());
            }
        }
        if (n.first_child()) {
            // Asked before going down, while depth is still the level of n itself.
            if (const char* why = xml::refuseElementAt(depth)) refuse(why);
            n = n.first_child();
            ++depth;
            continue;
        }
        // Climbs from the last child until a node has a next sibling. Stopping at top keeps the
        // walk inside the root element and ends it there.
        while (n && n != top && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (!n || n == top) break;
        n = n.next_sibling();
    }
}

}  // namespace soronea::excel::ods
