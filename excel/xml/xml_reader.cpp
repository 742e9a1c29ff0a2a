#include "excel/xml/xml_reader.h"

#include <algorithm>
#include <cstring>

#include "excel/open_error.h"
#include "excel/xml/markup_bounds.h"
#include "excel/xml/xml_text.h"

namespace soronea::excel::xml {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

XmlReader::XmlReader(std::string_view doc, const std::string& path, const std::string& partName)
    : doc_(doc), path_(path), part_(partName) {
    stack_.reserve(16);
    prefix_.reserve(16);
    attrs_.reserve(16);
}

XmlReader::XmlReader(std::string_view doc, const std::string& path, const std::string& partName, std::size_t start,
                     const std::vector<std::string_view>& open)
    : XmlReader(doc, path, partName) {
    pos_ = std::min(start, doc.size());
    for (const auto q : open) {
        stack_.push_back(q);
        const auto colon = q.rfind(':');
        prefix_.push_back(colon == std::string_view::npos ? std::string_view() : q.substr(0, colon + 1));
    }
    seenRoot_ = true;
}

void XmlReader::fail(const std::string& what) const {
    throw OpenError(OpenFailure::Corrupt, path_, part_ + ": " + what + " at byte " + std::to_string(pos_));
}

XmlReader::Event XmlReader::next() {
    if (pendingEnd_) {
        pendingEnd_ = false;
        stack_.pop_back();
        prefix_.pop_back();
        return Event::End;
    }
    for (;;) {
        if (pos_ >= doc_.size()) {
            if (stack_.size() != openEndDepth_) fail("unexpected end of XML");
            if (!seenRoot_) fail("no root element");
            return Event::Eof;
        }
        if (doc_[pos_] != '<') {
            const char* start = doc_.data() + pos_;
            const void* lt = std::memchr(start, '<', doc_.size() - pos_);
            const std::size_t len = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - start) : doc_.size() - pos_;
            const std::string_view raw(start, len);
            if (stack_.empty()) {
                if (!std::all_of(raw.begin(), raw.end(), isSpace)) fail("text outside the root element");
                pos_ += len;
                continue;
            }
            text_ = decode(raw, textBuf_, false);
            pos_ += len;
            return Event::Text;
        }
        if (pos_ + 1 >= doc_.size()) fail("truncated markup");
        const char c = doc_[pos_ + 1];
        if (c == '/') {
            parseEnd();
            return Event::End;
        }
        if (c == '?') {
            const auto end = doc_.find("?>", pos_ + 2);
            if (end == std::string_view::npos) fail("unterminated processing instruction");
            pos_ = end + 2;
            continue;
        }
        if (c == '!') {
            if (doc_.compare(pos_, 4, "<!--") == 0) {
                const auto end = doc_.find("-->", pos_ + 4);
                if (end == std::string_view::npos) fail("unterminated comment");
                pos_ = end + 3;
                continue;
            }
            if (doc_.compare(pos_, 9, "<![CDATA[") == 0) {
                const auto end = doc_.find("]]>", pos_ + 9);
                if (end == std::string_view::npos || stack_.empty()) fail("bad CDATA section");
                text_ = doc_.substr(pos_ + 9, end - pos_ - 9);
                pos_ = end + 3;
                return Event::Text;
            }
            if (doc_.compare(pos_, 9, "<!DOCTYPE") == 0) fail(kDoctypeRefused);
            fail("bad markup");
        }
        parseStart();
        return Event::Start;
    }
}

void XmlReader::parseStart() {
    if (seenRoot_ && stack_.empty()) fail("second root element");
    tagBegin_ = pos_;
    std::size_t p = pos_ + 1;
    const std::size_t n = doc_.size();
    const std::size_t nameStart = p;
    std::size_t nameColon = std::string_view::npos;
    for (; p < n; ++p) {
        const char c = doc_[p];
        if (c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\n' || c == '\r') break;
        if (c == ':') nameColon = p - nameStart;
    }
    if (p == nameStart || p >= n) fail("bad element name");
    const std::string_view qname = doc_.substr(nameStart, p - nameStart);
    attrs_.clear();
    selfClosing_ = false;
    for (;;) {
        while (p < n && isSpace(doc_[p])) ++p;
        if (p >= n) fail("truncated start tag");
        if (doc_[p] == '>') {
            ++p;
            break;
        }
        if (doc_[p] == '/') {
            if (p + 1 >= n || doc_[p + 1] != '>') fail("bad empty-element tag");
            selfClosing_ = true;
            p += 2;
            break;
        }
        const std::size_t aStart = p;
        std::size_t aColon = std::string_view::npos;
        for (; p < n; ++p) {
            const char c = doc_[p];
            if (c == '=' || c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\n' || c == '\r') break;
            if (c == ':') aColon = p - aStart;
        }
        if (p == aStart) fail("bad attribute");
        const std::string_view aname = doc_.substr(aStart, p - aStart);
        while (p < n && isSpace(doc_[p])) ++p;
        if (p >= n || doc_[p] != '=') fail("attribute without value");
        ++p;
        while (p < n && isSpace(doc_[p])) ++p;
        if (p >= n || (doc_[p] != '"' && doc_[p] != '\'')) fail("unquoted attribute");
        const char quote = doc_[p++];
        // Values are short: one plain loop finds the closing quote and any stray '<'.
        std::size_t vEnd = p;
        while (vEnd < n && doc_[vEnd] != quote) {
            if (doc_[vEnd] == '<') fail("'<' in attribute");
            ++vEnd;
        }
        if (vEnd >= n) fail("unterminated attribute");
        const std::string_view value = doc_.substr(p, vEnd - p);
        if (const char* why = refuseAttributeAt(attrs_.size())) fail(why);
        attrs_.push_back({aname, aColon == std::string_view::npos ? aname : aname.substr(aColon + 1), value});
        p = vEnd + 1;
    }
    pos_ = p;
    if (const char* why = refuseElementAt(stack_.size())) fail(why);
    stack_.push_back(qname);
    prefix_.push_back(nameColon == std::string_view::npos ? std::string_view() : qname.substr(0, nameColon + 1));
    seenRoot_ = true;
    local_ = nameColon == std::string_view::npos ? qname : qname.substr(nameColon + 1);
    qname_ = qname;
    pendingEnd_ = selfClosing_;
}

void XmlReader::parseEnd() {
    tagBegin_ = pos_;
    std::size_t p = pos_ + 2;
    const auto close = doc_.find('>', p);
    if (close == std::string_view::npos) fail("truncated end tag");
    std::string_view qname = doc_.substr(p, close - p);
    while (!qname.empty() && isSpace(qname.back())) qname.remove_suffix(1);
    if (stack_.empty() || stack_.back() != qname) fail("mismatched end tag");
    stack_.pop_back();
    prefix_.pop_back();
    const auto colon = qname.rfind(':');
    local_ = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
    qname_ = qname;
    pos_ = close + 1;
}

std::string_view XmlReader::decode(std::string_view raw, std::string& out, bool attribute) const {
    const Decoded d = decodeText(raw, attribute ? TextIn::Attribute : TextIn::Content, badReferences_, out);
    if (d.fault) fail(d.fault);
    return d.text;
}

const XmlReader::Attribute* XmlReader::find(std::string_view local) const {
    for (const auto& a : attrs_)
        if (a.local == local) return &a;
    return nullptr;
}

std::string_view XmlReader::raw(std::string_view local) const {
    const Attribute* a = find(local);
    return a ? a->value : std::string_view();
}

std::string XmlReader::attr(std::string_view local) const {
    const Attribute* a = find(local);
    if (!a) return {};
    std::string buf;
    return std::string(decode(a->value, buf, true));
}

std::string XmlReader::prefixedAttr(std::string_view local) const {
    for (const auto& a : attrs_) {
        if (a.local == local && a.qname.size() != a.local.size()) {
            std::string buf;
            return std::string(decode(a.value, buf, true));
        }
    }
    return {};
}

std::string_view XmlReader::elementText() {
    const std::size_t depth = stack_.size();
    std::string_view first;
    bool copied = false;
    bool any = false;
    for (;;) {
        const Event e = next();
        if (e == Event::End && stack_.size() < depth) break;
        if (e != Event::Text) continue;
        if (!any) {
            any = true;
            const bool inDoc = text_.data() >= doc_.data() && text_.data() < doc_.data() + doc_.size();
            if (inDoc) {
                first = text_;
            } else {
                collectBuf_.assign(text_);
                copied = true;
            }
        } else {
            if (!copied) {
                collectBuf_.assign(first);
                copied = true;
            }
            collectBuf_.append(text_);
        }
    }
    if (copied) return collectBuf_;
    return first;
}

namespace {
// doc[at..] starts with prefix followed by local; written out because it runs for every
// cell and string_view::compare does not inline.
bool namedAt(std::string_view doc, std::size_t at, std::string_view prefix, std::string_view local) {
    if (at + prefix.size() + local.size() > doc.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (doc[at + i] != prefix[i]) return false;
    at += prefix.size();
    for (std::size_t i = 0; i < local.size(); ++i)
        if (doc[at + i] != local[i]) return false;
    return true;
}
}  // namespace

bool XmlReader::leafText(std::string_view local, std::string_view& text) {
    if (pendingEnd_ || stack_.empty()) return false;
    const std::size_t n = doc_.size();
    std::size_t p = pos_;
    if (p + 1 >= n || doc_[p] != '<') return false;
    // The child's prefix is the parent's in every writer that uses prefixes at all.
    const std::string_view prefix = prefix_.back();
    const std::size_t nameLen = prefix.size() + local.size();
    if (!namedAt(doc_, p + 1, prefix, local) || p + 1 + nameLen >= n || doc_[p + 1 + nameLen] != '>') return false;
    const std::size_t textStart = p + nameLen + 2;
    std::size_t textEnd = textStart;
    for (; textEnd < n; ++textEnd) {
        const char c = doc_[textEnd];
        if (c == '<') break;
        if (c == '&' || c == '\r') return false;  // needs decoding: the general road
    }
    p = textEnd;
    if (p + nameLen + 3 > n || doc_[p + 1] != '/' || !namedAt(doc_, p + 2, prefix, local) || doc_[p + 2 + nameLen] != '>')
        return false;
    pos_ = p + nameLen + 3;
    text = doc_.substr(textStart, textEnd - textStart);
    return true;
}

void XmlReader::skipElement() {
    const std::size_t depth = stack_.size();
    for (;;) {
        const Event e = next();
        if (e == Event::End && stack_.size() < depth) return;
    }
}

}  // namespace soronea::excel::xml
