#pragma once
#include <string>
#include <string_view>

namespace soronea::engine {

// The format criteria's compared texts (format_texts.h) in the words the window, the text
// output and the reports use: "細線 #000000", "なし", "横: 中央揃え". Each part of a text of
// several parts is named ("上: 細線 #000000"); `only`, when given, keeps the parts in which
// the text differs from it, so that a difference of one edge reads as that edge alone.
std::string shownColor(std::string_view text);      // "#FF0000", "自動"
std::string shownFlag(std::string_view text);       // "あり" / "なし"
std::string shownItalic(std::string_view text);     // "斜体" / "標準"
std::string shownUnderline(std::string_view text);  // "一重", "二重（会計）"…
std::string shownFill(std::string_view text);       // "単色 #FFFF00", "模様 gray125 #000000 / #FFFFFF"
std::string shownBorders(std::string_view text, const std::string* only = nullptr);
std::string shownAlignment(std::string_view text, const std::string* only = nullptr);
std::string shownNote(std::string_view text);   // "（なし）" for none
std::string shownMerge(std::string_view text);  // "B2:D3", "なし"
std::string shownHidden(std::string_view text); // "行が非表示", "表示"…

}  // namespace soronea::engine
