#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "excel/xml/xml_text.h"

namespace soronea::excel::xml {

// The pull parser every XML reader goes through, made for the shapes of spreadsheet XML:
// no DOM, names compared by their local part so that transitional and strict namespaces
// read alike, and text handed out as views into the part whenever it needs no decoding.
// It reads a part held in memory (made UTF-8 by toUtf8), or one fed piece by piece (an
// entry as it inflates), keeping only a window of it. Malformed XML, a reference the
// policy refuses, a DOCTYPE and elements past the bounds of markup_bounds.h throw
// OpenError Corrupt naming the part and the byte offset.
class XmlReader {
public:
    enum class Event { Start, End, Text, Eof };
    // Fills up to n bytes and returns how many; 0 at the end.
    using Feed = std::function<std::size_t(char* out, std::size_t n)>;
    // A fed part is asked for at most this much at a time, and only once the token being
    // parsed needs more: the bytes fed run ahead of the parse by less than this.
    static constexpr std::size_t kFeedChunk = 1u << 20;

    XmlReader(std::string_view doc, const std::string& path, const std::string& partName,
              BadReference references = BadReference::Refuse);
    // A fed part: what it hands out lives until the next call, as views into a window
    // that moves on as the part is read.
    XmlReader(Feed feed, const std::string& path, const std::string& partName, BadReference references);
    // Resumes inside a part at byte `start`, as if the elements `open` (qualified names,
    // outermost first) had just been started: for reading pieces of one part at once. The
    // caller makes sure `start` is where a start tag begins.
    XmlReader(std::string_view doc, const std::string& path, const std::string& partName, std::size_t start,
              const std::vector<std::string_view>& open);
    // The end of `doc` may leave exactly `depth` elements open (`doc` is a piece of a
    // part); any other depth there is still malformed.
    void allowOpenEnd(std::size_t depth) { openEndDepth_ = depth; }
    // Holds a part in memory to the bound on one piece of markup that a fed part is held
    // to (TooLarge past it), for a piece of a part that would otherwise be fed.
    void boundMarkup() { boundMarkup_ = true; }

    Event next();
    // The local name (no prefix) of the element of the last Start or End.
    std::string_view name() const { return local_; }
    // Of the last Start: the element closes itself ("<c/>"); its End event follows.
    bool selfClosing() const { return selfClosing_; }
    std::size_t depth() const { return stack_.size(); }

    // Attributes of the last Start, by local name. raw() gives the undecoded value
    // (fine for numbers and references), attr() the decoded text.
    bool has(std::string_view local) const { return find(local) != nullptr; }
    std::string_view raw(std::string_view local) const;
    std::string attr(std::string_view local) const;
    // An attribute with a namespace prefix ("r:id"), by its local name.
    std::string prefixedAttr(std::string_view local) const;
    // Every attribute of the last Start as (local name, raw value), in document order.
    template <class F>
    void forEachAttribute(F&& f) const {
        for (const auto& a : attrs_) f(a.local, a.value);
    }
    // The same by position, with the qualified name.
    std::size_t attributeCount() const { return attrs_.size(); }
    std::string_view attributeName(std::size_t i) const { return attrs_[i].qname; }
    std::string_view attributeRaw(std::size_t i) const { return attrs_[i].value; }
    // An attribute's raw value decoded as this reader decodes attributes.
    std::string_view decodeAttribute(std::string_view raw, std::string& out) const { return decode(raw, out, true); }

    // The decoded text of the last Text event.
    std::string_view text() const { return text_; }

    // After a Start: reads up to the element's End and returns all text inside it.
    // The view lives until the next call.
    std::string_view elementText();
    // After a Start: skips the element with everything inside it.
    void skipElement();
    // skipElement() for a caller that wants only where the element ends, as when listing
    // what a part holds: its elements still nest and close by name, but their attributes
    // and texts are passed over unread, so a fault in them goes unseen.
    void skimElement();
    // After a Start: when the next thing in the part is a child element `local` holding
    // only plain text ("<v>12</v>"), consumes that child and gives its text, as the
    // Start, Text and End events would. Otherwise changes nothing and returns false.
    // Cells and shared strings take this road a million times per sheet.
    bool leafText(std::string_view local, std::string_view& text);
    // leafText() for a child named `qname` as written, prefix and all, whatever the
    // parent's prefix; held to the bounds the events would be held to (depth, markup
    // length), falling back on them where it meets one.
    bool leafTextNamed(std::string_view qname, std::string_view& text);
    // leafTextNamed() for a child written with one attribute of a word for its value, as
    // spreadsheet XML writes a typed value ("<Data ss:Type=\"Number\">12</Data>" has qname
    // "Data" and attribute "ss:Type"); gives that value as written.
    bool leafTextNamed(std::string_view qname, std::string_view attribute, std::string_view& value,
                       std::string_view& text);
    // After a Start: when the element holds only plain text ("<Data>12</Data>"), consumes
    // it and its end tag and gives the text, as the Text and End events would (the End is
    // not reported: depth() is then the parent's). Otherwise changes nothing and returns
    // false.
    bool plainContent(std::string_view& text);

    [[noreturn]] void fail(const std::string& what) const;
    // The file the part belongs to, for a failure that is not the part's markup.
    const std::string& path() const { return path_; }
    // Where in the part the reader is, counted from its start whatever the window.
    std::uint64_t partOffset() const { return dropped_ + pos_; }
    std::size_t offset() const { return pos_; }
    // Of the last Start or End: where its tag begins (offset() is then just past it), and
    // its name as written, prefix and all. For editing a part in place.
    std::size_t tagBegin() const { return tagBegin_; }
    std::string_view qualifiedName() const { return qname_; }
    // Keeps the window from moving on (a fed part), so that the bytes from an offset
    // stay in it; raw() hands them out as written.
    void hold(bool on) { holding_ = on; }
    std::string_view raw(std::size_t from, std::size_t to) const { return doc_.substr(from, to - from); }

private:
    struct Attribute {
        std::string_view qname;
        std::string_view local;
        std::string_view value;
    };
    const Attribute* find(std::string_view local) const;
    bool leaf(std::string_view prefix, std::string_view local, std::string_view& text, bool bounded);
    [[noreturn]] void refuseLongMarkup() const;
    void parseStart();
    void parseEnd();
    std::string_view decode(std::string_view raw, std::string& out, bool attribute) const;
    void push(std::string_view qname);
    void pop();
    std::string_view topName() const { return std::string_view(stackNames_).substr(stack_.back().at); }
    std::string_view topPrefix() const { return topName().substr(0, stack_.back().prefix); }
    // A fed part: reads more into the window; false at its end.
    bool refill();
    // A fed part: makes sure the token at pos_ is whole in the window (a tag to its '>',
    // text to the next '<'), so that parsing it never meets the window's end.
    void completeToken();
    void moveWindow();

    std::string_view doc_;
    // Copies: a reader outlives many a caller's temporary name, and a failure names both.
    std::string path_;
    std::string part_;
    BadReference references_;
    Feed feed_;
    std::string buffer_;  // the window of a fed part, and room for the next read
    std::size_t end_ = 0;      // of the bytes in buffer_
    std::size_t safeEnd_ = 0;  // of the bytes in which every token is whole
    bool ended_ = true;   // nothing more to feed
    bool holding_ = false;
    std::uint64_t dropped_ = 0;  // bytes before the window
    std::size_t pos_ = 0;
    struct Open {
        std::uint32_t at;      // where its qualified name starts in stackNames_
        std::uint32_t prefix;  // the length of its prefix with the colon
    };
    std::string stackNames_;  // qualified names of open elements, one after the other
    std::vector<Open> stack_;
    std::vector<Attribute> attrs_;
    std::string_view local_;
    std::string_view qname_;
    std::size_t tagBegin_ = 0;
    std::string_view text_;
    std::string textBuf_;
    std::string collectBuf_;
    bool selfClosing_ = false;
    bool pendingEnd_ = false;
    bool seenRoot_ = false;
    std::size_t openEndDepth_ = 0;
    bool boundMarkup_ = false;
    bool skimming_ = false;
    std::size_t tokenAt_ = 0;  // where the step being taken began
};

}  // namespace soronea::excel::xml
