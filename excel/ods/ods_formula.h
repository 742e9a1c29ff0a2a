#pragma once
#include <string>
#include <string_view>

namespace soronea::excel::ods {

// An OpenFormula text as table:formula holds it ("of:=SUM([.A1:.B2];[$Sheet2.C3])") in
// the A1 form the office suite shows ("=SUM(A1:B2,Sheet2!C3)"): references out of their
// brackets, sheets before "!", ";" between arguments as ",", the union "~" as "," and the
// intersection "!" as a space, inline arrays with "," and ";", TRUE() as TRUE.
std::string odsFormulaToA1(std::string_view formula);

}  // namespace soronea::excel::ods
