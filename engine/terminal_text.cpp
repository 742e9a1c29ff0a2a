/*
 * Escapes text in one pass over its bytes: plain runs are copied whole, then the byte that stopped
 * the run is escaped or its UTF-8 sequence copied, and the scan resumes after it.
 */
#include "engine/terminal_text.h"

#include "excel/utf8.h"

namespace soronea::engine {
namespace {

// Takes an unsigned byte so that c >> 4 stays within 0 to 15: 0x1b gives "1", then "b".
void appendHexEscape(std::string& out, const char* prefix, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += prefix;
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

}  // namespace

void appendTerminalText(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Printable ASCII goes through in runs.
        std::size_t plain = i;
        while (plain < text.size()) {
            const auto c = static_cast<unsigned char>(text[plain]);
            if (c < 0x20 || c >= 0x7F || c == '\\') break;
            ++plain;
        }
        out.append(text, i, plain - i);
        i = plain;
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\': out += "\\\\"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        case '\n': out += "\\n"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        default: break;
        }
        if (c < 0x80) {
            appendHexEscape(out, "\\x", c);
            ++i;
            continue;
        }
        const std::size_t len = excel::utf8SequenceAt(text, i);
        // Only one byte is consumed, so a valid character right after a stray byte is still
        // recognised.
        if (len == 0) {
            appendHexEscape(out, "\\x", c);
            ++i;
        } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            appendHexEscape(out, "\\u00", static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            out.append(text, i, len);
            i += len;
        }
    }
}

std::string terminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendTerminalText(out, text);
    return out;
}

}  // namespace soronea::engine
