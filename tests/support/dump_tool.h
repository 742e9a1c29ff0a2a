#pragma once
#include <functional>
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
// The same, handing each line of stdout (without its line break) to onLine instead of
// keeping it: for a dump too large to hold. `out` stays empty.
DumpRun runDump(const std::vector<std::string>& args, const std::function<void(const std::string&)>& onLine);
// soronea-diff run the same way.
DumpRun runDiff(const std::vector<std::string>& args);

// The dump of a file without the lines of the cells named ("sheet\trow\tcol"); a failed
// dump fails the test.
std::string dumpWithout(const std::string& path, const std::set<std::string>& skip);

// The dump's sheet lines, and of each cell that holds a value its place, kind and text:
// what two writers that store fonts or blank cells differently still agree on.
std::string dumpValues(const std::string& path);

// A dump with the formula column of its cell lines left out: for a copy made by a writer
// that keeps formulas' results and not the formulas.
std::string withoutFormulas(const std::string& dump);

}  // namespace soronea::test
