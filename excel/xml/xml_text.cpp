/*
 * Turns the raw bytes of an XML part into text the rest of the reader can use, at two levels. For
 * a whole part, parsesAsItStands judges the first bytes, and toUtf8 rewrites in place a part that
 * fails that test, going by its byte-order mark, its first two bytes and then its declaration. For
 * one value, decodeText hands back the raw view when a quick scan finds nothing to change, and
 * otherwise builds the text in the caller's buffer, so the result must not outlive that buffer's
 * content. Encoding trouble throws, while a bad reference comes back as a fault string or stays in
 * the text, as the policy says.
 */
#include "excel/xml/xml_text.h"

#include <algorithm>
#include <cstdint>

#include "excel/open_error.h"
#include "excel/hex_digit.h"
#include "excel/utf8.h"

namespace soronea::excel::xml {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The reference at raw[i] == '&': appends what it stands for and returns the bytes it
// takes, or 0 with `fault` set for one that is none of XML's.
std::size_t reference(std::string_view raw, std::size_t i, std::string& out, const char*& fault) {
    const auto semi = raw.find(';', i + 1);
    // The distance bounds the name at 11 characters, so a stray '&' is not paired with a semicolon
    // far along; the longest plain character reference, "&#x10FFFF;", has a distance of 9.
    if (semi == std::string_view::npos || semi - i > 12) {
        fault = "bad entity reference";
        return 0;
    }
    const std::string_view ent = raw.substr(i + 1, semi - i - 1);
    if (ent == "lt") out += '<';
    else if (ent == "gt") out += '>';
    else if (ent == "amp") out += '&';
    else if (ent == "quot") out += '"';
    else if (ent == "apos") out += '\'';
    else if (ent.size() >= 2 && ent[0] == '#') {
        const bool hex = ent[1] == 'x' || ent[1] == 'X';
        const std::string_view digits = ent.substr(hex ? 2 : 1);
        // Set ahead of the checks so that each early return below carries it; cleared once the
        // number proves good.
        fault = "bad character reference";
        if (digits.empty()) return 0;
        std::uint32_t cp = 0;
        for (const char d : digits) {
            const int v = hex ? hexDigit(d) : (d >= '0' && d <= '9' ? d - '0' : -1);
            if (v < 0) return 0;
            cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
            // Tested after every digit, not at the end: cp is at most 0x10FFFF before the next
            // multiplication, so 32 bits cannot overflow however many digits follow.
            if (cp > 0x10FFFF) return 0;
        }
        // Zero and the surrogate range are no XML characters, and a lone surrogate has no UTF-8
        // form.
        if (cp == 0 || (cp >= 0xD800 && cp < 0xE000)) return 0;
        fault = nullptr;
        appendUtf8(out, cp);
    } else {
        fault = "undeclared entity";
        return 0;
    }
    // Counts the '&' and the ';' too: "&lt;" gives 4. A success is therefore never 0, which is
    // left to mean failure.
    return semi - i + 1;
}

[[noreturn]] void corrupt(const std::string& path, const std::string& part, const std::string& what) {
    throw OpenError(OpenFailure::Corrupt, path, part + ": " + what);
}

std::string fromUtf16(const std::string& in, std::size_t start, bool bigEndian, const std::string& path,
                      const std::string& part) {
    // The loop below reads two bytes at a time and relies on this even length to stay inside the
    // string.
    if ((in.size() - start) % 2 != 0) corrupt(path, part, "truncated UTF-16");
    std::string out;
    out.reserve(in.size() / 2 + 16);
    auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(in[i]), b = static_cast<unsigned char>(in[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (std::size_t i = start; i < in.size(); i += 2) {
        std::uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp < 0xDC00) {
            // The low half takes bytes i + 2 and i + 3, so both must exist before it is read.
            if (i + 3 >= in.size()) corrupt(path, part, "broken UTF-16 surrogate");
            const std::uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low >= 0xE000) corrupt(path, part, "broken UTF-16 surrogate");
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            corrupt(path, part, "broken UTF-16 surrogate");
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Whether a text or value reads as written: the common case, asked of every one, so one
// plain loop rather than find_first_of, which searches its set once per character.
bool needsDecoding(std::string_view raw, bool attribute) {
    for (const char c : raw)
        if (c == '&' || c == '\r' || (attribute && (c == '\t' || c == '\n'))) return true;
    return false;
}

}  // namespace

Decoded decodeText(std::string_view raw, TextIn in, BadReference policy, std::string& out) {
    const bool attribute = in == TextIn::Attribute;
    if (!needsDecoding(raw, attribute)) return {raw};
    out.clear();
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            // Skips the '\n' of a CR LF pair so that the two make one line feed, or one space in
            // an attribute, not two.
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            out += attribute ? ' ' : '\n';
        } else if (attribute && isSpace(c)) {
            out += ' ';
        } else if (c != '&') {
            out += c;
        } else {
            const char* fault = nullptr;
            if (const std::size_t used = reference(raw, i, out, fault)) {
                // The loop's own ++i takes the last byte of the reference. What it stood for is
                // already in out and is not looked at again, so "&#10;" in an attribute stays a
                // line feed and "&amp;lt;" becomes "&lt;".
                i += used - 1;
            } else if (policy == BadReference::Refuse) {
                return {{}, fault};
            } else {
                // A failed reference has appended nothing, so just the '&' goes out here and the
                // bytes after it pass through the loop as ordinary text.
                out += c;
            }
        }
    }
    return {out};
}

bool parsesAsItStands(std::string_view head) {
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return false;
    // A zero in either of the first two bytes is how '<' looks in UTF-16 without a mark.
    if (head.size() >= 2 && (head[1] == '\0' || head[0] == '\0')) return false;
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    if (!head.starts_with("<?xml")) return true;
    const auto end = head.find("?>");
    // The declaration may merely run past the head given here; false sends the part to toUtf8,
    // which sees all of it and decides whether it is broken.
    if (end == std::string_view::npos) return false;
    const std::string_view decl = head.substr(0, end);
    const auto at = decl.find("encoding");
    if (at == std::string_view::npos) return true;
    const auto q = decl.find_first_of("\"'", at);
    const auto q2 = q == std::string_view::npos ? q : decl.find(decl[q], q + 1);
    if (q2 == std::string_view::npos) return false;
    const std::string enc = lower(decl.substr(q + 1, q2 - q - 1));
    return enc == "utf-8" || enc == "utf8" || enc == "us-ascii" || enc == "ascii";
}

void toUtf8(std::string& part, const std::string& path, const std::string& partName) {
    // Remembers that the bytes really were UTF-16, since a UTF-16 label on single-byte text is
    // refused further down.
    bool wide = false;
    if (part.size() >= 3 && part.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        part.erase(0, 3);
    } else if (part.size() >= 2 && (part.compare(0, 2, "\xFF\xFE") == 0 || part.compare(0, 2, "\xFE\xFF") == 0)) {
        part = fromUtf16(part, 2, part[0] == '\xFE', path, partName);
        wide = true;
    } else if (part.size() >= 2 && ((part[0] == '<' && part[1] == '\0') || (part[0] == '\0' && part[1] == '<'))) {
        part = fromUtf16(part, 0, part[0] == '\0', path, partName);
        wide = true;
    }
    if (part.compare(0, 5, "<?xml") != 0) return;
    const auto end = part.find("?>");
    if (end == std::string::npos) corrupt(path, partName, "unterminated XML declaration");
    const std::string_view decl(part.data(), end);
    const auto at = decl.find("encoding");
    if (at == std::string_view::npos) return;
    const auto q = decl.find_first_of("\"'", at);
    if (q == std::string_view::npos) corrupt(path, partName, "bad XML declaration");
    const auto q2 = decl.find(decl[q], q + 1);
    if (q2 == std::string_view::npos) corrupt(path, partName, "bad XML declaration");
    // A copy, because decl is a view into part and goes stale once part is changed; q and q2 are
    // offsets and stay usable.
    const std::string enc = lower(decl.substr(q + 1, q2 - q - 1));
    if (enc == "utf-8" || enc == "utf8" || enc == "us-ascii" || enc == "ascii") return;
    if (wide && (enc == "utf-16" || enc == "utf-16le" || enc == "utf-16be")) {
        // whoever writes the text out again writes it as it now is
        part.replace(q + 1, q2 - q - 1, "UTF-8");
        return;
    }
    if (enc == "iso-8859-1" || enc == "latin1") {
        std::string out;
        out.reserve(part.size() + part.size() / 8);
        // ISO-8859-1 byte values are the code points themselves: 0xE9 becomes the two bytes C3 A9.
        for (unsigned char c : part) appendUtf8(out, c);
        part = std::move(out);
        part.replace(q + 1, q2 - q - 1, "UTF-8");  // the declaration comes before any byte past ASCII
        return;
    }
    corrupt(path, partName, "unsupported XML encoding " + enc);
}

}  // namespace soronea::excel::xml
