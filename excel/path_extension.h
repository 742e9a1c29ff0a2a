#pragma once
#include <cctype>
#include <string>

namespace soronea::excel {

// The extension of a file name in lower case with its dot (".xlsx"); empty when the
// last path segment has none.
inline std::string lowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace soronea::excel
