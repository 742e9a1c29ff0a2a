/*
 * Walks the markup from one '<' to the next with a stack of open element names, and collects the
 * name of each table that stands directly in the spreadsheet element. The root's namespace
 * declarations settle which prefixed names the later tags are compared with. Attribute values stay
 * raw views until one is needed, and only then are decoded. The stack and the attribute list point
 * into the XML bytes, which must outlive the scan; the names returned are strings of their own.
 * Trouble ends the scan with an OpenError.
 */
#include "excel/ods/ods_names.h"

#include <cstdint>

#include "excel/limits.h"
#include "excel/ods/ods_xml.h"
#include "excel/open_error.h"

namespace soronea::excel::ods {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Appends one code point as one to four bytes: 0xE9 becomes C3 A9. The caller keeps cp at or below
// 0x10FFFF, beyond which the four-byte form would not hold it.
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

// An attribute value as pugixml gives it: references decoded, white space characters
// turned into spaces, unknown references left as written.
std::string decodeAttribute(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '&') {
            const auto semi = raw.find(';', i);
            // At most 11 characters may stand between '&' and ';', so a stray '&' does not claim a
            // distant semicolon. The longest plain form, "&#x10FFFF;", has 8.
            if (semi != std::string_view::npos && semi - i <= 12) {
                const std::string_view ent = raw.substr(i + 1, semi - i - 1);
                bool done = true;
                if (ent == "lt") out += '<';
                else if (ent == "gt") out += '>';
                else if (ent == "amp") out += '&';
                else if (ent == "quot") out += '"';
                else if (ent == "apos") out += '\'';
                else if (ent.size() > 1 && ent[0] == '#') {
                    std::uint32_t cp = 0;
                    const bool hex = ent[1] == 'x';
                    // Refuses "&#x;", which has a prefix but no digits.
                    bool ok = ent.size() > (hex ? 2u : 1u);
                    for (std::size_t k = hex ? 2 : 1; k < ent.size() && ok; ++k) {
                        const char d = ent[k];
                        int v = -1;
                        if (d >= '0' && d <= '9') v = d - '0';
                        else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
                        else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
                        // The range is tested before each multiplication, so cp is at most
                        // 0x10FFFF when it grows and cannot overflow 32 bits. The last digit's
                        // result is tested after the loop.
                        if (v < 0 || cp > 0x10FFFF) ok = false;
                        else cp = cp * (hex ? 16 : 10) + std::uint32_t(v);
                    }
                    if (ok && cp <= 0x10FFFF) appendUtf8(out, cp);
                    else done = false;
                } else {
                    done = false;
                }
                if (done) {
                    i = semi;
                    continue;
                }
            }
            // Only the '&' is copied for a reference that was not decoded; the loop then copies
            // what follows it as ordinary characters.
            out += c;
        } else {
            // Only white space written raw becomes a space. A reference such as "&#10;" was
            // appended above and stays a newline.
            out += isSpace(c) ? ' ' : c;
        }
    }
    return out;
}

// Good for one run, since run() moves the names out. It keeps references to path and part, which
// must live as long as it does.
class Scanner {
    struct Attr {
        std::string_view name, value;
    };

public:
    Scanner(std::string_view xml, const std::string& path, const std::string& part)
        : s_(xml), path_(path), part_(part) {}

    std::vector<std::string> run() {
        while (pos_ < s_.size()) {
            const auto lt = s_.find('<', pos_);
            if (lt == std::string_view::npos) break;
            // Moved to the '<' before any branch, so the handlers can rely on standing at the
            // tag's first byte. Text between tags is passed over unread.
            pos_ = lt;
            const std::string_view rest = s_.substr(pos_);
            // The longer openings are tried before "<!", which they also begin with. Comments and
            // CDATA are skipped whole because a '<' inside them is no tag.
            if (rest.starts_with("<?")) skipPast("?>");
            else if (rest.starts_with("<!--")) skipPast("-->");
            else if (rest.starts_with("<![CDATA[")) skipPast("]]>");
            else if (rest.starts_with("<!")) fail("DOCTYPE");
            else if (rest.starts_with("</")) endTag();
            else startTag();
        }
        // An empty stack alone is not enough: input without any element would pass, so a root must
        // have been seen too.
        if (!stack_.empty() || !sawRoot_) fail("unexpected end of document");
        return std::move(names_);
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw OpenError(OpenFailure::Corrupt, path_, part_ + ": " + what + " at offset " + std::to_string(pos_));
    }

    void skipPast(std::string_view end) {
        const auto at = s_.find(end, pos_);
        if (at == std::string_view::npos) fail("unterminated markup");
        pos_ = at + end.size();
    }

    std::string_view qname() {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && !isSpace(s_[pos_]) && s_[pos_] != '/' && s_[pos_] != '>') ++pos_;
        if (pos_ == start) fail("tag without a name");
        return s_.substr(start, pos_ - start);
    }

    void endTag() {
        pos_ += 2;
        const std::string_view name = qname();
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
        if (pos_ >= s_.size() || s_[pos_] != '>') fail("malformed end tag");
        ++pos_;
        // Names are compared as written, prefix included, so an end tag must repeat its start
        // tag's spelling.
        if (stack_.empty() || stack_.back() != name) fail("mismatched end tag");
        stack_.pop_back();
    }

    void startTag() {
        ++pos_;
        const std::string_view name = qname();
        // An empty stack after the root was seen means the root has closed, and a second top-level
        // element is refused.
        if (sawRoot_ && stack_.empty()) fail("content after the root element");
        // One list serves all tags, so its storage is reused; its entries hold only until the next
        // start tag.
        std::vector<Attr>& attrs = attrs_;
        attrs.clear();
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
            while (pos_ < s_.size() && !isSpace(s_[pos_]) && s_[pos_] != '=' && s_[pos_] != '>' && s_[pos_] != '/')
                ++pos_;
            const std::string_view an = s_.substr(ns, pos_ - ns);
            while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
            if (an.empty() || pos_ >= s_.size() || s_[pos_] != '=') fail("malformed attribute");
            ++pos_;
            while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
            if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) fail("malformed attribute");
            const char quote = s_[pos_++];
            // Only the quote that opened the value closes it, so a '>' or the other kind of quote
            // inside does not end the tag.
            const auto close = s_.find(quote, pos_);
            if (close == std::string_view::npos) fail("unterminated attribute");
            attrs.push_back(Attr{an, s_.substr(pos_, close - pos_)});
            pos_ = close + 1;
        }

        // Only the root's declarations are read. If xmlns:t is bound to the table namespace,
        // tables are looked for as "t:table" and their names as "t:name"; a default xmlns gives
        // "table" and "name" without a prefix.
        if (!sawRoot_) {
            sawRoot_ = true;
            for (const Attr& a : attrs) {
                std::string_view prefix;
                if (a.name == "xmlns") prefix = "";
                else if (a.name.starts_with("xmlns:")) prefix = a.name.substr(6);
                else continue;
                const std::string uri = decodeAttribute(a.value);
                const std::string_view conv = conventionalPrefix(uri);
                const std::string p = prefix.empty() ? std::string() : std::string(prefix) + ":";
                if (conv == "table") {
                    tableTag_ = p + "table";
                    nameAttr_ = p + "name";
                } else if (conv == "office") {
                    spreadsheetTag_ = p + "spreadsheet";
                }
            }
        } else if (name == tableTag_ && !stack_.empty() && stack_.back() == spreadsheetTag_) {
            // The parent test keeps out tables nested deeper, such as one inside a cell. A table
            // without a name still adds an empty string, so positions in the list match the order
            // of the tables.
            std::string tableName;
            for (const Attr& a : attrs)
                if (a.name == nameAttr_) tableName = decodeAttribute(a.value);
            names_.push_back(std::move(tableName));
            // Tested after the push, so exactly kMaxSheets tables are still accepted.
            if (names_.size() > limits::kMaxSheets)
                throw OpenError(OpenFailure::TooLarge, path_, part_ + ": too many tables");
        }
        if (!selfClosing) {
            // A self-closing element never enters the stack, and so is not held to the depth
            // limit.
            if (stack_.size() >= limits::kMaxXmlDepth) fail("elements nested too deep");
            stack_.push_back(name);
        }
    }

    std::string_view s_;
    const std::string& path_;
    const std::string& part_;
    std::size_t pos_ = 0;
    bool sawRoot_ = false;
    // The usual prefixes, which stand when the root does not bind these namespaces to others.
    std::string tableTag_ = "table:table";
    std::string nameAttr_ = "table:name";
    std::string spreadsheetTag_ = "office:spreadsheet";
    std::vector<std::string_view> stack_;
    std::vector<Attr> attrs_;
    std::vector<std::string> names_;
};

}  // namespace

std::vector<std::string> scanTableNames(std::string_view xml, const std::string& path, const std::string& part) {
    // Offsets in error messages count from after the byte order mark.
    if (xml.starts_with("\xEF\xBB\xBF")) xml.remove_prefix(3);
    return Scanner(xml, path, part).run();
}

}  // namespace soronea::excel::ods
