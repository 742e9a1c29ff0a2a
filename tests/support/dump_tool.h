#pragma once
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

}  // namespace soronea::test
