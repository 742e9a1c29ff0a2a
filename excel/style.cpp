/*
 * Answers from a number format id or a fill what a cell shows: its format code, whether that is a
 * date, and its one colour. Both id lookups search the table's custom codes first and fall back to
 * fixed built-in ids, so a code stored under a built-in id overrides it.
 */
#include "excel/style.h"

#include "excel/number_format.h"

namespace soronea::excel {
namespace {

const char* builtinCode(std::uint32_t id) {
    switch (id) {
    case 0: return "General";
    case 1: return "0";
    // Split so that two question marks and a slash never meet in the source, where trigraphs would
    // turn them into a backslash.
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?" "?/?" "?";
    case 14: return "yyyy/m/d";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "yyyy/m/d h:mm";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: break;
    }
    if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return "yyyy/m/d";
    return "General";
}

}  // namespace

std::string StyleTable::numFmtCode(std::uint32_t id) const {
    for (const auto& [i, code] : numFmtCodes)
        if (i == id) return code;
    return builtinCode(id);
}

bool StyleTable::isDateFormat(std::uint32_t id) const {
    // The first entry for the id decides by its code alone, so id 14 stored as "0.00" is no date.
    for (const auto& [i, code] : numFmtCodes)
        if (i == id) return isDateCode(code);
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

std::optional<Rgb> shownColor(const Fill& fill) {
    switch (fill.pattern) {
    case FillPattern::None: return std::nullopt;
    case FillPattern::Solid: return fill.foreground.value_or(kBlack);
    // No default here: a gradient without a first colour shows none, where a solid fill without
    // one shows black.
    case FillPattern::Gradient: return fill.foreground;
    default: return fill.background.value_or(kWhite);
    }
}

bool isDateCode(const std::string& code) {
    // Only the first section decides, as the office suite does for positive numbers.
    return numfmt::parseSection(numfmt::splitSections(code).front()).isDate;
}

}  // namespace soronea::excel
