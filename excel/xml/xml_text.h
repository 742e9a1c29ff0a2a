#pragma once
#include <string>
#include <string_view>

namespace soronea::excel::xml {

// What a reference that is not one of XML's (an undeclared entity, a character
// reference to no character, an '&' with no ';') means to the caller.
enum class BadReference {
    // Part of a broken file: spreadsheet packages are written by programs that never
    // leave one, so it marks a part that was damaged or forged.
    Refuse,
    // Kept as written, '&' and all: OpenDocument readers (the office suites
    // reading ODF) keep it so, and the painted copy passes through what it does not edit
    // rather than fail a save on it.
    KeepAsWritten,
};

// Where the raw text stands: attribute values have their white space normalised to
// spaces; character data keeps it, with each line end made one line feed.
enum class TextIn { Content, Attribute };

struct Decoded {
    std::string_view text;        // `raw` itself when nothing needed decoding, else a view of `out`
    const char* fault = nullptr;  // under Refuse: what was wrong (text is then unusable)
};

// The text `raw` stands for: the five predefined entities, decimal and hexadecimal
// character references, line ends and (in attributes) white space.
Decoded decodeText(std::string_view raw, TextIn in, BadReference policy, std::string& out);

// Turns a part into UTF-8 a parser can scan: drops a byte-order mark, converts UTF-16
// (with or without a mark; the declaration then says UTF-8, as the text now is), and
// converts a part declared ISO-8859-1. Any other declared encoding, a broken UTF-16
// surrogate or an unterminated declaration throws OpenError Corrupt naming the part.
void toUtf8(std::string& part, const std::string& path, const std::string& partName);

// The first bytes of a part (up to kEncodingHead, or all of a shorter one) show it is
// UTF-8 or ASCII as it stands, so that it can be parsed as it inflates; otherwise it goes
// through toUtf8 whole.
constexpr std::size_t kEncodingHead = 1024;
bool parsesAsItStands(std::string_view head);

}  // namespace soronea::excel::xml
