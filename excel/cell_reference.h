#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace soronea::excel {

// "B" for column 2; a column past XFD keeps counting in letters.
inline std::string columnLetters(std::uint64_t col) {
    std::string letters;
    while (col > 0) {
        letters.insert(letters.begin(), static_cast<char>('A' + (col - 1) % 26));
        col = (col - 1) / 26;
    }
    return letters;
}

// "B12" for row 12, column 2.
inline std::string cellReference(std::uint64_t row, std::uint64_t col) { return columnLetters(col) + std::to_string(row); }

// "B12" -> row 12, column 2 ("$B$12" alike). False when malformed; the numbers may lie
// outside the grid (the caller decides), but never overflow.
bool parseCellRef(std::string_view ref, std::uint32_t& row, std::uint32_t& col);

}  // namespace soronea::excel
