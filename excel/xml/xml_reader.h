#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "excel/xml/xml_text.h"

namespace soronea::excel::xml {

// A pull parser over one part made UTF-8 by toUtf8 (xml_text.h), made for the shapes of
// spreadsheet XML: no DOM, names compared by their local part so that transitional and
// strict namespaces read alike, and text handed out as views into the part whenever it
// needs no decoding. Malformed XML, a bad reference, a DOCTYPE and elements past the
// bounds of markup_bounds.h throw OpenError Corrupt naming the part and the byte offset.
class XmlReader {
public:
    enum class Event { Start, End, Text, Eof };

    XmlReader(std::string_view doc, const std::string& path, const std::string& partName);
    // Resumes inside a part at byte `start`, as if the elements `open` (qualified names,
    // outermost first) had just been started: for reading the two halves of one part at
    // once. The caller makes sure `start` is where a start tag begins.
    XmlReader(std::string_view doc, const std::string& path, const std::string& partName, std::size_t start,
              const std::vector<std::string_view>& open);
    // The end of `doc` may leave exactly `depth` elements open (`doc` is the first half
    // of a part); any other depth there is still malformed.
    void allowOpenEnd(std::size_t depth) { openEndDepth_ = depth; }
    // What a reference XML does not define means here (refused unless told otherwise).
    void setBadReferences(BadReference policy) { badReferences_ = policy; }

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

    // The decoded text of the last Text event.
    std::string_view text() const { return text_; }

    // After a Start: reads up to the element's End and returns all text inside it.
    // The view lives until the next call.
    std::string_view elementText();
    // After a Start: skips the element with everything inside it.
    void skipElement();
    // After a Start: when the next thing in the part is a child element `local` holding
    // only plain text ("<v>12</v>"), consumes that child and gives its text, as the
    // Start, Text and End events would. Otherwise changes nothing and returns false.
    // Cells and shared strings take this road a million times per sheet.
    bool leafText(std::string_view local, std::string_view& text);

    [[noreturn]] void fail(const std::string& what) const;
    std::size_t offset() const { return pos_; }
    // Of the last Start or End: where its tag begins (offset() is then just past it), and
    // its name as written, prefix and all. For editing a part in place.
    std::size_t tagBegin() const { return tagBegin_; }
    std::string_view qualifiedName() const { return qname_; }

private:
    struct Attribute {
        std::string_view qname;
        std::string_view local;
        std::string_view value;
    };
    const Attribute* find(std::string_view local) const;
    void parseStart();
    void parseEnd();
    void parseMarkup();
    std::string_view decode(std::string_view raw, std::string& out, bool attribute) const;

    std::string_view doc_;
    const std::string& path_;
    const std::string& part_;
    std::size_t pos_ = 0;
    std::vector<std::string_view> stack_;   // qualified names of open elements
    std::vector<std::string_view> prefix_;  // their prefixes with the colon, or empty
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
    BadReference badReferences_ = BadReference::Refuse;
};

}  // namespace soronea::excel::xml
