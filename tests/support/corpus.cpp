/*
 * Gives tests their files and their helper programs: corpus folders, scratch directories, and
 * Python or Node scripts run through the shell. Each script is first written into a scratch
 * directory of its own, then started by a quoted command line, with optional input sent through a
 * pipe. The scratch directories share one root, which lives until the process exits.
 */
#include "tests/support/corpus.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

#include "excel/gcc_false_positive.h"

namespace soronea::test {

std::filesystem::path corpusDir() {
    std::filesystem::path p = SORONEA_CORPUS_DIR;
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) return std::filesystem::canonical(p, ec);
    return {};
}

std::vector<std::filesystem::path> corpusFiles(const std::string& folder) {
    std::vector<std::filesystem::path> out;
    const auto dir = corpusDir();
    if (dir.empty()) return out;
    std::error_code ec;
    // With the error code given, a missing folder yields an empty loop instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(dir / folder, ec))
        if (e.is_regular_file()) out.push_back(e.path());
    // Directory order is unspecified; sorting keeps test runs repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

namespace {
struct Scratch {
    std::filesystem::path path;
    Scratch() {
        // mkdtemp overwrites the X's in place, so it needs a writable buffer and not a literal.
        std::string tmpl = (std::filesystem::temp_directory_path() / "soronea-test-XXXXXX").string();
        if (char* p = mkdtemp(tmpl.data())) path = p;
    }
    ~Scratch() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};
}  // namespace

std::filesystem::path scratchDir() {
    // Built on the first call and destroyed at normal exit, which removes every numbered folder
    // below it in one go.
    static Scratch root;
    static std::atomic<int> counter = 0;  // a test may take folders from two threads
    auto p = root.path / std::to_string(++counter);
    std::filesystem::create_directories(p);
    return p;
}

namespace {
// Makes one shell word of any text. A single quote cannot be escaped inside single quotes, so the
// word is closed, an escaped quote added and the word reopened: it's becomes 'it'\''s'.
std::string quote(const std::string& a) {
    std::string quoted;
    for (char c : a) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return "'" + quoted + "'";
}

// Writes the script to a file; the command that runs `interpreter` on it.
std::string scriptCommand(const std::string& interpreter, const std::string& fileName, const std::string& script,
                          const std::vector<std::string>& args) {
    const auto file = scratchDir() / fileName;
    // The temporary stream closes at the end of this statement, so the script is completely on
    // disk before the interpreter starts.
    std::ofstream(file) << script;
    // The interpreter stays unquoted because Node's begins with a NODE_PATH assignment that the
    // shell has to interpret.
    std::string cmd = interpreter + " " + quote(file.string());
    SORONEA_GCC_FALSE_POSITIVE_BEGIN
    for (const auto& a : args) cmd += " " + quote(a);
    SORONEA_GCC_FALSE_POSITIVE_END
    return cmd;
}

// Runs `interpreter` on the script, `input` on its standard input; the exit code.
int runScript(const std::string& interpreter, const std::string& fileName, const std::string& script,
              const std::vector<std::string>& args, const std::string* input = nullptr) {
    const std::string cmd = scriptCommand(interpreter, fileName, script, args);
    if (!input) {
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    FILE* p = popen(cmd.c_str(), "w");
    if (!p) return -1;
    std::fwrite(input->data(), 1, input->size(), p);
    // Closing the pipe gives the script its end of input, then waits for it to exit. A shell ended
    // by a signal has no exit code and counts as -1.
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string nodeInterpreter() {
    return "NODE_PATH='" + std::string(SORONEA_SOURCE_DIR) + "/tests/node/node_modules' node";
}
}  // namespace

int runPython(const std::string& script, const std::vector<std::string>& args) {
    return runScript("/usr/bin/python3", "script.py", script, args);
}

int runNode(const std::string& script, const std::vector<std::string>& args) {
    return runScript(nodeInterpreter(), "script.js", script, args);
}

std::string writtenByNode(const std::string& script) {
    const auto dir = scratchDir().string();
    return runNode(script, {dir}) == 0 ? dir : std::string();
}

int runPython(const std::string& script, const std::vector<std::string>& args, const std::string& input) {
    return runScript("/usr/bin/python3", "script.py", script, args, &input);
}

int runNode(const std::string& script, const std::vector<std::string>& args, const std::string& input) {
    return runScript(nodeInterpreter(), "script.js", script, args, &input);
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace soronea::test
