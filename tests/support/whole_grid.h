#pragma once
#include <filesystem>

namespace soronea::test {

// Two workbooks written by libxlsxwriter whose one sheet differs only in a bold style on
// every column (left has it), each with one stray bold cell at XFD1048576: a used range
// of the whole grid in which every cell but the stray one differs by bold.
struct WholeGridPair {
    std::filesystem::path left, right;
    static constexpr unsigned long long kDiffering = 16384ull * 1048576ull - 1;  // in each
};
// Written once into a scratch folder; empty paths when libxlsxwriter failed.
const WholeGridPair& wholeGridPair();

}  // namespace soronea::test
