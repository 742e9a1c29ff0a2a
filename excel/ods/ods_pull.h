#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "excel/open_error.h"

namespace soronea::excel::ods {

// A pull parser for content.xml and flat documents, whose tables are read as they
// stream by instead of as a DOM (a DOM of a million-cell content.xml takes several
// times the part's size). It reads a document held in memory, or one fed piece by piece
// (an entry as it inflates), keeping only a window of it.
//
// Names come with the prefixes the OpenDocument documents use ("table:", "text:"),
// whatever prefixes the writer declared on the root element. Text and attribute values
// are decoded by xml::decodeText, keeping a bad reference as written as pugixml does.
// Malformed markup, a DOCTYPE or elements past the bounds of xml/markup_bounds.h throw
// OpenError Corrupt naming the part and the byte offset.
class PullParser {
public:
    enum class Event { Start, End, Text, Eof };
    // Fills up to n bytes and returns how many; 0 at the end.
    using Feed = std::function<std::size_t(char* out, std::size_t n)>;

    PullParser(std::string_view doc, const std::string& path, const std::string& part);
    PullParser(Feed feed, const std::string& path, const std::string& part);

    Event next();
    // The element of the last Start or End.
    std::string_view name() const;
    // Attributes of the last Start; the view lives until the next call to next() or skip().
    bool has(std::string_view qname) const;
    std::string_view attr(std::string_view qname);
    // The same by position, for reading every attribute in one pass.
    std::size_t attrCount() const { return attrs_.size(); }
    std::string_view attrName(std::size_t i) const;
    std::string_view attrValue(std::size_t i);
    // The decoded text of the last Text event.
    std::string_view text() const;
    // After a Start: passes the element and all inside it; no End event follows.
    void skip();
    // Moves to the next start tag of a child of the element whose content is at `depth`
    // (depth() just after its Start); false once that element ends. Texts are passed
    // over; a document ending first fails.
    bool nextChild(std::size_t depth);
    // skip(), handing back the element as written; TooLarge past `limit` bytes.
    std::string capture(std::size_t limit);

    std::size_t depth() const { return stack_.size(); }
    // The root element's start tag as written, namespace declarations and all.
    const std::string& rootTag() const { return rootTag_; }

    [[noreturn]] void fail(const std::string& what) const;
    // The same, for another reason than a broken file.
    [[noreturn]] void fail(OpenFailure failure, const std::string& what) const;

private:
    struct Slice {
        std::size_t at = 0, len = 0;
    };
    struct Attr {
        Slice name;
        Slice raw;
        int renamed = -1;  // index into scratch_ of the name with its conventional prefix
    };
    std::string_view view(Slice s) const { return std::string_view(data_ + s.at, s.len); }
    bool available(std::size_t i);  // byte i is in the window, reading more if need be
    bool refill();
    void compact();
    std::size_t find(char c, std::size_t from);
    std::size_t find(std::string_view needle, std::size_t from);
    bool startsWith(std::string_view s);
    void skipPast(std::string_view end);
    Slice qname();
    void parseStart(bool keep);
    void parseEnd();
    void setName(Slice raw);
    std::string_view canonical(std::string_view raw, std::string& storage) const;
    void decodeText(Slice raw);
    std::string_view decoded(const Attr& a);
    void pushName(std::string_view raw);
    std::string_view topName() const;
    void popName();

    Feed feed_;
    std::string buffer_;         // the window, when fed
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::uint64_t dropped_ = 0;  // bytes before the window, for offsets in messages
    bool ended_ = true;          // nothing more to feed
    bool holding_ = false;       // a capture keeps the window from moving
    std::size_t holdFrom_ = 0;
    std::size_t holdLimit_ = 0;
    std::string path_;
    std::string part_;
    std::size_t pos_ = 0;
    std::size_t tagStart_ = 0;
    bool sawRoot_ = false;
    bool pendingEnd_ = false;
    std::string rootTag_;
    std::vector<std::pair<std::string, std::string>> prefixMap_;  // written -> conventional
    std::string stackNames_;                                      // raw names of open elements
    std::vector<std::size_t> stack_;                              // where each starts in stackNames_
    std::vector<Attr> attrs_;
    std::deque<std::string> scratch_;  // renamed names and decoded values of this event
    Slice nameRaw_;
    bool nameFromBuf_ = false;
    std::string nameBuf_;
    Slice textRaw_;
    bool textFromBuf_ = false;
    std::string textBuf_;
};

}  // namespace soronea::excel::ods
