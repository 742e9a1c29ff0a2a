#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "excel/xml/xml_reader.h"

namespace soronea::excel::writer {

// One tag of an XML text, found without building a tree so that everything around
// it can be kept byte for byte.
struct XmlTag {
    enum Kind { Start, End, Empty } kind = Start;
    std::size_t begin = 0, end = 0;  // the tag's bytes: [begin, end), '<' to '>'
    std::string_view qname;          // as written, with its prefix

    std::string_view local() const;
    std::string_view prefix() const;  // empty, or "x" of "x:c"
};

// Walks the tags of a part (as xml::toUtf8 leaves it) in order, through the readers'
// parser: what the copy edits is what the reader read. Malformed XML throws OpenError
// Corrupt naming `part`.
class XmlTagScanner {
public:
    explicit XmlTagScanner(std::string_view xml, const std::string& path = {}, const std::string& part = {});
    // The head of a part, ending with `openEnd` elements still open.
    XmlTagScanner(std::string_view xml, std::size_t openEnd);
    // Walks the tags of one element of a part that begins at byte `start`, inside the
    // elements `open` (qualified names, outermost first); `xml` ends where the element
    // does. Offsets stay those of the whole part.
    XmlTagScanner(std::string_view xml, std::size_t start, const std::vector<std::string_view>& open);
    // False at the end.
    bool next(XmlTag& tag);
    std::string_view text(const XmlTag& tag) const { return xml_.substr(tag.begin, tag.end - tag.begin); }

private:
    std::string_view xml_;
    xml::XmlReader reader_;
    bool emptyEnd_ = false;  // the next End closes the empty-element tag handed out last
};

// An attribute of a start tag's text by its qualified name, entities decoded.
std::optional<std::string> attribute(std::string_view tag, std::string_view qname);
// An attribute's value as written, entities and all; for a value that needs no decoding.
std::optional<std::string_view> rawAttribute(std::string_view tag, std::string_view qname);
// The value of the first attribute with this local name and a prefix (e.g. "r:id").
std::optional<std::string> prefixedAttribute(std::string_view tag, std::string_view local);
// The tag with the attribute set: its value replaced where present, else appended.
std::string setAttribute(std::string_view tag, std::string_view qname, std::string_view value);
std::string escapeXml(std::string_view text);

// Replacements of byte ranges of a text, applied together.
class Splice {
public:
    void replace(std::size_t begin, std::size_t end, std::string text) { edits_.push_back({begin, end, std::move(text)}); }
    void insert(std::size_t at, std::string text) { replace(at, at, std::move(text)); }
    bool empty() const { return edits_.empty(); }
    std::string apply(std::string_view original) const;
    // The edited text handed to `sink` piece by piece, in order, never held whole.
    void write(std::string_view original, const std::function<void(std::string_view)>& sink) const;

private:
    struct Edit {
        std::size_t begin, end;
        std::string text;
    };
    std::vector<Edit> edits_;
};

}  // namespace soronea::excel::writer
