/*
 * Turns compared texts, line numbers and counts into the Japanese wording of the difference list.
 * Cell differences are walked in the order of kCriteria, and each differing criterion goes through
 * shownText, which picks the wording for its id. Borders and alignments consist of named parts, so
 * they have a second path that sees both sides and keeps to what differs. The functions share no
 * state and return fresh text or views of literals.
 */
#include "engine/list_texts.h"

#include <algorithm>
#include <vector>

#include "engine/format_texts.h"
#include "engine/format_words.h"
#include "excel/cell_reference.h"

namespace soronea::engine {
namespace {

constexpr std::string_view kMixed = "（混在）";

std::string columnLetters(std::uint32_t col) {
    // Row 1 is a single digit, so dropping the last character of a reference such as C1 leaves
    // just the letters.
    std::string r = excel::cellReference(1, col);
    r.pop_back();
    return r;
}

}  // namespace

std::string_view listHeader(ListColumn column) {
    switch (column) {
    case ListColumn::Pair: return "シート";
    case ListColumn::Cell1: return "ファイル1のセル";
    case ListColumn::Cell2: return "ファイル2のセル";
    case ListColumn::What: return "相違の種類";
    case ListColumn::Text1: return "ファイル1の値";
    case ListColumn::Text2: return "ファイル2の値";
    }
    return {};
}

std::string pairText(std::string_view sheet1, std::string_view sheet2) {
    std::string out(sheet1);
    out += " / ";
    out += sheet2;
    return out;
}

std::string lineText(Orientation line, std::uint32_t number) {
    return line == Orientation::Row ? std::to_string(number) + "行目" : columnLetters(number) + "列";
}

std::string_view lineChangeText(Side side) { return side == Side::Two ? "挿入" : "削除"; }

// Labels come in the order of kCriteria, as the texts of differingTexts do, so the first label
// belongs to the first text on either side, and so on.
std::string whatText(const DifferenceTexts& texts) {
    std::string out;
    for (const Criterion& c : kCriteria)
        if (texts[c.id]) {
            if (!out.empty()) out += "・";
            out += c.label;
        }
    return out;
}

// The other side's text goes along to shownText so that a border or an alignment is cut down to
// its differing parts. With no differing criterion the result is empty.
std::string differingTexts(const DifferenceTexts& texts, Side side) {
    const CellTexts& c = side == Side::One ? texts.one : texts.two;
    std::string out;
    for (const Criterion& k : kCriteria)
        if (texts[k.id]) {
            if (!out.empty()) out += "・";
            // a value as the office suite shows it (TRUE, #DIV/0!), not its compared form
            out += k.id == CriterionId::Value
                       ? shownValueText(c.shownValue)
                       : shownText(k.id, c[k.id], (side == Side::One ? texts.two : texts.one)[k.id]);
        }
    return out;
}

std::string groupedNumber(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // A comma goes in wherever a multiple of three digits is still to come, but not at the
        // start: 1048576 has seven digits, so commas fall before k = 1 (six left) and k = 4 (three
        // left), giving 1,048,576.
        if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
        out += digits[k];
    }
    return out;
}

std::string differenceCountText(const DifferenceCount& count) {
    return "相違" + groupedNumber(count.differences) + "件（塗りつぶしたセル ファイル1：" + groupedNumber(count.cells1) +
           "、ファイル2：" + groupedNumber(count.cells2) + "）";
}

std::string shownValueText(const std::string& value) { return value.empty() ? "（空白）" : value; }

std::string shownSizeText(const AttrText& size) { return size ? *size + "pt" : std::string(kMixed); }

std::string shownBoldText(const AttrText& bold) {
    if (!bold) return std::string(kMixed);
    if (*bold == boldText(true)) return "太字";
    if (*bold == boldText(false)) return "標準";
    // A text that is neither of the two known forms is passed through as it stands.
    return *bold;
}

std::string shownFontText(const AttrText& font) { return font ? *font : std::string(kMixed); }

// An absent text means different things by criterion: size, bold and font show it as （混在）, while
// the others turn it into an empty string first. Value and Stored then read （空白）, and a formula or
// number format stays empty.
std::string shownText(CriterionId id, const AttrText& text) {
    switch (id) {
    case CriterionId::Value: return shownValueText(text.value_or(std::string()));
    case CriterionId::Size: return shownSizeText(text);
    case CriterionId::Bold: return shownBoldText(text);
    case CriterionId::Font: return shownFontText(text);
    case CriterionId::Formula: return text.value_or(std::string());
    case CriterionId::Stored: return shownValueText(text.value_or(std::string()));
    case CriterionId::NumberFormat: return text.value_or(std::string());
    case CriterionId::FontColor: return shownColor(text.value_or(std::string()));
    case CriterionId::Fill: return shownFill(text.value_or(std::string()));
    case CriterionId::Italic: return shownItalic(text.value_or(std::string()));
    case CriterionId::Underline: return shownUnderline(text.value_or(std::string()));
    case CriterionId::Strike: return shownFlag(text.value_or(std::string()));
    case CriterionId::Border: return shownBorders(text.value_or(std::string()));
    case CriterionId::Alignment: return shownAlignment(text.value_or(std::string()));
    case CriterionId::Comment: return shownNote(text.value_or(std::string()));
    case CriterionId::Merge: return shownMerge(text.value_or(std::string()));
    case CriterionId::Hidden: return shownHidden(text.value_or(std::string()));
    }
    return shownFontText(text);
}

namespace {

bool ofParts(CriterionId id) { return id == CriterionId::Border || id == CriterionId::Alignment; }

}  // namespace

// Narrowing to parts needs two present texts that differ; otherwise the one-sided wording is used.
// The presence checks must come before the comparison, which dereferences both.
std::string shownText(CriterionId id, const AttrText& text, const AttrText& other) {
    if (!ofParts(id) || !text || !other || *text == *other) return shownText(id, text);
    return id == CriterionId::Border ? shownBorders(*text, &*other) : shownAlignment(*text, &*other);
}

// Criteria without parts, and pairs with an absent or equal text, show both sides whole around the
// arrow. Otherwise the result is built part by part, and stays empty if no part turns out to
// differ.
std::string changeText(CriterionId id, const AttrText& one, const AttrText& two) {
    if (!ofParts(id) || !one || !two || *one == *two) return shownText(id, one) + " → " + shownText(id, two);
    // the parts of side one that differ, each followed by side two's value of it
    const auto parts1 = textParts(*one), parts2 = textParts(*two);
    std::string out;
    const auto valueIn = [](const auto& parts, std::string_view name) {
        for (const auto& [n, v] : parts)
            if (n == name) return std::string(n) + ":" + std::string(v);
        // A part that one side lacks counts as none, so an absent part and one written as none
        // compare equal and aren't listed.
        return std::string(name) + ":none";
    };
    // Side one's part names come first in their own order, then those that side two alone has, so
    // each name is handled once.
    std::vector<std::string_view> names;
    for (const auto& [n, v] : parts1) names.push_back(n);
    for (const auto& [n, v] : parts2)
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    for (const std::string_view name : names) {
        const std::string a = valueIn(parts1, name), b = valueIn(parts2, name);
        if (a == b) continue;
        // Each part is worded as a text of its own, which brings its name along; side two's name
        // is then cut after the colon and space, so 上: なし becomes なし.
        const std::string shownA = shownText(id, AttrText(a)), shownB = shownText(id, AttrText(b));
        // "上: 細線 #000000" then the other side's value without its name again
        const std::size_t named = shownB.find(": ");
        if (!out.empty()) out += "・";
        out += shownA + " → " + (named == std::string::npos ? shownB : shownB.substr(named + 2));
    }
    return out;
}

}  // namespace soronea::engine
