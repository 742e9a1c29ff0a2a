#pragma once
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace soronea::excel::ods {

// One OpenDocument XML part parsed into a DOM. Element and attribute names are
// rewritten to the prefixes the OpenDocument documents use ("table:", "text:", ...)
// whenever a writer declared other prefixes, so the readers compare names literally.
// Throws OpenError: Corrupt on malformed XML, a DOCTYPE (the door to entity tricks),
// or elements nested deeper than the model's bound.
class XmlPart {
public:
    XmlPart(std::string text, const std::string& path, const std::string& partName);
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    pugi::xml_node root() const { return doc_.document_element(); }
    const std::string& name() const { return name_; }

private:
    std::string text_;  // pugixml parses in place: the DOM points into it
    pugi::xml_document doc_;
    std::string name_;
};

// The conventional prefix of an OpenDocument namespace, or empty for one we do not read.
std::string_view conventionalPrefix(std::string_view uri);

// Attribute helpers: the value, or the fallback when absent.
inline std::string_view attr(pugi::xml_node n, const char* name) {
    return n.attribute(name).value();
}
bool isTrue(std::string_view v);

}  // namespace soronea::excel::ods
