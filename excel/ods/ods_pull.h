#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace soronea::excel::ods {

// A pull parser over one XML part held in memory, for content.xml and flat documents,
// whose tables are read as they stream by instead of as a DOM (a DOM of a
// million-cell content.xml takes several times the part's size).
//
// Names come with the prefixes the OpenDocument documents use ("table:", "text:"),
// whatever prefixes the writer declared on the root element. Text and attribute values
// are decoded as pugixml decodes them (character references, the five predefined
// entities, line ends; white space in attribute values as spaces). Malformed markup, a
// DOCTYPE or nesting past the bound throw OpenError Corrupt naming the part and the
// byte offset.
class PullParser {
public:
    enum class Event { Start, End, Text, Eof };

    PullParser(std::string_view doc, const std::string& path, const std::string& part);

    Event next();
    // The element of the last Start or End.
    std::string_view name() const { return name_; }
    // Attributes of the last Start; the view lives until the next call to next().
    bool has(std::string_view qname) const;
    std::string_view attr(std::string_view qname);
    // The decoded text of the last Text event.
    std::string_view text() const { return text_; }
    // After a Start: passes the element and all inside it; no End event follows.
    void skip();

    // Offset of the '<' of the last Start, and the offset just past what was read.
    std::size_t startOffset() const { return tagStart_; }
    std::size_t offset() const { return pos_; }
    std::size_t depth() const { return stack_.size(); }
    // The root element's start tag as written, namespace declarations and all.
    std::string_view rootTag() const { return rootTag_; }
    std::string_view document() const { return s_; }

    [[noreturn]] void fail(const std::string& what) const;

private:
    struct Attr {
        std::string_view name;
        std::string_view raw;
    };
    void parseStart(bool keep);
    void parseEnd();
    void skipPast(std::string_view end);
    std::string_view qname();
    std::string_view canonical(std::string_view raw, std::string& storage) const;
    void decodeText(std::string_view raw);

    std::string_view s_;
    std::string path_;
    std::string part_;
    std::size_t pos_ = 0;
    std::size_t tagStart_ = 0;
    bool sawRoot_ = false;
    bool pendingEnd_ = false;
    std::string_view rootTag_;
    std::vector<std::pair<std::string, std::string>> prefixMap_;  // written -> conventional
    std::vector<std::string_view> stack_;                         // raw names of open elements
    std::vector<Attr> attrs_;
    std::deque<std::string> scratch_;  // renamed names and decoded values of this event
    std::string nameBuf_;
    std::string_view name_;
    std::string textBuf_;
    std::string_view text_;
};

// A part in UTF-16 (it says so by its byte-order mark) becomes UTF-8; a UTF-8 mark is
// dropped. Other parts are left as they are.
void toUtf8(std::string& part);

}  // namespace soronea::excel::ods
