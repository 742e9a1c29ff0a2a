/*
 * Runs the command-line tools through the shell and reduces their text dumps to forms that tests
 * can compare. Runs go through runToolInto, which streams stdout to a callback: runTool collects
 * it whole, the line-wise runDump cuts it up. The filters work line by line on tab-separated
 * fields; dumpValues starts from dumpWithout, which runs the tool itself, while withoutFormulas
 * takes a dump already made.
 */
#include "tests/support/dump_tool.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

#include "excel/gcc_false_positive.h"
#include "tests/support/corpus.h"

namespace soronea::test {
namespace {

std::string quoted(const std::string& s) {
    std::string q = "'";
    // A quote cannot stand inside single quotes, so it closes them, adds an escaped one and
    // reopens them: it's becomes 'it'\''s'.
    for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a tool, handing its stdout to `take` as it comes.
DumpRun runToolInto(const char* exe, const std::vector<std::string>& args,
                    const std::function<void(const char*, std::size_t)>& take) {
    // popen reads a single pipe, which stdout takes; stderr goes to a file, read back only after
    // pclose has waited for the command to end.
    const auto errFile = scratchDir() / "stderr.txt";
    std::string cmd = quoted(exe);
    SORONEA_GCC_FALSE_POSITIVE_BEGIN
    for (const auto& a : args) cmd += " " + quoted(a);
    SORONEA_GCC_FALSE_POSITIVE_END
    cmd += " 2>" + quoted(errFile.string());
    DumpRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 65536> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) take(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* e = fopen(errFile.c_str(), "rb")) {
        while ((n = fread(buf.data(), 1, buf.size(), e)) > 0) r.err.append(buf.data(), n);
        fclose(e);
    }
    return r;
}

DumpRun runTool(const char* exe, const std::vector<std::string>& args) {
    std::string out;
    DumpRun r = runToolInto(exe, args, [&](const char* bytes, std::size_t n) { out.append(bytes, n); });
    r.out = std::move(out);
    return r;
}

}  // namespace

DumpRun runDump(const std::vector<std::string>& args) { return runTool(SORONEA_DUMP_EXE, args); }
DumpRun runDiff(const std::vector<std::string>& args) { return runTool(SORONEA_DIFF_EXE, args); }

DumpRun runDump(const std::vector<std::string>& args, const std::function<void(const std::string&)>& onLine) {
    std::string pending;
    DumpRun r = runToolInto(SORONEA_DUMP_EXE, args, [&](const char* bytes, std::size_t n) {
        pending.append(bytes, n);
        std::size_t start = 0;
        // A chunk can end in the middle of a line: "ab\ncd" hands over "ab" and keeps "cd" until
        // the next chunk completes it.
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            onLine(pending.substr(start, end - start));
        pending.erase(0, start);
    });
    if (!pending.empty()) onLine(pending);
    return r;
}

std::string dumpWithout(const std::string& path, const std::set<std::string>& skip) {
    const auto run = runDump({path});
    EXPECT_EQ(run.code, 0) << path << ": " << run.err;
    std::istringstream in(run.out);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        bool drop = false;
        // The closing tab makes the column match whole, so skipping column 1 does not drop column
        // 12.
        for (const auto& cell : skip) drop = drop || line.rfind("cell\t" + cell + "\t", 0) == 0;
        if (!drop) out += line + "\n";
    }
    return out;
}

std::string dumpValues(const std::string& path) {
    std::istringstream in(dumpWithout(path, {}));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.find("\tempty\t") != std::string::npos) continue;
        std::size_t tab = 0;
        // Stops at the sixth tab, which keeps six fields of a cell line: the word cell, sheet,
        // row, column, kind and text. With fewer tabs the line stays whole.
        for (int k = 0; k < 6 && tab != std::string::npos; ++k) tab = line.find('\t', tab + 1);
        out += line.substr(0, line.rfind("cell", 0) == 0 ? tab : std::string::npos) + "\n";
    }
    return out;
}

std::string withoutFormulas(const std::string& dump) {
    std::istringstream in(dump);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("cell\t", 0) == 0) line.erase(line.rfind('\t'));
        out += line + "\n";
    }
    return out;
}

}  // namespace soronea::test
