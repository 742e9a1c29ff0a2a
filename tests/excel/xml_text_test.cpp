// The one reference decoder every XML reader and the painted copy go through: what each
// reference, line end and space becomes, and where the two policies part.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "excel/xml/xml_text.h"

using namespace soronea::excel::xml;

namespace {

// One input with its expected outcome under each policy. An empty optional in `refused` means the
// decoder must report a fault; a string there is the exact text it must give. `kept` has no such
// option, because KeepAsWritten is expected to succeed on every row.
struct Case {
    const char* what;
    std::string raw;
    TextIn in;
    std::optional<std::string> refused;  // under Refuse; none: refused
    std::string kept;                    // under KeepAsWritten
};

}  // namespace

TEST(XmlText, ReferencesLineEndsAndSpacesUnderBothPolicies) {
    // Two rows traced: 26085 is 0x65E5, so "&#26085;&#x672C;&#X41;" gives 日本A, with the x of a
    // hexadecimal reference accepted in either case. In "a\r\nb\tc\nd\re" the pair \r\n counts as
    // one line end, so it yields one space and not two.
    const Case cases[] = {
        {"plain text is handed back as it is", "plain", TextIn::Content, "plain", "plain"},
        {"the five entities", "&lt;&gt;&amp;&quot;&apos;", TextIn::Content, "<>&\"'", "<>&\"'"},
        {"decimal and hexadecimal references", "&#26085;&#x672C;&#X41;", TextIn::Content, "日本A", "日本A"},
        {"a reference past U+FFFF", "&#x1F600;", TextIn::Content, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"line ends in content become line feeds", "a\r\nb\rc\nd", TextIn::Content, "a\nb\nc\nd", "a\nb\nc\nd"},
        {"white space in an attribute becomes spaces", "a\r\nb\tc\nd\re", TextIn::Attribute, "a b c d e",
         "a b c d e"},
        {"an undeclared entity", "x&lol;y", TextIn::Content, std::nullopt, "x&lol;y"},
        {"an ampersand without a semicolon", "R&D", TextIn::Attribute, std::nullopt, "R&D"},
        {"a reference to no character", "&#0;&#xD800;&#x110000;", TextIn::Content, std::nullopt,
         "&#0;&#xD800;&#x110000;"},
        {"a reference without digits", "&#;&#x;", TextIn::Content, std::nullopt, "&#;&#x;"},
        {"a reference that is no number", "&#12a;", TextIn::Content, std::nullopt, "&#12a;"},
        {"a good reference after a bad one is still decoded", "&bad;&amp;", TextIn::Content, std::nullopt, "&bad;&"},
    };
    for (const Case& c : cases) {
        // The rows share the same assertions, so the trace is what tells which row failed.
        SCOPED_TRACE(c.what);
        std::string out;
        // Both calls write through the same `out`, so the first result is compared before the
        // second call is made.
        const Decoded refused = decodeText(c.raw, c.in, BadReference::Refuse, out);
        if (c.refused) {
            EXPECT_EQ(refused.fault, nullptr);
            EXPECT_EQ(std::string(refused.text), *c.refused);
        } else {
            EXPECT_NE(refused.fault, nullptr);
        }
        const Decoded kept = decodeText(c.raw, c.in, BadReference::KeepAsWritten, out);
        EXPECT_EQ(kept.fault, nullptr);
        EXPECT_EQ(std::string(kept.text), c.kept);
    }
}
