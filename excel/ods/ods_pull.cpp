#include "excel/ods/ods_pull.h"

#include <cstring>

#include "excel/ods/ods_xml.h"
#include "excel/open_error.h"
#include "excel/xml/markup_bounds.h"
#include "excel/xml/xml_text.h"

namespace soronea::excel::ods {
namespace {

using xml::BadReference;
using xml::TextIn;
using xml::refuseAttributeAt;
using xml::refuseElementAt;
using xml::kDoctypeRefused;

constexpr std::size_t kChunk = 1u << 20;     // read from the feed at a time
constexpr std::size_t kCompactAt = 1u << 20;  // bytes read before the window moves on

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that end a name in a tag: white space, '/', '>' and '='.
struct NameEnds {
    bool at[256] = {};
    constexpr NameEnds() {
        for (const char c : {' ', '\t', '\n', '\r', '/', '>', '='}) at[static_cast<unsigned char>(c)] = true;
    }
};
constexpr NameEnds kNameEnds;
bool endsName(char c) { return kNameEnds.at[static_cast<unsigned char>(c)]; }

}  // namespace

PullParser::PullParser(std::string_view doc, const std::string& path, const std::string& part)
    : data_(doc.data()), size_(doc.size()), path_(path), part_(part) {
    if (doc.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

PullParser::PullParser(Feed feed, const std::string& path, const std::string& part)
    : feed_(std::move(feed)), ended_(false), path_(path), part_(part) {
    data_ = buffer_.data();
    if (startsWith("\xEF\xBB\xBF")) pos_ = 3;
}

void PullParser::fail(const std::string& what) const { fail(OpenFailure::Corrupt, what); }

void PullParser::fail(OpenFailure failure, const std::string& what) const {
    throw OpenError(failure, path_, part_ + ": " + what + " at offset " + std::to_string(dropped_ + pos_));
}

bool PullParser::refill() {
    if (ended_) return false;
    const std::size_t old = buffer_.size();
    buffer_.resize(old + kChunk);
    const std::size_t n = feed_(buffer_.data() + old, kChunk);
    buffer_.resize(old + n);
    data_ = buffer_.data();
    size_ = buffer_.size();
    if (n == 0) ended_ = true;
    return n > 0;
}

bool PullParser::available(std::size_t i) {
    while (i >= size_)
        if (!refill()) return false;
    return true;
}

void PullParser::compact() {
    if (!feed_ || holding_ || pos_ < kCompactAt) return;
    buffer_.erase(0, pos_);
    dropped_ += pos_;
    tagStart_ = tagStart_ >= pos_ ? tagStart_ - pos_ : 0;
    pos_ = 0;
    data_ = buffer_.data();
    size_ = buffer_.size();
}

std::size_t PullParser::find(char c, std::size_t from) {
    for (;;) {
        if (from < size_) {
            if (const void* p = std::memchr(data_ + from, c, size_ - from))
                return static_cast<std::size_t>(static_cast<const char*>(p) - data_);
            from = size_;
        }
        if (!refill()) return std::string_view::npos;
    }
}

std::size_t PullParser::find(std::string_view needle, std::size_t from) {
    for (;;) {
        const auto at = std::string_view(data_, size_).find(needle, from);
        if (at != std::string_view::npos) return at;
        if (size_ >= needle.size()) from = std::max(from, size_ - needle.size() + 1);
        if (!refill()) return std::string_view::npos;
    }
}

bool PullParser::startsWith(std::string_view s) {
    return available(pos_ + s.size() - 1) && std::memcmp(data_ + pos_, s.data(), s.size()) == 0;
}

void PullParser::skipPast(std::string_view end) {
    const auto at = find(end, pos_);
    if (at == std::string_view::npos) {
        pos_ = size_;
        fail("unterminated markup");
    }
    pos_ = at + end.size();
}

PullParser::Slice PullParser::qname() {
    const std::size_t start = pos_;
    for (;;) {
        while (pos_ < size_ && !endsName(data_[pos_])) ++pos_;
        if (pos_ < size_ || !refill()) break;
    }
    if (pos_ == start) fail("tag without a name");
    return Slice{start, pos_ - start};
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

void PullParser::setName(Slice raw) {
    nameRaw_ = raw;
    nameFromBuf_ = false;
    if (prefixMap_.empty()) return;
    const std::string_view v = view(raw);
    nameFromBuf_ = canonical(v, nameBuf_).data() != v.data();
}

std::string_view PullParser::name() const { return nameFromBuf_ ? std::string_view(nameBuf_) : view(nameRaw_); }

void PullParser::pushName(std::string_view raw) {
    if (const char* why = refuseElementAt(stack_.size())) fail(why);
    stack_.push_back(stackNames_.size());
    stackNames_.append(raw);
}

std::string_view PullParser::topName() const { return std::string_view(stackNames_).substr(stack_.back()); }

void PullParser::popName() {
    stackNames_.resize(stack_.back());
    stack_.pop_back();
}

bool PullParser::has(std::string_view qname) const {
    for (std::size_t i = 0; i < attrs_.size(); ++i)
        if (attrName(i) == qname) return true;
    return false;
}

std::string_view PullParser::attrName(std::size_t i) const {
    const Attr& a = attrs_[i];
    return a.renamed >= 0 ? std::string_view(scratch_[std::size_t(a.renamed)]) : view(a.name);
}

std::string_view PullParser::attrValue(std::size_t i) { return decoded(attrs_[i]); }

std::string_view PullParser::attr(std::string_view qname) {
    for (std::size_t i = 0; i < attrs_.size(); ++i)
        if (attrName(i) == qname) return decoded(attrs_[i]);
    return {};
}

std::string_view PullParser::decoded(const Attr& a) {
    const std::string_view raw = view(a.raw);
    if (raw.find_first_of("&\t\n\r") == std::string_view::npos) return raw;
    return xml::decodeText(raw, TextIn::Attribute, BadReference::KeepAsWritten, scratch_.emplace_back()).text;
}

std::string_view PullParser::text() const { return textFromBuf_ ? std::string_view(textBuf_) : view(textRaw_); }

void PullParser::decodeText(Slice slice) {
    const std::string_view raw = view(slice);
    textRaw_ = slice;
    textFromBuf_ = false;
    if (raw.find_first_of("&\r") == std::string_view::npos) return;
    textFromBuf_ = true;
    const xml::Decoded d = xml::decodeText(raw, TextIn::Content, BadReference::KeepAsWritten, textBuf_);
    if (d.text.data() != textBuf_.data()) textBuf_.assign(d.text);
}

void PullParser::parseStart(bool keep) {
    tagStart_ = pos_;
    ++pos_;
    const Slice raw = qname();
    if (sawRoot_ && stack_.empty()) fail("content after the root element");
    const bool isRoot = !sawRoot_;
    if (keep) {
        attrs_.clear();
        if (!scratch_.empty()) scratch_.clear();
    }
    bool selfClosing = false;
    for (;;) {
        while (available(pos_) && isSpace(data_[pos_])) ++pos_;
        if (!available(pos_)) fail("unterminated tag");
        if (data_[pos_] == '>') {
            ++pos_;
            break;
        }
        if (data_[pos_] == '/') {
            if (!available(pos_ + 1) || data_[pos_ + 1] != '>') fail("malformed tag");
            pos_ += 2;
            selfClosing = true;
            break;
        }
        const std::size_t ns = pos_;
        for (;;) {
            while (pos_ < size_ && !endsName(data_[pos_])) ++pos_;
            if (pos_ < size_ || !refill()) break;
        }
        const Slice an{ns, pos_ - ns};
        while (available(pos_) && isSpace(data_[pos_])) ++pos_;
        if (an.len == 0 || !available(pos_) || data_[pos_] != '=') fail("malformed attribute");
        ++pos_;
        while (available(pos_) && isSpace(data_[pos_])) ++pos_;
        if (!available(pos_) || (data_[pos_] != '"' && data_[pos_] != '\'')) fail("malformed attribute");
        const char quote = data_[pos_++];
        const auto close = find(quote, pos_);
        if (close == std::string_view::npos) {
            pos_ = size_;
            fail("unterminated attribute");
        }
        if (std::memchr(data_ + pos_, '<', close - pos_)) fail("'<' in an attribute value");
        const Slice value{pos_, close - pos_};
        pos_ = close + 1;
        if (keep || isRoot) {
            if (const char* why = refuseAttributeAt(attrs_.size())) fail(why);
            attrs_.push_back(Attr{an, value, -1});
        }
    }

    if (isRoot) {
        sawRoot_ = true;
        rootTag_.assign(data_ + tagStart_, pos_ - tagStart_);
        for (const Attr& a : attrs_) {
            const std::string_view n = view(a.name);
            std::string written;
            if (n == "xmlns") written.clear();
            else if (n.starts_with("xmlns:")) written = std::string(n.substr(6));
            else continue;
            const std::string_view conv = conventionalPrefix(attr(n));
            if (!conv.empty() && conv != written) prefixMap_.emplace_back(written, std::string(conv));
        }
    }
    if (keep && !prefixMap_.empty()) {
        for (Attr& a : attrs_) {
            const std::string_view n = view(a.name);
            if (n.starts_with("xmlns") || n.find(':') == std::string_view::npos) continue;
            std::string renamed;
            if (canonical(n, renamed).data() == n.data()) continue;
            a.renamed = static_cast<int>(scratch_.size());
            scratch_.push_back(std::move(renamed));
        }
    }
    pushName(view(raw));
    setName(raw);
    pendingEnd_ = selfClosing;
}

void PullParser::parseEnd() {
    pos_ += 2;
    const Slice raw = qname();
    while (available(pos_) && isSpace(data_[pos_])) ++pos_;
    if (!available(pos_) || data_[pos_] != '>') fail("malformed end tag");
    ++pos_;
    if (stack_.empty() || topName() != view(raw)) fail("mismatched end tag");
    popName();
    setName(raw);
}

PullParser::Event PullParser::next() {
    if (pendingEnd_) {
        pendingEnd_ = false;
        popName();
        return Event::End;
    }
    compact();
    for (;;) {
        if (!available(pos_)) {
            if (!stack_.empty() || !sawRoot_) fail("unexpected end of document");
            return Event::Eof;
        }
        if (data_[pos_] != '<') {
            const auto lt = find('<', pos_);
            const std::size_t end = lt == std::string_view::npos ? size_ : lt;
            const Slice raw{pos_, end - pos_};
            pos_ = end;
            if (stack_.empty()) {
                for (char c : view(raw))
                    if (!isSpace(c)) fail("text outside the root element");
                continue;
            }
            decodeText(raw);
            return Event::Text;
        }
        const char second = available(pos_ + 1) ? data_[pos_ + 1] : '\0';
        if (second != '?' && second != '!' && second != '/') {
            parseStart(true);
            return Event::Start;
        }
        if (second == '/') {
            parseEnd();
            return Event::End;
        }
        if (second == '?') {
            skipPast("?>");
        } else if (startsWith("<!--")) {
            skipPast("-->");
        } else if (startsWith("<![CDATA[")) {
            const std::size_t from = pos_ + 9;
            skipPast("]]>");
            if (stack_.empty()) fail("CDATA outside the root element");
            textRaw_ = Slice{from, pos_ - 3 - from};
            textFromBuf_ = false;
            return Event::Text;
        } else {
            fail(kDoctypeRefused);
        }
    }
}

bool PullParser::nextChild(std::size_t depth) {
    for (;;) {
        const Event e = next();
        if (e == Event::Start) return true;
        if (e == Event::End && stack_.size() < depth) return false;
        if (e == Event::Eof) fail("unexpected end of document");
    }
}

void PullParser::skip() {
    if (pendingEnd_) {
        pendingEnd_ = false;
        popName();
        return;
    }
    const std::size_t target = stack_.size() - 1;
    while (stack_.size() > target) {
        compact();
        if (holding_ && pos_ - holdFrom_ > holdLimit_)
            throw OpenError(OpenFailure::TooLarge, path_, part_ + ": section too large");
        const auto lt = find('<', pos_);
        if (lt == std::string_view::npos) {
            pos_ = size_;
            fail("unexpected end of document");
        }
        pos_ = lt;
        const char second = available(pos_ + 1) ? data_[pos_ + 1] : '\0';
        if (second != '?' && second != '!' && second != '/') {
            parseStart(false);
            if (pendingEnd_) {
                pendingEnd_ = false;
                popName();
            }
        } else if (second == '/') {
            parseEnd();
        } else if (second == '?') {
            skipPast("?>");
        } else if (startsWith("<!--")) {
            skipPast("-->");
        } else if (startsWith("<![CDATA[")) {
            skipPast("]]>");
        } else {
            fail(kDoctypeRefused);
        }
    }
}

std::string PullParser::capture(std::size_t limit) {
    holding_ = true;
    holdFrom_ = tagStart_;
    holdLimit_ = limit;
    skip();
    holding_ = false;
    if (pos_ - holdFrom_ > limit) throw OpenError(OpenFailure::TooLarge, path_, part_ + ": section too large");
    return std::string(data_ + holdFrom_, pos_ - holdFrom_);
}

}  // namespace soronea::excel::ods
