#pragma once
#include <set>
#include <string>
#include <vector>

namespace soronea::test {

struct DumpRun {
    int code = -1;
    std::string out, err;
};

// Runs soronea-dump with the arguments (each passed as one word); its exit code, stdout
// and stderr.
DumpRun runDump(const std::vector<std::string>& args);

// The dump of a file without the lines of the cells named ("sheet\trow\tcol"); a failed
// dump fails the test.
std::string dumpWithout(const std::string& path, const std::set<std::string>& skip);

}  // namespace soronea::test
