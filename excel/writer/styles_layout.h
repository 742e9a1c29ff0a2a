#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace soronea::excel::writer {

// Where a styles part's sections and their items are, found in one walk so that items
// can be appended and everything else kept byte for byte.
struct StylesSectionPlace {
    bool present = false, empty = false;
    std::size_t startBegin = 0, startEnd = 0, endBegin = 0, endEnd = 0;
    std::string_view startTag;
    std::string prefix;
    std::vector<std::pair<std::size_t, std::size_t>> children;  // byte ranges of the items
};

enum StylesSection { NumFmts, Fonts, Fills, Borders, CellStyleXfs, CellXfs, kSections };
inline constexpr std::string_view kOrder[] = {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs"};
inline constexpr std::string_view kItem[] = {"numFmt", "font", "fill", "border", "xf", "xf"};

// Where a styles part's sections and their items are, in one walk.
struct StylesLayout {
    StylesSectionPlace sections[kSections];
    std::size_t rootStartEnd = std::string_view::npos;  // npos: no styleSheet root with content
    std::string rootPrefix;
};

StylesLayout scanStyles(std::string_view xml);

}  // namespace soronea::excel::writer
