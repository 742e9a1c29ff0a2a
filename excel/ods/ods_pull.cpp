#include "excel/ods/ods_pull.h"

#include "excel/ods/ods_xml.h"
#include "excel/open_error.h"
#include "excel/xml/xml_text.h"

namespace soronea::excel::ods {

using XmlEvent = xml::XmlReader::Event;

PullParser::PullParser(std::string_view doc, const std::string& path, const std::string& part)
    : path_(path), part_(part), r_(doc, path_, part_, xml::BadReference::KeepAsWritten) {}

PullParser::PullParser(Feed feed, const std::string& path, const std::string& part)
    : path_(path), part_(part), r_(std::move(feed), path_, part_, xml::BadReference::KeepAsWritten) {}

void PullParser::fail(const std::string& what) const { fail(OpenFailure::Corrupt, what); }

void PullParser::fail(OpenFailure failure, const std::string& what) const {
    throw OpenError(failure, path_, part_ + ": " + what + " at offset " + std::to_string(r_.partOffset()));
}

std::string_view PullParser::canonical(std::string_view raw, std::string& storage) const {
    if (prefixMap_.empty()) return raw;
    const auto colon = raw.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : raw.substr(0, colon);
    for (const auto& [written, conv] : prefixMap_) {
        if (written == prefix) {
            storage = conv;
            storage += ':';
            storage += colon == std::string_view::npos ? raw : raw.substr(colon + 1);
            return storage;
        }
    }
    return raw;
}

// The root's start tag is kept as written, and its declarations say which prefixes
// stand for which OpenDocument namespaces.
void PullParser::readRoot() {
    sawRoot_ = true;
    rootTag_.assign(r_.raw(r_.tagBegin(), r_.offset()));
    for (std::size_t i = 0; i < r_.attributeCount(); ++i) {
        const std::string_view n = r_.attributeName(i);
        std::string written;
        if (n == "xmlns") written.clear();
        else if (n.starts_with("xmlns:")) written = std::string(n.substr(6));
        else continue;
        std::string value;
        const std::string_view conv = conventionalPrefix(r_.decodeAttribute(r_.attributeRaw(i), value));
        if (!conv.empty() && conv != written) prefixMap_.emplace_back(written, std::string(conv));
    }
}

PullParser::Event PullParser::next() {
    const XmlEvent e = r_.next();
    switch (e) {
    case XmlEvent::Eof: return Event::Eof;
    case XmlEvent::Text: return Event::Text;
    case XmlEvent::End: name_ = canonical(r_.qualifiedName(), nameBuf_); return Event::End;
    case XmlEvent::Start: break;
    }
    if (!sawRoot_) readRoot();
    if (!scratch_.empty()) scratch_.clear();
    attrNames_.clear();
    name_ = canonical(r_.qualifiedName(), nameBuf_);
    // Under the conventional prefixes the names are the reader's own: no list is made.
    if (prefixMap_.empty()) return Event::Start;
    for (std::size_t i = 0; i < r_.attributeCount(); ++i) {
        const std::string_view n = r_.attributeName(i);
        if (n.starts_with("xmlns") || n.find(':') == std::string_view::npos) {
            attrNames_.push_back(n);
            continue;
        }
        std::string renamed;
        if (canonical(n, renamed).data() == n.data()) {
            attrNames_.push_back(n);
        } else {
            attrNames_.push_back(scratch_.emplace_back(std::move(renamed)));
        }
    }
    return Event::Start;
}

bool PullParser::has(std::string_view qname) const {
    for (std::size_t i = 0; i < attrCount(); ++i)
        if (attrName(i) == qname) return true;
    return false;
}

std::string_view PullParser::attrValue(std::size_t i) {
    const std::string_view raw = r_.attributeRaw(i);
    // one plain loop: find_first_of searches its set once for every character
    bool plain = true;
    for (const char c : raw)
        if (c == '&' || c == '\t' || c == '\n' || c == '\r') {
            plain = false;
            break;
        }
    if (plain) return raw;
    return r_.decodeAttribute(raw, scratch_.emplace_back());
}

std::string_view PullParser::attr(std::string_view qname) {
    for (std::size_t i = 0; i < attrCount(); ++i)
        if (attrName(i) == qname) return attrValue(i);
    return {};
}

bool PullParser::plainParagraph(std::string_view& text) {
    // Under prefixes of the writer's own the name as written is not the one compared.
    return sawRoot_ && prefixMap_.empty() && r_.leafTextNamed("text:p", text);
}

bool PullParser::nextChild(std::size_t depth) {
    for (;;) {
        const Event e = next();
        if (e == Event::Start) return true;
        if (e == Event::End && r_.depth() < depth) return false;
        if (e == Event::Eof) fail("unexpected end of document");
    }
}

std::string PullParser::capture(std::size_t limit) {
    const std::size_t from = r_.tagBegin();
    const std::size_t depth = r_.depth();
    r_.hold(true);
    for (;;) {
        if (r_.offset() - from > limit) throw OpenError(OpenFailure::TooLarge, path_, part_ + ": section too large");
        if (r_.next() == XmlEvent::End && r_.depth() < depth) break;
    }
    r_.hold(false);
    if (r_.offset() - from > limit) throw OpenError(OpenFailure::TooLarge, path_, part_ + ": section too large");
    return std::string(r_.raw(from, r_.offset()));
}

}  // namespace soronea::excel::ods
