#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "excel/open_error.h"
#include "excel/xml/xml_reader.h"

namespace soronea::excel::ods {

// The readers' pull parser as content.xml and flat documents are read: their tables are
// read as they stream by instead of as a DOM (a DOM of a million-cell content.xml takes
// several times the part's size), from a document held in memory or one fed piece by
// piece (an entry as it inflates).
//
// Names come with the prefixes the OpenDocument documents use ("table:", "text:"),
// whatever prefixes the writer declared on the root element: the one place that maps
// them, for the styles as for the tables. A bad reference is kept as
// written, as the office suites keep it. Malformed markup, a DOCTYPE or
// elements past the bounds of xml/markup_bounds.h throw OpenError Corrupt naming the part
// and the byte offset.
class PullParser {
public:
    enum class Event { Start, End, Text, Eof };
    using Feed = xml::XmlReader::Feed;

    PullParser(std::string_view doc, const std::string& path, const std::string& part);
    PullParser(Feed feed, const std::string& path, const std::string& part);

    Event next();
    // The element of the last Start or End.
    std::string_view name() const { return name_; }
    // Attributes of the last Start; the view lives until the next call to next() or skip().
    bool has(std::string_view qname) const;
    std::string_view attr(std::string_view qname);
    // The same by position, for reading every attribute in one pass.
    std::size_t attrCount() const { return r_.attributeCount(); }
    std::string_view attrName(std::size_t i) const {
        return prefixMap_.empty() ? r_.attributeName(i) : attrNames_[i];
    }
    std::string_view attrValue(std::size_t i);
    // The decoded text of the last Text event.
    std::string_view text() const { return r_.text(); }
    // After a Start: passes the element and all inside it; no End event follows.
    void skip() { r_.skipElement(); }
    // skip() without reading what the element holds: its attributes and texts go unchecked.
    void skim() { r_.skimElement(); }
    // After a Start: when the next thing is a text:p holding only plain text, consumes it
    // and gives that text, as its Start, Text and End events would (they are not
    // reported). Otherwise changes nothing and returns false. Most cells hold one.
    bool plainParagraph(std::string_view& text);
    // Moves to the next start tag of a child of the element whose content is at `depth`
    // (depth() just after its Start); false once that element ends. Texts are passed
    // over; a document ending first fails.
    bool nextChild(std::size_t depth);
    std::size_t depth() const { return r_.depth(); }
    // Where the tag of the last Start or End began, counted from the start of the part.
    std::uint64_t tagOffset() const { return r_.partOffset() - (r_.offset() - r_.tagBegin()); }
    // Whether the last Start was written <x/>.
    bool selfClosing() const { return r_.selfClosing(); }
    // For a scanner of its own over plain markup inside an element (xml_reader.h): the
    // bytes ahead when the names are the conventional ones, else none; then skips what
    // it read.
    std::string_view ahead() const { return sawRoot_ && prefixMap_.empty() ? r_.ahead() : std::string_view(); }
    void skipAhead(std::size_t bytes) { r_.skip(bytes); }
    // Throws OpenError TooLarge once the parse has gone more than `limit` bytes past
    // `from` (a tagOffset()): a section that must stay small.
    void bound(std::uint64_t from, std::uint64_t limit) const;

    [[noreturn]] void fail(const std::string& what) const;
    // The same, for another reason than a broken file.
    [[noreturn]] void fail(OpenFailure failure, const std::string& what) const;

private:
    std::string_view canonical(std::string_view raw, std::string& storage) const;
    void readRoot();

    std::string path_;
    std::string part_;
    xml::XmlReader r_;
    bool sawRoot_ = false;
    std::vector<std::pair<std::string, std::string>> prefixMap_;  // written -> conventional
    std::string_view name_;
    std::string nameBuf_;
    std::vector<std::string_view> attrNames_;
    std::deque<std::string> scratch_;  // renamed names and decoded values of this event
};

}  // namespace soronea::excel::ods
