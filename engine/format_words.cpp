/*
 * Translates the tokens made by format_texts.cpp into Japanese display words by table lookup.
 * Single-token texts go straight to wordFor, while borders and alignment go through shownParts,
 * which splits the text with textParts and takes two callbacks, one wording the part's name and
 * one its value. With a second text given, shownParts drops the parts both share. The input has to
 * be the stable token form, since text that is already translated matches no table entry.
 */
#include "engine/format_words.h"

#include <utility>

#include "engine/format_texts.h"

namespace soronea::engine {
namespace {

using Words = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// The tables are a handful of entries, so a linear search does. A token without an entry comes
// back unchanged, so a newly added style shows up as its English token and not as an empty string.
std::string wordFor(std::string_view token, Words words) {
    for (const auto& [t, w] : words)
        if (t == token) return std::string(w);
    return std::string(token);
}

// Only the style before the first space is translated; the rest is appended with its leading
// space, so "thin #000000" becomes "細線 #000000". An undrawn line has no space, and substr with
// npos then takes the whole text as the style.
std::string lineWords(std::string_view line) {
    const std::size_t space = line.find(' ');
    const std::string style = wordFor(line.substr(0, space),
                                      {{"none", "なし"},
                                       {"thin", "細線"},
                                       {"medium", "中線"},
                                       {"dashed", "破線"},
                                       {"dotted", "点線"},
                                       {"thick", "太線"},
                                       {"double", "二重線"},
                                       {"hair", "極細線"},
                                       {"medium_dashed", "中破線"},
                                       {"dash_dot", "一点鎖線"},
                                       {"medium_dash_dot", "中一点鎖線"},
                                       {"dash_dot_dot", "二点鎖線"},
                                       {"medium_dash_dot_dot", "中二点鎖線"},
                                       {"slant_dash_dot", "斜め一点鎖線"}});
    return space == std::string_view::npos ? style : style + std::string(line.substr(space));
}

std::string alignmentWords(std::string_view name, std::string_view value) {
    if (name == "horizontal")
        return wordFor(value, {{"general", "標準"},
                               {"left", "左詰め"},
                               {"center", "中央揃え"},
                               {"right", "右詰め"},
                               {"fill", "繰り返し"},
                               {"justify", "両端揃え"},
                               {"center_continuous", "選択範囲内で中央"},
                               {"distributed", "均等割り付け"}});
    if (name == "vertical")
        return wordFor(value, {{"top", "上詰め"},
                               {"center", "中央揃え"},
                               {"bottom", "下詰め"},
                               {"justify", "両端揃え"},
                               {"distributed", "均等割り付け"}});
    if (name == "wrap" || name == "shrink") return wordFor(value, {{"true", "する"}, {"false", "しない"}});
    if (name == "rotation") return value == "stacked" ? "縦書き" : std::string(value) + "度";
    // Reached by the indent, a plain number, and by a part name not known here.
    return std::string(value);
}

// The named parts of `text` in words, those that differ from `only` where it is given.
template <class PartName, class PartWords>
std::string shownParts(std::string_view text, const std::string* only, PartName partName, PartWords partWords) {
    // Both lists hold views into `text` and `*only`, which stay alive for the whole call. With no
    // `only`, `others` is empty and each part is shown.
    const auto parts = textParts(text);
    const auto others = only ? textParts(*only) : decltype(parts){};
    std::string out;
    for (const auto& [name, value] : parts) {
        if (only) {
            bool same = false;
            // Name and value must both match for a part to count as shared: "top:thin #000000"
            // against "top:none" is kept. Two equal texts therefore give an empty result.
            for (const auto& [n, v] : others) same = same || (n == name && v == value);
            if (same) continue;
        }
        if (!out.empty()) out += "・";
        out += partName(name);
        out += ": ";
        out += partWords(name, value);
    }
    // a part only the other text has (a diagonal) is missing here
    if (only)
        for (const auto& [n, v] : others) {
            bool mine = false;
            // Here the name alone decides, because a part present in both texts with different
            // values was already written by the loop above. What remains is worded as "none": if
            // only the other text has diagonal_up, this side reads "斜め上: なし".
            for (const auto& [name, value] : parts) mine = mine || name == n;
            if (mine) continue;
            if (!out.empty()) out += "・";
            out += partName(n) + ": " + partWords(n, "none");
        }
    return out;
}

}  // namespace

std::string shownColor(std::string_view text) { return text == "auto" ? "自動" : std::string(text); }
std::string shownFlag(std::string_view text) { return wordFor(text, {{"true", "あり"}, {"false", "なし"}}); }
std::string shownItalic(std::string_view text) { return wordFor(text, {{"true", "斜体"}, {"false", "標準"}}); }

std::string shownUnderline(std::string_view text) {
    return wordFor(text, {{"none", "なし"},
                          {"single", "一重"},
                          {"double", "二重"},
                          {"single_accounting", "一重（会計）"},
                          {"double_accounting", "二重（会計）"}});
}

// Takes the text apart at its first space into pattern and colours. "gray125 #000000 auto" gives
// the pattern "gray125" and the colours "#000000 auto", and ends as "模様 gray125 #000000 / 自動".
std::string shownFill(std::string_view text) {
    if (text == "none") return "なし";
    const std::size_t space = text.find(' ');
    const std::string_view pattern = text.substr(0, space);
    const std::string_view colors = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    // fillText puts black in place of a missing solid colour, so there is one colour here and no
    // "auto" to translate.
    if (pattern == "solid") return "単色 " + std::string(colors);
    std::string shown(colors);
    // The one space left divides foreground from background. This has to come before anything that
    // adds spaces, since only the first one is replaced.
    if (const std::size_t gap = shown.find(' '); gap != std::string::npos) shown.replace(gap, 1, " / ");
    constexpr std::string_view kAuto = "auto";
    // Both colours may be automatic, hence the loop. It ends because the replacement does not
    // itself contain "auto".
    for (std::size_t at; (at = shown.find(kAuto)) != std::string::npos;) shown.replace(at, kAuto.size(), "自動");
    return (pattern == "gradient" ? "グラデーション " : "模様 " + std::string(pattern) + " ") + shown;
}

std::string shownBorders(std::string_view text, const std::string* only) {
    return shownParts(
        text, only,
        [](std::string_view name) {
            return wordFor(name, {{"top", "上"},
                                  {"bottom", "下"},
                                  {"left", "左"},
                                  {"right", "右"},
                                  {"diagonal_up", "斜め上"},
                                  {"diagonal_down", "斜め下"}});
        },
        [](std::string_view, std::string_view value) { return lineWords(value); });
}

std::string shownAlignment(std::string_view text, const std::string* only) {
    return shownParts(
        text, only,
        [](std::string_view name) {
            return wordFor(name, {{"horizontal", "横"},
                                  {"vertical", "縦"},
                                  {"wrap", "折り返し"},
                                  {"indent", "インデント"},
                                  {"rotation", "回転"},
                                  {"shrink", "縮小"}});
        },
        alignmentWords);
}

std::string shownNote(std::string_view text) { return text.empty() ? "（なし）" : std::string(text); }
std::string shownMerge(std::string_view text) { return text == "none" ? "なし" : std::string(text); }

// "row,column" is a single token with its own entry; it is not split at the comma.
std::string shownHidden(std::string_view text) {
    return wordFor(text, {{"none", "表示"}, {"row", "行が非表示"}, {"column", "列が非表示"}, {"row,column", "行と列が非表示"}});
}

}  // namespace soronea::engine
