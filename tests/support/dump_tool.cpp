#include "tests/support/dump_tool.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "tests/support/corpus.h"

namespace soronea::test {
namespace {

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

DumpRun runDump(const std::vector<std::string>& args) {
    const auto errFile = scratchDir() / "stderr.txt";
    std::string cmd = quoted(SORONEA_DUMP_EXE);
    for (const auto& a : args) cmd += " " + quoted(a);
    cmd += " 2>" + quoted(errFile.string());
    DumpRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 65536> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* e = fopen(errFile.c_str(), "rb")) {
        while ((n = fread(buf.data(), 1, buf.size(), e)) > 0) r.err.append(buf.data(), n);
        fclose(e);
    }
    return r;
}

}  // namespace soronea::test
