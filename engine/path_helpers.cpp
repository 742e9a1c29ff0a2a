/*
 * Tells whether a typed path names a file and resolves typed paths against the current directory.
 * The existence test splits the path at its last slash: a plain last component costs one stat,
 * while one with wildcards is matched against the folder's entries, names and pattern both decoded
 * to code points first. File system errors are answered as no match, or by returning the path as
 * typed.
 */
#include "engine/path_helpers.h"

#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace soronea::engine {
namespace {

// UTF-8 code points, so that "?" stands for one character of a Japanese name. A byte
// that starts no valid sequence counts as a character of its own.
std::vector<char32_t> codePoints(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A sequence cut short by the end of the string is read as one byte, which also keeps s[i
        // + k] below within the string.
        if (len == 0 || i + len > s.size()) len = 1;
        for (int k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) len = 1;
        // The mask keeps the payload bits of the lead byte. For the bytes E3 81 82, len is 3 and
        // the mask 0x0F: 3, then 0xC1, then 0x3042.
        char32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// An ordinary file: a regular file after following links, not hidden.
bool isOrdinaryFile(const std::string& name, const std::string& fullPath) {
    if (name.empty() || name.front() == '.') return false;
    struct stat st {};
    return ::stat(fullPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool MatchesWildcard(const std::string& name, const std::string& pattern) {
    const auto n = codePoints(name);
    const auto p = codePoints(pattern);
    // Greedy matching with one backtrack point: linear enough for file names.
    std::size_t ni = 0, pi = 0, starP = std::string::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == U'?' || (p[pi] != U'*' && p[pi] == n[ni]))) {
            ++ni;
            ++pi;
        } else if (pi < p.size() && p[pi] == U'*') {
            // The star takes nothing at first; its place is kept so that a later mismatch can come
            // back to it.
            starP = pi++;
            starN = ni;
        } else if (starP != std::string::npos) {
            // On a mismatch the last star takes one more character and the rest of the pattern
            // starts over. With "*.xlsx" and "a.b.xlsx" the star grows to "a", then "a.", then
            // "a.b", where the rest fits.
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*') ++pi;
    return pi == p.size();
}

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    const auto slash = path.find_last_of('/');
    // The slash stays on the folder, so that dir + name is a path that can be opened as it is.
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.empty()) return false;
    if (!hasWildcard(last)) return isOrdinaryFile(last, path);

    std::error_code ec;
    const std::filesystem::path searched = dir.empty() ? std::filesystem::path(".") : std::filesystem::path(dir);
    for (std::filesystem::directory_iterator it(searched, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (MatchesWildcard(name, last) && isOrdinaryFile(name, dir + name)) return true;
    }
    return false;
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string ResolvePath(const std::string& path) {
    if (IsAbsolutePath(path)) return path;
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    if (ec) return path;
    // The root directory already ends in a slash and gets no second one.
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    return cwd + path;
}

bool NameOneFile(const std::string& path1, const std::string& path2) {
    if (path1.empty() || path2.empty()) return false;
    // The same text is one file even when nothing exists there; differing texts both need a
    // successful stat.
    if (path1 == path2) return true;
    struct stat one{}, two{};
    if (::stat(ResolvePath(path1).c_str(), &one) != 0 || ::stat(ResolvePath(path2).c_str(), &two) != 0) return false;
    return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

}  // namespace soronea::engine
