#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace soronea::test {

// ../shared/corpus beside the checkout; empty when absent (tests that need it skip).
std::filesystem::path corpusDir();
// Files of one corpus folder ("xlsx", "bad", ...), sorted; empty when absent.
std::vector<std::filesystem::path> corpusFiles(const std::string& folder);

// A fresh directory under the temporary folder, removed when the test binary exits.
std::filesystem::path scratchDir();

// Runs /usr/bin/python3 with a script text and arguments; returns its exit code.
int runPython(const std::string& script, const std::vector<std::string>& args = {});
// The same with `input` on its standard input (a password, never an argument).
int runPython(const std::string& script, const std::vector<std::string>& args, const std::string& input);
// A file's bytes; empty when it cannot be read.
std::string readText(const std::filesystem::path& path);
// Runs node with a script text and arguments, finding the npm packages scripts/setup
// installs under tests/node (SheetJS as "xlsx"); returns its exit code.
int runNode(const std::string& script, const std::vector<std::string>& args = {});
int runNode(const std::string& script, const std::vector<std::string>& args, const std::string& input);
// A fresh folder into which the node script (given the folder as its argument) wrote
// its files; empty when the script failed.
std::string writtenByNode(const std::string& script);

}  // namespace soronea::test

#define SORONEA_REQUIRE_CORPUS()                                                        \
    do {                                                                                \
        if (soronea::test::corpusDir().empty()) GTEST_SKIP() << "../shared/corpus absent"; \
    } while (0)
