/*
 * Finds tags and attributes in XML text by byte offset and edits that text without rebuilding it.
 * XmlTagScanner hands out the tags in order, the attribute functions read or set one value inside
 * a tag's text, and Splice gathers replacements and merges them with the original in one pass.
 * Offsets refer to the original text throughout, so an edit never shifts the place of another.
 */
#include "excel/writer/xml_splice.h"

#include <algorithm>

#include "excel/gcc_false_positive.h"
#include "excel/xml/xml_text.h"

namespace soronea::excel::writer {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// What the copy edits came through the reader already; the rest it passes through.
std::string decodeEntities(std::string_view s) {
    std::string out;
    return std::string(xml::decodeText(s, xml::TextIn::Attribute, xml::BadReference::KeepAsWritten, out).text);
}

// Calls f(name, valueBegin, valueEnd) for each attribute of a start tag's text, the
// value range excluding its quotes; stops when f returns true.
template <typename F>
void forEachAttribute(std::string_view tag, F f) {
    // Index 0 is the '<'. The name also ends at '/', so an empty-element tag without a space
    // before its slash still gives the right name.
    std::size_t i = 1;
    while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '>' && tag[i] != '/') ++i;  // the element name
    while (i < tag.size()) {
        while (i < tag.size() && isSpace(tag[i])) ++i;
        if (i >= tag.size() || tag[i] == '>' || tag[i] == '/') return;
        const std::size_t nameBegin = i;
        while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '=' && tag[i] != '>') ++i;
        const std::string_view name = tag.substr(nameBegin, i - nameBegin);
        while (i < tag.size() && isSpace(tag[i])) ++i;
        // Anything but a name, '=' and a quoted value ends the walk; the attributes before it have
        // gone to f already.
        if (i >= tag.size() || tag[i] != '=') return;
        ++i;
        while (i < tag.size() && isSpace(tag[i])) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return;
        // Only the same quote character closes the value, so an apostrophe inside double quotes is
        // part of it.
        const char quote = tag[i++];
        const std::size_t valueBegin = i;
        while (i < tag.size() && tag[i] != quote) ++i;
        if (i >= tag.size()) return;
        if (f(name, valueBegin, i)) return;
        ++i;
    }
}

}  // namespace

std::string_view XmlTag::local() const {
    const auto colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

std::string_view XmlTag::prefix() const {
    const auto colon = qname.find(':');
    return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

XmlTagScanner::XmlTagScanner(std::string_view xml, const std::string& path, const std::string& part)
    : xml_(xml), reader_(xml, path, part) {}

XmlTagScanner::XmlTagScanner(std::string_view xml, std::size_t openEnd) : xml_(xml), reader_(xml, {}, {}) {
    reader_.allowOpenEnd(openEnd);
}

XmlTagScanner::XmlTagScanner(std::string_view xml, std::size_t start, const std::vector<std::string_view>& open)
    : xml_(xml), reader_(xml, std::string(), std::string(), start, open) {
    reader_.allowOpenEnd(open.size());
}

bool XmlTagScanner::next(XmlTag& tag) {
    using Event = xml::XmlReader::Event;
    for (;;) {
        const Event e = reader_.next();
        if (e == Event::Eof) return false;
        if (e == Event::Text) continue;
        // The reader reports an empty element as a Start and an End, but the caller got a single
        // Empty tag for it. Passing this End on would make a caller that counts depth go one level
        // too low.
        if (e == Event::End && emptyEnd_) {  // an empty-element tag was handed out whole
            emptyEnd_ = false;
            continue;
        }
        emptyEnd_ = e == Event::Start && reader_.selfClosing();
        tag.kind = e == Event::End ? XmlTag::End : reader_.selfClosing() ? XmlTag::Empty : XmlTag::Start;
        tag.begin = reader_.tagBegin();
        tag.end = reader_.offset();
        tag.qname = reader_.qualifiedName();
        return true;
    }
}

std::optional<std::string> attribute(std::string_view tag, std::string_view qname) {
    std::optional<std::string> out;
    forEachAttribute(tag, [&](std::string_view name, std::size_t b, std::size_t e) {
        if (name != qname) return false;
        out = decodeEntities(tag.substr(b, e - b));
        return true;
    });
    return out;
}

// The result is a view into the text of tag and lives no longer than that text.
std::optional<std::string_view> rawAttribute(std::string_view tag, std::string_view qname) {
    std::optional<std::string_view> out;
    forEachAttribute(tag, [&](std::string_view name, std::size_t b, std::size_t e) {
        if (name != qname) return false;
        out = tag.substr(b, e - b);
        return true;
    });
    return out;
}

std::optional<std::string> prefixedAttribute(std::string_view tag, std::string_view local) {
    std::optional<std::string> out;
    forEachAttribute(tag, [&](std::string_view name, std::size_t b, std::size_t e) {
        const auto colon = name.find(':');
        // A namespace declaration such as xmlns:id has the same shape but is not the attribute
        // sought. The prefix is not resolved to its namespace.
        if (colon == std::string_view::npos || name.substr(colon + 1) != local || name.substr(0, colon) == "xmlns")
            return false;
        out = decodeEntities(tag.substr(b, e - b));
        return true;
    });
    return out;
}

// Only the value is escaped; qname goes in as given. A new attribute lands right behind the
// element name: setting s to 5 on a tag c that has r="A1" gives c s="5" r="A1".
std::string setAttribute(std::string_view tag, std::string_view qname, std::string_view value) {
    std::optional<std::pair<std::size_t, std::size_t>> where;
    forEachAttribute(tag, [&](std::string_view name, std::size_t b, std::size_t e) {
        if (name != qname) return false;
        where = {b, e};
        return true;
    });
    const std::string escaped = escapeXml(value);
    std::string out(tag);
    if (where) {
        out.replace(where->first, where->second - where->first, escaped);
        return out;
    }
    // after the element name
    std::size_t i = 1;
    while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '>' && tag[i] != '/') ++i;
    SORONEA_GCC_FALSE_POSITIVE_BEGIN
    out.insert(i, " " + std::string(qname) + "=\"" + escaped + "\"");
    SORONEA_GCC_FALSE_POSITIVE_END
    return out;
}

// Line breaks and tabs become character references because an XML parser turns them into spaces
// when they stand literally in an attribute value.
std::string escapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += "&#13;"; break;
        case '\n': out += "&#10;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c;
        }
    }
    return out;
}

void Splice::write(std::string_view original, const std::function<void(std::string_view)>& sink) const {
    std::vector<const Edit*> order;
    for (const auto& e : edits_) order.push_back(&e);
    // Stable, so that two insertions at the same offset come out in the order they were added.
    std::stable_sort(order.begin(), order.end(), [](const Edit* a, const Edit* b) { return a->begin < b->begin; });
    std::size_t at = 0;
    for (const Edit* e : order) {
        // After a replacement of [10, 20) at is 20, so an edit beginning at 15 is dropped whole,
        // its text included. One beginning at 20 still applies.
        if (e->begin < at) continue;  // overlapping edits: the first wins
        if (e->begin > at) sink(original.substr(at, e->begin - at));
        if (!e->text.empty()) sink(e->text);
        at = e->end;
    }
    if (at < original.size()) sink(original.substr(at));
}

std::string Splice::apply(std::string_view original) const {
    std::size_t extra = 0;
    for (const auto& e : edits_) extra += e.text.size();
    std::string out;
    // An upper bound, as the replaced bytes are not taken off; the appends below need no second
    // allocation.
    out.reserve(original.size() + extra);
    write(original, [&](std::string_view piece) { out.append(piece); });
    return out;
}

}  // namespace soronea::excel::writer
