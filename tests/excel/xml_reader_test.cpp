// The one pull parser: a part fed in pieces reads as the same part held whole, wherever
// the pieces cut its tags, texts, comments and sections; a failure names its part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "excel/gcc_false_positive.h"
#include "excel/open_error.h"
#include "excel/xml/xml_reader.h"

using namespace soronea::excel;
using xml::XmlReader;

namespace {

// Every event with what it carries, one line each; the failure where reading stops.
std::string trace(XmlReader& r) {
    std::string out;
    try {
        for (auto e = r.next(); e != XmlReader::Event::Eof; e = r.next()) {
            if (e == XmlReader::Event::Start) {
                out += "start " + std::string(r.qualifiedName());
                for (std::size_t i = 0; i < r.attributeCount(); ++i) {
                    std::string buf;
                    SORONEA_GCC_FALSE_POSITIVE_BEGIN
                    out += " " + std::string(r.attributeName(i)) + "=" + std::string(r.decodeAttribute(r.attributeRaw(i), buf));
                    SORONEA_GCC_FALSE_POSITIVE_END
                }
                out += r.selfClosing() ? " /\n" : "\n";
            } else if (e == XmlReader::Event::End) {
                out += "end " + std::string(r.qualifiedName()) + "\n";
            } else {
                out += "text [" + std::string(r.text()) + "]\n";
            }
        }
    } catch (const OpenError& e) {
        out += "fails " + std::string(e.failure() == OpenFailure::Corrupt ? "corrupt" : "other") + "\n";
    }
    return out;
}

// A reader fed `doc` at most `chunk` bytes at a time.
XmlReader fedReader(const std::string& doc, std::size_t chunk, const std::string& path, const std::string& part,
                    xml::BadReference references) {
    return XmlReader(
        [&doc, chunk, at = std::size_t(0)](char* out, std::size_t n) mutable {
            const std::size_t k = std::min({n, chunk, doc.size() - at});
            std::memcpy(out, doc.data() + at, k);
            at += k;
            return k;
        },
        path, part, references);
}

}  // namespace

TEST(XmlReader, AFedPartReadsAsTheWholePart) {
    const std::string docs[] = {
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><x:ws xmlns:x=\"urn:x\"><x:row r=\"1\" spans='1:2'><x:c r=\"A1\"><x:v>12</x:v>"
        "</x:c><x:c t=\"s\"/></x:row><!-- a comment > with a bracket --><![CDATA[<raw & text>]]></x:ws >",
        "<a b=\"one&amp;two\" c=\"x > y\">t&#x65E5;&lt;\r\nnext<b/><?pi body?></a>",
        "<a><b></a>",
        "<a x=\"1\"><!DOCTYPE a></a>",
        "<a>unterminated",
    };
    for (const std::string& doc : docs) {
        SCOPED_TRACE(doc);
        XmlReader whole(doc, "book.xlsx", "part.xml", xml::BadReference::KeepAsWritten);
        const std::string want = trace(whole);
        for (const std::size_t chunk : {std::size_t(1), std::size_t(2), std::size_t(7)}) {
            SCOPED_TRACE("pieces of " + std::to_string(chunk));
            XmlReader fed = fedReader(doc, chunk, "book.xlsx", "part.xml", xml::BadReference::KeepAsWritten);
            EXPECT_EQ(trace(fed), want);
        }
    }
}

TEST(XmlReader, AFailureNamesThePartWhateverTheNameWasGivenAs) {
    std::optional<OpenError> failure;
    {
        XmlReader r("<a><b></a>", "book.ods", "META-INF/manifest.xml");  // both names temporaries
        try {
            while (r.next() != XmlReader::Event::Eof) {
            }
        } catch (const OpenError& e) {
            failure = e;
        }
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path(), "book.ods");
    EXPECT_EQ(failure->where().rfind("META-INF/manifest.xml: ", 0), 0u) << failure->where();
}

// Skimming an element ends where skipping it does, fed in any pieces, and reads on the
// same; what is in it goes unread, but its tags must still nest.
TEST(XmlReader, SkimmingAnElementEndsWhereSkippingItDoes) {
    const std::string readsOn = "depth 1\nstart n k=v /\nend n\nend r\n";
    struct Case {
        const char* doc;
        const char* skimmed;  // the depth and the events after the element, or "fails"
        bool skipFails;
    };
    const Case cases[] = {
        {"<r><t a=\"1\"><c x=\"a > b\" y='/>'/><c/><c>text &amp; more</c><!-- </t> --><![CDATA[</t>]]></t>"
         "<n k=\"v\"/></r>",
         nullptr, false},
        // a fault inside a tag or a text is not seen
        {"<r><t><c x y=1/></t><n k=\"v\"/></r>", nullptr, true},
        {"<r><t><c x=\"&bogus;\">&nope;</c></t><n k=\"v\"/></r>", nullptr, true},
        // tags that do not nest or close are
        {"<r><t><c></t><n k=\"v\"/></r>", "fails\n", true},
        {"<r><t><c x=\"unterminated></c></t><n k=\"v\"/></r>", "fails\n", true},
        {"<r><t><c>", "fails\n", true},
    };
    auto after = [](XmlReader& r, bool skim) -> std::string {
        try {
            while (r.next() != XmlReader::Event::Start || r.qualifiedName() != "t") {
            }
            skim ? r.skimElement() : r.skipElement();
            const std::string depth = "depth " + std::to_string(r.depth()) + "\n";
            return depth + trace(r);
        } catch (const OpenError&) {
            return "fails\n";
        }
    };
    for (const Case& k : cases) {
        const std::string doc = k.doc;
        SCOPED_TRACE(doc);
        XmlReader whole(doc, "book.ods", "content.xml", xml::BadReference::Refuse);
        const std::string skipped = after(whole, false);
        EXPECT_EQ(skipped == "fails\n", k.skipFails) << skipped;
        if (!k.skipFails) {
            EXPECT_EQ(skipped, readsOn);
        }
        for (const std::size_t chunk : {std::size_t(1), std::size_t(3), doc.size()}) {
            SCOPED_TRACE("pieces of " + std::to_string(chunk));
            XmlReader fed = fedReader(doc, chunk, "book.ods", "content.xml", xml::BadReference::Refuse);
            EXPECT_EQ(after(fed, true), k.skimmed ? std::string(k.skimmed) : readsOn);
        }
    }
}

// A plain text taken in one step (an element's content with its end tag, or a named leaf
// child, bare or with one attribute) reads on as its Start, Text and End events would, fed
// in any pieces; whatever it cannot take (a reference, a CR, markup, a tag written
// otherwise) it leaves to them.
TEST(XmlReader, APlainTextTakenInOneStepReadsAsItsEvents) {
    enum class Step { Content, Leaf, LeafWithAttribute };
    struct Case {
        const char* doc;
        Step step;   // plainContent() of t, leafTextNamed("x:p") or leafTextNamed("x:p", "a") inside t
        bool taken;  // from the whole document
    };
    const Case cases[] = {
        {"<r><t>12</t><n k=\"v\"/></r>", Step::Content, true},
        {"<r><t></t><n/></r>", Step::Content, true},
        {"<r><y:t>a b</y:t></r>", Step::Content, true},
        {"<r><t>a &amp; b</t></r>", Step::Content, false},
        {"<r><t>a\r\nb</t></r>", Step::Content, false},
        {"<r><t>a<b/>c</t></r>", Step::Content, false},
        {"<r><t/><n/></r>", Step::Content, false},
        {"<r><t>12</t ><n/></r>", Step::Content, false},
        {"<r><t>12</x></r>", Step::Content, false},
        {"<r><t>unterminated", Step::Content, false},
        {"<r><t><x:p>one</x:p><x:p>two</x:p></t><n/></r>", Step::Leaf, true},
        {"<r><t><x:p></x:p></t></r>", Step::Leaf, true},
        {"<r><t><x:p>a&amp;b</x:p></t></r>", Step::Leaf, false},
        {"<r><t><x:pp>a</x:pp></t></r>", Step::Leaf, false},
        {"<r><t><x:p a=\"1\">a</x:p></t></r>", Step::Leaf, false},
        {"<r><t><p>a</p></t></r>", Step::Leaf, false},
        {"<r><t><x:p>a</x:q></t></r>", Step::Leaf, false},
        {"<r><t><x:p a=\"Word1\">one</x:p><n/></t></r>", Step::LeafWithAttribute, true},
        {"<r><t><x:p a=\"\"></x:p></t></r>", Step::LeafWithAttribute, true},
        {"<r><t><x:p a=\"w 1\">one</x:p></t></r>", Step::LeafWithAttribute, false},
        {"<r><t><x:p a=\"w&amp;\">one</x:p></t></r>", Step::LeafWithAttribute, false},
        {"<r><t><x:p a='w'>one</x:p></t></r>", Step::LeafWithAttribute, false},
        {"<r><t><x:p  a=\"w\">one</x:p></t></r>", Step::LeafWithAttribute, false},
        {"<r><t><x:p a=\"w\" b=\"v\">one</x:p></t></r>", Step::LeafWithAttribute, false},
        {"<r><t><x:p ab=\"w\">one</x:p></t></r>", Step::LeafWithAttribute, false},
        {"<r><t><x:p a=\"w\">a&amp;b</x:p></t></r>", Step::LeafWithAttribute, false},
        {"<r><t><x:p a=\"w\">one</x:q></t></r>", Step::LeafWithAttribute, false},
        {"<r><t><x:p>one</x:p></t></r>", Step::LeafWithAttribute, false},
    };
    // The events from t's Start on: taken in one step where the reader takes it, written
    // out as the events it stands for.
    auto events = [](XmlReader& r, Step step, bool oneStep, bool* took) -> std::string {
        std::string out;
        try {
            for (auto e = r.next(); e != XmlReader::Event::Start || r.name() != "t"; e = r.next()) {
            }
            std::string_view text, value;
            const std::string name(r.qualifiedName());
            bool taken = false;
            if (oneStep) {
                taken = step == Step::Content ? r.plainContent(text)
                        : step == Step::Leaf  ? r.leafTextNamed("x:p", text)
                                              : r.leafTextNamed("x:p", "a", value, text);
            }
            if (took) *took = taken;
            if (taken) {
                const std::string inner = text.empty() ? "" : "text [" + std::string(text) + "]\n";
                if (step == Step::Content) out = inner + "end " + name + "\n";
                else if (step == Step::Leaf) out = "start x:p\n" + inner + "end x:p\n";
                else out = "start x:p a=" + std::string(value) + "\n" + inner + "end x:p\n";
                out += "depth " + std::to_string(r.depth()) + "\n";
            }
        } catch (const OpenError&) {
            return "fails\n";
        }
        return out + trace(r);
    };
    for (const Case& k : cases) {
        const std::string doc = k.doc;
        SCOPED_TRACE(doc);
        XmlReader plain(doc, "book.ods", "content.xml", xml::BadReference::KeepAsWritten);
        std::string want = events(plain, k.step, false, nullptr);
        bool took = false;
        XmlReader whole(doc, "book.ods", "content.xml", xml::BadReference::KeepAsWritten);
        const std::string got = events(whole, k.step, true, &took);
        EXPECT_EQ(took, k.taken);
        // the depth a taken step leaves is the one the End event leaves
        if (took) {
            const auto at = got.find("depth ");
            const std::size_t depthLine = got.find('\n', at);
            EXPECT_EQ(got.substr(0, at) + got.substr(depthLine + 1), want);
            EXPECT_EQ(got.substr(at, depthLine - at), k.step == Step::Content ? "depth 1" : "depth 2");
        } else {
            EXPECT_EQ(got, want);
        }
        for (const std::size_t chunk : {std::size_t(1), std::size_t(3), doc.size()}) {
            SCOPED_TRACE("pieces of " + std::to_string(chunk));
            XmlReader fed = fedReader(doc, chunk, "book.ods", "content.xml", xml::BadReference::KeepAsWritten);
            bool fedTook = false;
            std::string fedGot = events(fed, k.step, true, &fedTook);
            if (fedTook) {
                const auto at = fedGot.find("depth ");
                fedGot.erase(at, fedGot.find('\n', at) + 1 - at);
            }
            EXPECT_EQ(fedGot, want);
        }
    }
}
