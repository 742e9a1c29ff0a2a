// The text options' folding: the width folding against the library's NFKC on every
// character of JIS X 0208 and the half-width katakana, and the options together on pairs
// of texts.
#include <gtest/gtest.h>
#include <iconv.h>
#include <utf8proc.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/text_folding.h"

using soronea::engine::foldText;
using soronea::engine::foldWidth;
using soronea::engine::NoiseOptions;
using soronea::engine::SpaceRule;

namespace {

// Every character JIS X 0208 encodes, each as EUC-JP decodes its two bytes.
std::vector<std::string> jisX0208() {
    std::vector<std::string> out;
    iconv_t cd = iconv_open("UTF-8", "EUC-JP");
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    for (int hi = 0xA1; hi <= 0xFE; ++hi)
        for (int lo = 0xA1; lo <= 0xFE; ++lo) {
            char in[2] = {static_cast<char>(hi), static_cast<char>(lo)};
            char buf[16];
            char* src = in;
            char* dst = buf;
            std::size_t left = 2, room = sizeof buf;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &src, &left, &dst, &room) != std::size_t(-1) && left == 0)
                out.emplace_back(buf, static_cast<std::size_t>(dst - buf));
        }
    iconv_close(cd);
    return out;
}

std::string utf8(utf8proc_int32_t cp) {
    utf8proc_uint8_t buf[4];
    return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(utf8proc_encode_char(cp, buf)));
}

std::string nfkc(const std::string& s) {
    utf8proc_uint8_t* out = utf8proc_NFKC(reinterpret_cast<const utf8proc_uint8_t*>(s.c_str()));
    std::string r(reinterpret_cast<const char*>(out));
    std::free(out);
    return r;
}

utf8proc_int32_t codePoint(const std::string& s) {
    utf8proc_int32_t cp = -1;
    utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()), utf8proc_ssize_t(s.size()), &cp);
    return cp;
}

// The forms that are only another width of a character: the Halfwidth and Fullwidth Forms
// block and the ideographic space.
bool widthForm(utf8proc_int32_t cp) { return (cp >= 0xFF00 && cp <= 0xFFEF) || cp == 0x3000; }

}  // namespace

TEST(TextFolding, WidthFormsOfJisX0208FoldAsNfkcAndEveryOtherCharacterStays) {
    const std::vector<std::string> chars = jisX0208();
    // 6879 characters in the standard; glibc's EUC-JP may add a few of its own.
    ASSERT_GE(chars.size(), 6879u);
    int widthForms = 0;
    for (const std::string& c : chars) {
        const utf8proc_int32_t cp = codePoint(c);
        if (widthForm(cp)) {
            ++widthForms;
            EXPECT_EQ(foldWidth(c), nfkc(c)) << "U+" << std::hex << cp;
        } else {
            // ℃, ‥, ゛, Å and the like are characters of their own, not width forms.
            EXPECT_EQ(foldWidth(c), c) << "U+" << std::hex << cp;
        }
    }
    // The full-width Latin letters, digits and symbols of row 3 and row 1.
    EXPECT_GE(widthForms, 62 + 30);
}

TEST(TextFolding, HalfWidthKatakanaFoldAsNfkcWithTheirVoicedMarksJoined) {
    for (utf8proc_int32_t cp = 0xFF61; cp <= 0xFF9F; ++cp) {
        const std::string c = utf8(cp);
        EXPECT_EQ(foldWidth(c), nfkc(c)) << "U+" << std::hex << cp;
        // Followed by either voiced mark, as the library composes the pair.
        for (const utf8proc_int32_t mark : {0xFF9E, 0xFF9F}) {
            const std::string pair = c + utf8(mark);
            EXPECT_EQ(foldWidth(pair), nfkc(pair)) << "U+" << std::hex << cp << " U+" << mark;
        }
    }
    EXPECT_EQ(foldWidth("ｶﾞｷﾞﾊﾟ"), "ガギパ");
    // A full-width kana before a half-width mark joins it as the half-width one does.
    EXPECT_EQ(foldWidth("カﾞ"), "ガ");
}

TEST(TextFolding, OtherCompatibilityCharactersAreNotWidths) {
    for (const char* kept : {"①", "ﬁ", "㈱", "℃", "Ⅳ", "㌔"}) EXPECT_EQ(foldWidth(kept), kept);
    EXPECT_EQ(foldWidth("ｱ①ﬁＡ"), "ア①ﬁA");
}

TEST(TextFolding, EachOptionFoldsOnlyWhatItNames) {
    struct Case {
        const char* text;
        NoiseOptions options;
        const char* folded;
    };
    NoiseOptions none, caseOnly, ends, all, width, kana, every;
    caseOnly.ignoreCase = true;
    ends.ignoreSpace = SpaceRule::Ends;
    all.ignoreSpace = SpaceRule::All;
    width.ignoreWidth = true;
    kana.ignoreKana = true;
    every = {0, 0, true, SpaceRule::All, true, true, "", false};
    const Case cases[] = {
        {"ＡＢＣ abc", none, "ＡＢＣ abc"},
        {"ＡＢＣ abc", caseOnly, "ａｂｃ abc"},
        {"ＡＢＣ abc", width, "ABC abc"},
        {"ＡＢＣ abc", every, "abcabc"},
        {"Straße", caseOnly, "strasse"},
        {"ÀB", caseOnly, "àb"},
        {" 東京\u3000", ends, "東京"},
        {" 東 京\u3000", all, "東京"},
        {"\t東　京 ", ends, "東　京"},
        {"  a b  ", ends, "a b"},
        {"  a b  ", all, "ab"},
        {"とうきょう", kana, "トウキョウ"},
        {"ゝゞ", kana, "ヽヾ"},
        {"ｶﾞｷﾞ", kana, "ｶﾞｷﾞ"},
        {"ｶﾞｷﾞ", every, "ガギ"},
        {"がぎ", every, "ガギ"},
        {"１２３．５", width, "123.5"},
        {"ＡＢＣ", kana, "ＡＢＣ"},
        // Not UTF-8: only the ASCII spaces and case fold.
        {" AB\xff ", every, "ab\xff"},
    };
    for (const Case& c : cases) EXPECT_EQ(foldText(c.text, c.options), c.folded) << c.text;
}
