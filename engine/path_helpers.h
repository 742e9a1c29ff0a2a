#pragma once
#include <string>

namespace soronea::engine {

// True when at least one ordinary file matches the path. "*" and "?" in the last
// component are wildcards (on code points, not bytes); the folders before it are taken
// literally. Directories and hidden files (names starting with ".") never count, and
// an empty path matches nothing. A relative path is searched from the current
// directory.
bool FileExists(const std::string& path);

// The path up to and including its last "/", or empty when it has none.
std::string DirectoryOf(const std::string& path);

// True when the path starts with "/".
bool IsAbsolutePath(const std::string& path);

// A relative path prefixed with the current directory; an absolute one unchanged.
// Used wherever a typed path is opened, so that the file tested is the file opened.
std::string ResolvePath(const std::string& path);

// True when two typed paths name one file: the same text, or, resolved as a run resolves
// them, the same device and inode (./a.xlsx and a.xlsx, a link and its target). Empty
// paths name no file.
bool NameOneFile(const std::string& path1, const std::string& path2);

// Whether a file name matches a pattern of "*" and "?", exactly and case-sensitively.
bool MatchesWildcard(const std::string& name, const std::string& pattern);

}  // namespace soronea::engine
