#include "excel/ods/ods_pull.h"

#include <cstring>

#include "excel/limits.h"
#include "excel/ods/ods_xml.h"
#include "excel/open_error.h"

namespace soronea::excel::ods {
namespace {

constexpr std::size_t kMaxAttributes = 4096;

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

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// A reference at raw[i] == '&'; appends what it stands for and returns the length used,
// or 0 for one that is no known reference (kept as written, as pugixml keeps it).
std::size_t reference(std::string_view raw, std::size_t i, std::string& out) {
    const auto semi = raw.find(';', i);
    if (semi == std::string_view::npos || semi - i > 12) return 0;
    const std::string_view ent = raw.substr(i + 1, semi - i - 1);
    if (ent == "lt") out += '<';
    else if (ent == "gt") out += '>';
    else if (ent == "amp") out += '&';
    else if (ent == "quot") out += '"';
    else if (ent == "apos") out += '\'';
    else if (ent.size() > 1 && ent[0] == '#') {
        const bool hex = ent[1] == 'x';
        if (ent.size() <= (hex ? 2u : 1u)) return 0;
        std::uint32_t cp = 0;
        for (std::size_t k = hex ? 2 : 1; k < ent.size(); ++k) {
            const char d = ent[k];
            int v = -1;
            if (d >= '0' && d <= '9') v = d - '0';
            else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
            if (v < 0) return 0;
            cp = cp * (hex ? 16 : 10) + std::uint32_t(v);
            if (cp > 0x10FFFF) return 0;
        }
        appendUtf8(out, cp);
    } else {
        return 0;
    }
    return semi - i + 1;
}

}  // namespace

void toUtf8(std::string& part) {
    if (part.size() >= 3 && part.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        part.erase(0, 3);
        return;
    }
    if (part.size() < 2) return;
    const auto b0 = static_cast<unsigned char>(part[0]), b1 = static_cast<unsigned char>(part[1]);
    const bool le = b0 == 0xFF && b1 == 0xFE, be = b0 == 0xFE && b1 == 0xFF;
    if (!le && !be) return;
    std::string out;
    out.reserve(part.size());
    for (std::size_t i = 2; i + 1 < part.size(); i += 2) {
        const auto u = [&](std::size_t k) {
            const auto x = static_cast<unsigned char>(part[k]), y = static_cast<unsigned char>(part[k + 1]);
            return le ? std::uint32_t(x | (y << 8)) : std::uint32_t((x << 8) | y);
        };
        std::uint32_t cp = u(i);
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < part.size()) {
            const std::uint32_t lo = u(i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, cp);
    }
    part = std::move(out);
}

PullParser::PullParser(std::string_view doc, const std::string& path, const std::string& part)
    : s_(doc), path_(path), part_(part) {
    if (s_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

void PullParser::fail(const std::string& what) const {
    throw OpenError(OpenFailure::Corrupt, path_, part_ + ": " + what + " at offset " + std::to_string(pos_));
}

void PullParser::skipPast(std::string_view end) {
    const auto at = s_.find(end, pos_);
    if (at == std::string_view::npos) fail("unterminated markup");
    pos_ = at + end.size();
}

std::string_view PullParser::qname() {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && !endsName(s_[pos_])) ++pos_;
    if (pos_ == start) fail("tag without a name");
    return s_.substr(start, pos_ - start);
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

bool PullParser::has(std::string_view qname) const {
    for (const Attr& a : attrs_)
        if (a.name == qname) return true;
    return false;
}

std::string_view PullParser::attr(std::string_view qname) {
    for (const Attr& a : attrs_) {
        if (a.name != qname) continue;
        if (a.raw.find_first_of("&\t\n\r") == std::string_view::npos) return a.raw;
        std::string& out = scratch_.emplace_back();
        out.reserve(a.raw.size());
        for (std::size_t i = 0; i < a.raw.size(); ++i) {
            const char c = a.raw[i];
            if (c == '&') {
                if (const std::size_t used = reference(a.raw, i, out)) {
                    i += used - 1;
                    continue;
                }
                out += c;
            } else if (c == '\r' && i + 1 < a.raw.size() && a.raw[i + 1] == '\n') {
                // one line end, one space
            } else {
                out += isSpace(c) ? ' ' : c;
            }
        }
        return out;
    }
    return {};
}

void PullParser::decodeText(std::string_view raw) {
    if (raw.find_first_of("&\r") == std::string_view::npos) {
        text_ = raw;
        return;
    }
    textBuf_.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '&') {
            if (const std::size_t used = reference(raw, i, textBuf_)) {
                i += used - 1;
                continue;
            }
            textBuf_ += c;
        } else if (c == '\r') {
            textBuf_ += '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        } else {
            textBuf_ += c;
        }
    }
    text_ = textBuf_;
}

void PullParser::parseStart(bool keep) {
    tagStart_ = pos_;
    ++pos_;
    const std::string_view raw = qname();
    if (sawRoot_ && stack_.empty()) fail("content after the root element");
    const bool isRoot = !sawRoot_;
    if (keep) {
        attrs_.clear();
        if (!scratch_.empty()) scratch_.clear();
    }
    bool selfClosing = false;
    for (;;) {
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
        if (pos_ >= s_.size()) fail("unterminated tag");
        if (s_[pos_] == '>') {
            ++pos_;
            break;
        }
        if (s_[pos_] == '/') {
            if (pos_ + 1 >= s_.size() || s_[pos_ + 1] != '>') fail("malformed tag");
            pos_ += 2;
            selfClosing = true;
            break;
        }
        const std::size_t ns = pos_;
        while (pos_ < s_.size() && !endsName(s_[pos_])) ++pos_;
        const std::string_view an = s_.substr(ns, pos_ - ns);
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
        if (an.empty() || pos_ >= s_.size() || s_[pos_] != '=') fail("malformed attribute");
        ++pos_;
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
        if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) fail("malformed attribute");
        const char quote = s_[pos_++];
        const auto close = s_.find(quote, pos_);
        if (close == std::string_view::npos) fail("unterminated attribute");
        const std::string_view value = s_.substr(pos_, close - pos_);
        if (value.find('<') != std::string_view::npos) fail("'<' in an attribute value");
        pos_ = close + 1;
        if (keep || isRoot) {
            // No OpenDocument element has more than a few dozen; thousands are an attack
            // on the memory the list takes.
            if (attrs_.size() >= kMaxAttributes) fail("too many attributes");
            attrs_.push_back(Attr{an, value});
        }
    }

    if (isRoot) {
        sawRoot_ = true;
        rootTag_ = s_.substr(tagStart_, pos_ - tagStart_);
        for (const Attr& a : attrs_) {
            std::string written;
            if (a.name == "xmlns") written.clear();
            else if (a.name.starts_with("xmlns:")) written = std::string(a.name.substr(6));
            else continue;
            const std::string_view conv = conventionalPrefix(attr(a.name));
            if (!conv.empty() && conv != written) prefixMap_.emplace_back(written, std::string(conv));
        }
    }
    if (keep && !prefixMap_.empty()) {
        for (Attr& a : attrs_) {
            if (a.name.starts_with("xmlns") || a.name.find(':') == std::string_view::npos) continue;
            std::string& buf = scratch_.emplace_back();
            a.name = canonical(a.name, buf);
        }
    }
    if (stack_.size() >= limits::kMaxXmlDepth) fail("elements nested too deep");
    stack_.push_back(raw);
    name_ = canonical(raw, nameBuf_);
    pendingEnd_ = selfClosing;
}

void PullParser::parseEnd() {
    pos_ += 2;
    const std::string_view raw = qname();
    while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
    if (pos_ >= s_.size() || s_[pos_] != '>') fail("malformed end tag");
    ++pos_;
    if (stack_.empty() || stack_.back() != raw) fail("mismatched end tag");
    stack_.pop_back();
    name_ = canonical(raw, nameBuf_);
}

PullParser::Event PullParser::next() {
    if (pendingEnd_) {
        pendingEnd_ = false;
        stack_.pop_back();
        return Event::End;
    }
    for (;;) {
        if (pos_ >= s_.size()) {
            if (!stack_.empty() || !sawRoot_) fail("unexpected end of document");
            return Event::Eof;
        }
        if (s_[pos_] != '<') {
            const auto lt = s_.find('<', pos_);
            const std::size_t end = lt == std::string_view::npos ? s_.size() : lt;
            const std::string_view raw = s_.substr(pos_, end - pos_);
            pos_ = end;
            if (stack_.empty()) {
                for (char c : raw)
                    if (!isSpace(c)) fail("text outside the root element");
                continue;
            }
            decodeText(raw);
            return Event::Text;
        }
        const std::string_view rest = s_.substr(pos_, 9);
        if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            const std::size_t from = pos_ + 9;
            skipPast("]]>");
            if (stack_.empty()) fail("CDATA outside the root element");
            text_ = s_.substr(from, pos_ - 3 - from);
            return Event::Text;
        } else if (rest.starts_with("<!")) {
            fail("DOCTYPE");
        } else if (rest.starts_with("</")) {
            parseEnd();
            return Event::End;
        } else {
            parseStart(true);
            return Event::Start;
        }
    }
}

void PullParser::skip() {
    if (pendingEnd_) {
        pendingEnd_ = false;
        stack_.pop_back();
        return;
    }
    const std::size_t target = stack_.size() - 1;
    while (stack_.size() > target) {
        const auto lt = s_.find('<', pos_);
        if (lt == std::string_view::npos) {
            pos_ = s_.size();
            fail("unexpected end of document");
        }
        pos_ = lt;
        const std::string_view rest = s_.substr(pos_, 9);
        if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<!")) {
            fail("DOCTYPE");
        } else if (rest.starts_with("</")) {
            parseEnd();
        } else {
            parseStart(false);
            if (pendingEnd_) {
                pendingEnd_ = false;
                stack_.pop_back();
            }
        }
    }
}

}  // namespace soronea::excel::ods
