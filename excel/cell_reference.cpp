/*
 * Parses a cell reference in one pass, letters then digits, with an optional "$" before each; row
 * and col are written only on success.
 */
#include "excel/cell_reference.h"

namespace soronea::excel {

bool parseCellRef(std::string_view ref, std::uint32_t& row, std::uint32_t& col) {
    std::size_t i = 0;
    std::uint32_t c = 0;
    if (i < ref.size() && ref[i] == '$') ++i;
    const std::size_t letters = i;
    for (; i < ref.size(); ++i) {
        char ch = ref[i];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
        if (ch < 'A' || ch > 'Z') break;
        // Four letters reach at most 475254 and eight digits 99999999, so neither number overflows
        // 32 bits.
        if (i - letters >= 4) return false;
        // "AB" gives 1 * 26 + 2 = 28.
        c = c * 26 + static_cast<std::uint32_t>(ch - 'A' + 1);
    }
    if (i == letters) return false;
    if (i < ref.size() && ref[i] == '$') ++i;
    const std::size_t numStart = i;
    std::uint32_t r = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9' || i - numStart >= 8) return false;
        r = r * 10 + static_cast<std::uint32_t>(ref[i] - '0');
    }
    if (i == numStart) return false;
    row = r;
    col = c;
    return true;
}

}  // namespace soronea::excel
