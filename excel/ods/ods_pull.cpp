#include "excel/ods/ods_pull.h"

#include "excel/open_error.h"
#include "excel/xml/xml_text.h"

namespace soronea::excel::ods {
namespace {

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

// The conventional prefix of an OpenDocument namespace, or empty for one we do not read.
std::string_view conventionalPrefix(std::string_view uri) {
    for (const Known& k : kKnown)
        if (k.uri == uri) return k.prefix;
    return {};
}

}  // namespace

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

// The root's declarations say which prefixes stand for which OpenDocument namespaces.
void PullParser::readRoot() {
    sawRoot_ = true;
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

void PullParser::bound(std::uint64_t from, std::uint64_t limit) const {
    if (r_.partOffset() - from > limit) throw OpenError(OpenFailure::TooLarge, path_, part_ + ": section too large");
}

}  // namespace soronea::excel::ods
