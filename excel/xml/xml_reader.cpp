#include "excel/xml/xml_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/xml/markup_bounds.h"
#include "excel/xml/xml_text.h"

namespace soronea::excel::xml {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What ends a name in a tag, and its colon, told by one look-up for every character of
// the millions of names in a sheet.
enum NameByte : unsigned char { kInName = 0, kEndsBoth = 1, kEndsAttribute = 2, kColon = 4 };
constexpr std::array<unsigned char, 256> kNameBytes = [] {
    std::array<unsigned char, 256> t{};
    for (const unsigned char c : {' ', '>', '/', '\t', '\n', '\r'}) t[c] = kEndsBoth | kEndsAttribute;
    t['='] = kEndsAttribute;
    t[':'] = kColon;
    return t;
}();

// Moves `i` on to the '>' that closes a start tag, the first outside a quoted value, and
// says whether it is there; `quote` carries an open value over to more bytes of the tag.
bool findTagClose(std::string_view doc, std::size_t& i, char& quote) {
    for (; i < doc.size(); ++i) {
        const char c = doc[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return true;
        }
    }
    return false;
}

constexpr std::size_t kChunk = XmlReader::kFeedChunk;
constexpr std::size_t kMoveFrom = 1u << 20;  // bytes read before the window moves on

}  // namespace

XmlReader::XmlReader(std::string_view doc, const std::string& path, const std::string& partName,
                     BadReference references)
    : doc_(doc), path_(path), part_(partName), references_(references) {
    stack_.reserve(16);
    attrs_.reserve(16);
    if (doc_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

XmlReader::XmlReader(Feed feed, const std::string& path, const std::string& partName, BadReference references)
    : XmlReader(std::string_view(), path, partName, references) {
    feed_ = std::move(feed);
    ended_ = false;
    boundMarkup_ = true;
    while (end_ < 3 && refill()) {
    }
    if (doc_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

XmlReader::XmlReader(std::string_view doc, const std::string& path, const std::string& partName, std::size_t start,
                     const std::vector<std::string_view>& open)
    : XmlReader(doc, path, partName) {
    pos_ = std::min(start, doc.size());
    for (const auto q : open) push(q);
    seenRoot_ = true;
}

void XmlReader::refuseLongMarkup() const {
    throw OpenError(OpenFailure::TooLarge, path_,
                    part_ + ": markup of more than " + std::to_string(limits::kMaxMarkupBytes) + " bytes at byte " +
                        std::to_string(partOffset()));
}

void XmlReader::fail(const std::string& what) const {
    throw OpenError(OpenFailure::Corrupt, path_, part_ + ": " + what + " at byte " + std::to_string(partOffset()));
}

void XmlReader::push(std::string_view qname) {
    if (const char* why = refuseElementAt(stack_.size())) fail(why);
    const auto colon = qname.rfind(':');
    stack_.push_back({static_cast<std::uint32_t>(stackNames_.size()),
                      static_cast<std::uint32_t>(colon == std::string_view::npos ? 0 : colon + 1)});
    stackNames_.append(qname);
}

void XmlReader::pop() {
    stackNames_.resize(stack_.back().at);
    stack_.pop_back();
}

bool XmlReader::refill() {
    if (ended_) return false;
    // The window holds the token being completed whole: one that never ends would take
    // all the memory a streamed part was meant to spare. An unfinished token already
    // past the bound is refused here; next() measures every finished one exactly.
    if (!holding_ && end_ - std::min(pos_, end_) > limits::kMaxMarkupBytes) refuseLongMarkup();
    if (buffer_.size() < end_ + kChunk) buffer_.resize(end_ + kChunk);
    const std::size_t n = feed_(buffer_.data() + end_, kChunk);
    end_ += n;
    doc_ = std::string_view(buffer_.data(), end_);
    if (n == 0) ended_ = true;
    // Past the last '<' in the window a token may be cut; before it every tag and text is
    // whole (a '<' cannot stand inside either in well-formed XML). Only the bytes from the
    // last '<' known on are searched: a window filled a few bytes at a time is not
    // searched whole again for each of them.
    const std::size_t from = std::min(safeEnd_, end_);
    const void* lastLt = memrchr(buffer_.data() + from, '<', end_ - from);
    safeEnd_ = ended_ ? end_ : lastLt ? static_cast<std::size_t>(static_cast<const char*>(lastLt) - buffer_.data()) : safeEnd_;
    return n > 0;
}

// What was parsed goes before more comes in, so that only the token being completed is
// left to move; views handed out by earlier calls have lived their time.
void XmlReader::moveWindow() {
    if (holding_ || pos_ < kMoveFrom) return;
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    // What is left behind is cleared: a view kept past its call then reads nothing
    // plausible, and the tests that feed parts piece by piece see it.
    std::memset(buffer_.data() + (end_ - pos_), 0, pos_);
    end_ -= pos_;
    safeEnd_ = safeEnd_ >= pos_ ? safeEnd_ - pos_ : 0;
    dropped_ += pos_;
    tagBegin_ = tagBegin_ >= pos_ ? tagBegin_ - pos_ : 0;
    tokenAt_ = tokenAt_ >= pos_ ? tokenAt_ - pos_ : 0;
    pos_ = 0;
    doc_ = std::string_view(buffer_.data(), end_);
}

void XmlReader::completeToken() {
    if (pos_ < safeEnd_ && pos_ + 9 <= end_ && !(doc_[pos_] == '<' && (doc_[pos_ + 1] == '!' || doc_[pos_ + 1] == '?')))
        return;
    moveWindow();
    auto findFrom = [&](std::size_t from, auto&& found) {
        for (;;) {
            if (const auto at = found(from); at != std::string_view::npos) return;
            from = doc_.size();
            if (!refill()) return;  // the parser then meets the end where it is
        }
    };
    while (pos_ + 9 > doc_.size() && refill()) {
    }
    if (pos_ >= doc_.size()) return;
    if (doc_[pos_] != '<') {
        findFrom(pos_, [&](std::size_t from) { return doc_.find('<', from); });
        return;
    }
    std::string_view end = ">";
    if (doc_.compare(pos_, 4, "<!--") == 0) end = "-->";
    else if (doc_.compare(pos_, 9, "<![CDATA[") == 0) end = "]]>";
    else if (doc_.compare(pos_, 2, "<?") == 0) end = "?>";
    else if (doc_.compare(pos_, 2, "<!") == 0) return;  // refused as it is
    if (end != ">" || doc_.compare(pos_, 2, "</") == 0) {
        findFrom(pos_ + 1, [&](std::size_t from) {
            return doc_.find(end, from >= end.size() ? from - end.size() + 1 : 0);
        });
        return;
    }
    // a start tag
    std::size_t i = pos_ + 1;
    char quote = 0;
    while (!findTagClose(doc_, i, quote))
        if (!refill()) return;
}

XmlReader::Event XmlReader::next() {
    if (pendingEnd_) {
        pendingEnd_ = false;
        pop();
        return Event::End;
    }
    for (;;) {
        // What the last step took (a tag, a text, a comment) is measured as the next begins.
        if (boundMarkup_ && pos_ - tokenAt_ > limits::kMaxMarkupBytes) refuseLongMarkup();
        tokenAt_ = pos_;
        if (feed_) completeToken();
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
            text_ = skimming_ ? raw : decode(raw, textBuf_, false);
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
        if (const unsigned char k = kNameBytes[static_cast<unsigned char>(doc_[p])]) {
            if (k & kEndsBoth) break;
            if (k & kColon) nameColon = p - nameStart;
        }
    }
    if (p == nameStart || p >= n) fail("bad element name");
    const std::string_view qname = doc_.substr(nameStart, p - nameStart);
    attrs_.clear();
    selfClosing_ = false;
    if (skimming_) {
        char quote = 0;
        if (!findTagClose(doc_, p, quote)) fail("truncated start tag");
        selfClosing_ = doc_[p - 1] == '/';
        ++p;
    }
    while (!skimming_) {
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
            if (const unsigned char k = kNameBytes[static_cast<unsigned char>(doc_[p])]) {
                if (k & kEndsAttribute) break;
                if (k & kColon) aColon = p - aStart;
            }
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
    push(qname);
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
    if (stack_.empty() || topName() != qname) fail("mismatched end tag");
    pop();
    const auto colon = qname.rfind(':');
    local_ = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
    qname_ = qname;
    pos_ = close + 1;
}

std::string_view XmlReader::decode(std::string_view raw, std::string& out, bool attribute) const {
    const Decoded d = decodeText(raw, attribute ? TextIn::Attribute : TextIn::Content, references_, out);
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
            // A fed part's window may move on before the element ends.
            const bool inDoc = !feed_ && text_.data() >= doc_.data() && text_.data() < doc_.data() + doc_.size();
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
    // The child's prefix is the parent's in every writer that uses prefixes at all.
    return !pendingEnd_ && !stack_.empty() && leaf(topPrefix(), local, text, false);
}

bool XmlReader::leafTextNamed(std::string_view qname, std::string_view& text) {
    if (pendingEnd_ || stack_.empty() || refuseElementAt(stack_.size())) return false;
    // the tag before, measured now as the next step would measure it
    if (boundMarkup_ && pos_ - tokenAt_ > limits::kMaxMarkupBytes) return false;
    return leaf(std::string_view(), qname, text, true);
}

bool XmlReader::leafTextNamed(std::string_view qname, std::string_view attribute, std::string_view& value,
                              std::string_view& text) {
    if (pendingEnd_ || stack_.empty() || refuseElementAt(stack_.size())) return false;
    if (boundMarkup_ && pos_ - tokenAt_ > limits::kMaxMarkupBytes) return false;
    const std::size_t n = doc_.size();
    std::size_t p = pos_;
    // <qname attribute="word">
    if (p >= n || doc_[p] != '<' || !namedAt(doc_, p + 1, std::string_view(), qname)) return false;
    p += 1 + qname.size();
    if (p >= n || doc_[p] != ' ' || !namedAt(doc_, p + 1, std::string_view(), attribute)) return false;
    p += 1 + attribute.size();
    if (p + 1 >= n || doc_[p] != '=' || doc_[p + 1] != '"') return false;
    p += 2;
    const std::size_t valueStart = p;
    while (p < n && ((doc_[p] >= 'a' && doc_[p] <= 'z') || (doc_[p] >= 'A' && doc_[p] <= 'Z') ||
                     (doc_[p] >= '0' && doc_[p] <= '9')))
        ++p;
    if (p + 1 >= n || doc_[p] != '"' || doc_[p + 1] != '>') return false;
    const std::size_t valueEnd = p;
    p += 2;
    // then the plain text and the end tag, as leaf() takes them
    const std::size_t textStart = p;
    while (p < n && doc_[p] != '<') {
        if (doc_[p] == '&' || doc_[p] == '\r') return false;
        ++p;
    }
    const std::size_t textEnd = p;
    if (p + qname.size() + 3 > n || doc_[p + 1] != '/' || !namedAt(doc_, p + 2, std::string_view(), qname) ||
        doc_[p + 2 + qname.size()] != '>')
        return false;
    if (boundMarkup_ && (textStart - pos_ > limits::kMaxMarkupBytes || textEnd - textStart > limits::kMaxMarkupBytes))
        return false;
    tokenAt_ = textEnd;  // the end tag is left for the next step to measure
    pos_ = textEnd + qname.size() + 3;
    value = doc_.substr(valueStart, valueEnd - valueStart);
    text = doc_.substr(textStart, textEnd - textStart);
    return true;
}

bool XmlReader::leaf(std::string_view prefix, std::string_view local, std::string_view& text, bool bounded) {
    const std::size_t n = doc_.size();
    std::size_t p = pos_;
    if (p + 1 >= n || doc_[p] != '<') return false;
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
    if (bounded) {
        if (boundMarkup_ && textEnd - textStart > limits::kMaxMarkupBytes) return false;
        tokenAt_ = p;  // the end tag is left for the next step to measure
    }
    pos_ = p + nameLen + 3;
    text = doc_.substr(textStart, textEnd - textStart);
    return true;
}

bool XmlReader::plainContent(std::string_view& text) {
    if (pendingEnd_ || stack_.empty()) return false;
    if (boundMarkup_ && pos_ - tokenAt_ > limits::kMaxMarkupBytes) return false;
    const std::size_t n = doc_.size();
    std::size_t end = pos_;
    for (; end < n; ++end) {
        const char c = doc_[end];
        if (c == '<') break;
        if (c == '&' || c == '\r') return false;  // needs decoding: the general road
    }
    const std::string_view name = topName();
    if (end + name.size() + 3 > n || doc_[end + 1] != '/' || doc_.compare(end + 2, name.size(), name) != 0 ||
        doc_[end + 2 + name.size()] != '>')
        return false;
    if (boundMarkup_ && end - pos_ > limits::kMaxMarkupBytes) return false;
    text = doc_.substr(pos_, end - pos_);
    // as the End event leaves the reader
    tagBegin_ = end;
    qname_ = doc_.substr(end + 2, name.size());
    const auto colon = qname_.rfind(':');
    local_ = colon == std::string_view::npos ? qname_ : qname_.substr(colon + 1);
    pop();
    tokenAt_ = end;
    pos_ = end + name.size() + 3;
    return true;
}

void XmlReader::skipElement() {
    const std::size_t depth = stack_.size();
    for (;;) {
        const Event e = next();
        if (e == Event::End && stack_.size() < depth) return;
    }
}

void XmlReader::skimElement() {
    struct Skimming {
        bool& on;
        explicit Skimming(bool& flag) : on(flag) { on = true; }
        ~Skimming() { on = false; }
    } skimming(skimming_);
    skipElement();
}

}  // namespace soronea::excel::xml
