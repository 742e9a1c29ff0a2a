#include "engine/text_folding.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace soronea::engine {
namespace {

using CodePoints = std::vector<utf8proc_int32_t>;

bool decode(std::string_view text, CodePoints& out) {
    out.clear();
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        if (n <= 0) return false;
        out.push_back(cp);
        p += n;
        left -= n;
    }
    return true;
}

void encode(const CodePoints& cps, std::string& out) {
    out.clear();
    out.reserve(cps.size() * 3);
    utf8proc_uint8_t buf[4];
    for (const utf8proc_int32_t cp : cps) {
        const auto n = utf8proc_encode_char(cp, buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    }
}

struct FreeDeleter {
    void operator()(utf8proc_uint8_t* p) const { std::free(p); }
};

// The library's mapping of `cps` with `options`, as code points; unchanged on failure.
CodePoints mapped(const CodePoints& cps, utf8proc_option_t options) {
    std::string utf8;
    encode(cps, utf8);
    utf8proc_uint8_t* raw = nullptr;
    const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                            static_cast<utf8proc_ssize_t>(utf8.size()), &raw, options);
    const std::unique_ptr<utf8proc_uint8_t, FreeDeleter> owned(raw);
    CodePoints out;
    if (n < 0 || !decode(std::string_view(reinterpret_cast<const char*>(raw), static_cast<std::size_t>(n)), out))
        return cps;
    return out;
}

bool widthFolded(utf8proc_int32_t cp) { return (cp >= 0xFF00 && cp <= 0xFFEF) || cp == 0x3000; }
bool kana(utf8proc_int32_t cp) { return cp >= 0x3040 && cp <= 0x30FF; }
bool halfWidthVoicedMark(utf8proc_int32_t cp) { return cp == 0xFF9E || cp == 0xFF9F; }

// Only the width forms go through the library's compatibility mapping: NFKC of the whole
// text would also fold circled digits, ligatures, units and the like, which are other
// characters, not other widths of the same one. A kana just before a half-width voiced
// mark joins the run, so that カ + ﾞ compose to ガ as ｶ + ﾞ do.
CodePoints foldWidthPoints(const CodePoints& in) {
    CodePoints out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        if (!widthFolded(in[i])) {
            out.push_back(in[i++]);
            continue;
        }
        CodePoints run;
        if (halfWidthVoicedMark(in[i]) && !out.empty() && kana(out.back())) {
            run.push_back(out.back());
            out.pop_back();
        }
        while (i < in.size() && widthFolded(in[i])) run.push_back(in[i++]);
        const CodePoints folded =
            mapped(run, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT));
        out.insert(out.end(), folded.begin(), folded.end());
    }
    return out;
}

void foldKana(CodePoints& cps) {
    for (utf8proc_int32_t& cp : cps)
        if ((cp >= 0x3041 && cp <= 0x3096) || cp == 0x309D || cp == 0x309E) cp += 0x60;
}

bool isSpace(utf8proc_int32_t cp) {
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == 0xA0 || cp == 0x3000;
}

template <typename Seq, typename IsSpace>
void leaveOutSpaces(Seq& s, SpaceRule rule, IsSpace space) {
    if (rule == SpaceRule::Keep) return;
    if (rule == SpaceRule::All) {
        std::erase_if(s, space);
        return;
    }
    std::size_t end = s.size();
    while (end > 0 && space(s[end - 1])) --end;
    std::size_t begin = 0;
    while (begin < end && space(s[begin])) ++begin;
    s = Seq(s.begin() + static_cast<std::ptrdiff_t>(begin), s.begin() + static_cast<std::ptrdiff_t>(end));
}

bool ascii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Plain ASCII has no other width or kana and folds its case by itself: the library is
// needed for the rest only.
std::string foldAscii(std::string_view text, const NoiseOptions& options) {
    std::string s(text);
    if (options.ignoreCase)
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    leaveOutSpaces(s, options.ignoreSpace, [](char c) { return isSpace(static_cast<unsigned char>(c)); });
    return s;
}

}  // namespace

std::string foldWidth(std::string_view text) {
    CodePoints cps;
    if (!decode(text, cps)) return std::string(text);
    std::string out;
    encode(foldWidthPoints(cps), out);
    return out;
}

std::string foldText(std::string_view text, const NoiseOptions& options) {
    CodePoints cps;
    if (ascii(text) || !decode(text, cps)) return foldAscii(text, options);
    if (options.ignoreWidth) cps = foldWidthPoints(cps);
    if (options.ignoreKana) foldKana(cps);
    if (options.ignoreCase) cps = mapped(cps, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_CASEFOLD));
    leaveOutSpaces(cps, options.ignoreSpace, isSpace);
    std::string out;
    encode(cps, out);
    return out;
}

}  // namespace soronea::engine
