#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/criteria_table.h"
#include "engine/difference_texts.h"
#include "engine/orientation.h"
#include "engine/pair_result.h"
#include "engine/side.h"
#include "engine/text_form.h"

namespace soronea::engine {

// The words of the list of differences, read by the comparison window's list and by the
// reports it saves, so that a saved report says what the list says. Display only: the
// comparison, JSON and `soronea-diff --format csv` keep the text forms and machine keys.
enum class ListColumn { Pair, Cell1, Cell2, What, Text1, Text2 };
inline constexpr int kListColumnCount = 6;

std::string_view listHeader(ListColumn column);  // "シート", "ブック1 のセル"…

std::string pairText(std::string_view sheet1, std::string_view sheet2);  // "Sheet1 / Sheet1"
std::string lineText(Orientation line, std::uint32_t number);            // "3 行", "C 列"
// What a row or column one side alone has is: side One deleted, Two inserted.
std::string_view lineChangeText(Side side);  // "削除" / "挿入"
// The criteria a difference of cells differs by: "値・太さ".
std::string whatText(const DifferenceTexts& texts);
// One side's texts of the criteria that differ, in words: "標準 ・ 11pt".
std::string differingTexts(const DifferenceTexts& texts, Side side);

// "相違7件（塗りつぶしたセル ファイル1：54、ファイル2：18）": the differences the list holds and
// the cells painted for them, so that a whole column, one difference of a million cells,
// reads alike in the window, its viewers and the saved summary. Digits grouped by thousands.
std::string differenceCountText(const DifferenceCount& count);
std::string groupedNumber(std::uint64_t n);  // "1,048,576"

// A criterion's compared text in words where the text form is a machine's ("True" is
// 太字), the text form itself elsewhere; "（混在）" for an attribute that varies inside
// the cell's text.
std::string shownValueText(const std::string& value);     // "（空白）" for an empty cell
std::string shownSizeText(const AttrText& size);          // "11pt"
std::string shownBoldText(const AttrText& bold);          // "太字" / "標準"
std::string shownFontText(const AttrText& font);          // the name
std::string shownText(CriterionId id, const AttrText& text);
// The same beside the other side's text: a border or an alignment shows only the parts
// (edges, directions) in which the two differ.
std::string shownText(CriterionId id, const AttrText& text, const AttrText& other);
// One criterion's change from side one to side two: "太字 → 標準", and for a text of parts
// each part that changed, "上: 細線 #000000 → なし・下: なし → 二重線 #FF0000".
std::string changeText(CriterionId id, const AttrText& one, const AttrText& two);

}  // namespace soronea::engine
