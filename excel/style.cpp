/*
 * Turns number format ids into codes and decides which of them show a date or time. Both lookups
 * go through the file's own codes first, so an entry there overrides the built-in meaning of its
 * id. For such an entry isDateFormat lets isDateCode scan the code itself; for other ids it goes
 * by number alone.
 */
#include "excel/style.h"

#include <cctype>

namespace soronea::excel {
namespace {

const char* builtinCode(std::uint32_t id) {
    switch (id) {
    case 0: return "General";
    case 1: return "0";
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
    // Should an id be listed twice, the first entry wins, here as in isDateFormat.
    for (const auto& [i, code] : numFmtCodes)
        if (i == id) return code;
    return builtinCode(id);
}

bool StyleTable::isDateFormat(std::uint32_t id) const {
    for (const auto& [i, code] : numFmtCodes)
        if (i == id) return isDateCode(code);
    // These ranges are the ids for which builtinCode gives a date or time code, so the two must
    // change together.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

bool isDateCode(const std::string& code) {
    // Only the first section decides, as the office suite does for positive numbers.
    bool inQuote = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (inQuote) {
            if (c == '"') inQuote = false;
            continue;
        }
        switch (c) {
        case '"': inQuote = true; break;
        case '\\':
        case '_':
        case '*': ++i; break;  // the next character is literal or a fill
        case '[': {
            // [h], [mm], [ss] are elapsed-time codes; [Red], [$-411] are not dates
            const auto end = code.find(']', i);
            if (end == std::string::npos) return false;
            const std::string inner = code.substr(i + 1, end - i - 1);
            if (!inner.empty()) {
                // The cast matters because tolower is undefined for a negative char, which a byte
                // of non-ASCII text can be.
                const char f = static_cast<char>(std::tolower(static_cast<unsigned char>(inner[0])));
                // The rest must repeat the first character: [hh] is elapsed time, while [Magenta]
                // starts with m but holds other letters and is skipped.
                if ((f == 'h' || f == 'm' || f == 's') &&
                    inner.find_first_not_of(inner[0]) == std::string::npos)
                    return true;
            }
            // Scanning resumes after the bracket, so [Red]m/d is still found to be a date at its
            // m.
            i = end;
            break;
        }
        case ';': return false;
        default: {
            const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') return true;
            if (l == 'e' && (i + 1 < code.size()) && (code[i + 1] == '+' || code[i + 1] == '-')) ++i;
            break;
        }
        }
    }
    return false;
}

}  // namespace soronea::excel
