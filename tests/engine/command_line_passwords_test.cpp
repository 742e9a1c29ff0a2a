#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/corpus.h"
#include "tests/support/protected_fixtures.h"

using namespace soronea::test;
namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct ToolRun {
    int code = -1;
    std::string out;  // stdout and stderr
};

// Runs a shell command with the environment variables set for it alone (never on its
// command line); stdin is not a terminal unless the command makes one.
ToolRun run(const std::string& cmd, const std::vector<std::pair<const char*, std::string>>& env = {}) {
    for (const auto& [name, value] : env) ::setenv(name, value.c_str(), 1);
    ToolRun r;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buf{};
        while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
        const int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    for (const auto& [name, value] : env) ::unsetenv(name);
    return r;
}

std::string writeText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

}  // namespace

// soronea-dump and soronea-diff take a protected input's password from --password-file
// (each line in turn), from SORONEA_PASSWORD1/2, or from the terminal without echo; with
// none of them and no terminal the file stays closed, and all-wrong passwords say so.
TEST(CommandLinePasswords, EachSourceOpensTheProtectedInput) {
    const fs::path dir = scratchDir();
    const std::string one = protectedXlsx((dir / "one.xlsx").string(), "s3cret");
    const std::string two = protectedXlsx((dir / "two.xlsx").string(), "zweite");
    const std::string dump = quoted(SORONEA_DUMP_EXE) + " --names ";
    const std::string both = writeText(dir / "both.txt", "wrong\r\ns3cret\nzweite\n");
    const std::string wrong = writeText(dir / "wrong.txt", "S3CRET\n");
    struct Case {
        const char* what;
        std::string cmd;
        std::vector<std::pair<const char*, std::string>> env;
        int code;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"a password file, a wrong line first", dump + "--password-file " + quoted(both) + " " + quoted(one) + " </dev/null",
         {}, 0, "表1\n表2\n"},
        {"the environment", dump + quoted(one) + " </dev/null", {{"SORONEA_PASSWORD1", "s3cret"}}, 0, "表1\n表2\n"},
        {"every password wrong", dump + "--password-file " + quoted(wrong) + " " + quoted(one) + " </dev/null", {}, 2,
         "ファイル1を開けません。パスワードが正しくありません。\n"},
        {"none, no terminal", dump + quoted(one) + " </dev/null", {}, 2,
         "ファイル1を開けません。パスワードで保護されています。\n"},
        {"a password file that is not there", dump + "--password-file " + quoted((dir / "none").string()) + " " + quoted(one),
         {}, 2, "パスワードファイルを読み込めません。ファイルが見つかりません（" + (dir / "none").string() + "）。\n"},
        {"a password file on a pipe", "printf 'wrong\\ns3cret\\n' | " + dump + "--password-file /dev/stdin " + quoted(one), {},
         0, "表1\n表2\n"},
        {"soronea-diff, one password for each side",
         quoted(SORONEA_DIFF_EXE) + " --quiet " + quoted(one) + " " + quoted(two) + " </dev/null",
         {{"SORONEA_PASSWORD1", "s3cret"}, {"SORONEA_PASSWORD2", "zweite"}}, 0, ""},
        {"soronea-diff, a password file for both",
         quoted(SORONEA_DIFF_EXE) + " --quiet --password-file " + quoted(both) + " " + quoted(one) + " " + quoted(two) +
             " </dev/null",
         {}, 0, ""},
        {"soronea-diff, side two without", quoted(SORONEA_DIFF_EXE) + " --quiet " + quoted(one) + " " + quoted(two) + " </dev/null",
         {{"SORONEA_PASSWORD1", "s3cret"}}, 2, "ファイル2を開けません。パスワードで保護されています。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun r = run(c.cmd, c.env);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
    }
}

// On a terminal the tool asks, again after a wrong password, and echoes nothing typed.
TEST(CommandLinePasswords, TheTerminalIsAskedWithoutEcho) {
    if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script(1) to make a terminal";
    const fs::path dir = scratchDir();
    const std::string one = protectedXlsx((dir / "one.xlsx").string(), "s3cret");
    // typed after the prompt: input queued before it would be echoed by the terminal itself
    const std::string typing = "(sleep 1; printf 'wrong\\n'; sleep 1; printf 's3cret\\n')";
    const ToolRun r = run(typing + " | script -qec " + quoted(quoted(SORONEA_DUMP_EXE) + " --names " + quoted(one)) +
                      " /dev/null");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("「one.xlsx.protected.xlsx」のパスワード："), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("パスワードが正しくありません。「one.xlsx.protected.xlsx」のパスワード："), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("表1"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("s3cret"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("wrong"), std::string::npos) << r.out;
}

// What is not a password file is refused with its reason before it costs anything:
// /dev/zero (one endless line), a folder, a line, lines or bytes past the bounds; a FIFO
// that nobody writes to is given up after its wait. The run then stops (exit 2).
TEST(CommandLinePasswords, APasswordFileIsBounded) {
    const fs::path dir = scratchDir();
    const std::string one = protectedXlsx((dir / "one.xlsx").string(), "s3cret");
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string manyLines;
    for (int k = 0; k < 1001; ++k) manyLines += "pw" + std::to_string(k) + "\n";
    std::string manyBytes;
    for (int k = 0; k < 70; ++k) manyBytes += std::string(1000, 'b') + "\n";
    const std::string reason = "パスワードファイルを読み込めません。";
    const struct {
        const char* what;
        std::string path;
        std::string out;
    } cases[] = {
        {"/dev/zero", "/dev/zero", reason + "通常のファイルではありません（/dev/zero）。\n"},
        {"a folder", dir.string(), reason + "通常のファイルではありません（" + dir.string() + "）。\n"},
        {"a long line", writeText(dir / "long.txt", "s3cret\n" + std::string(1025, 'x') + "\n"),
         reason + "行が長すぎます（1024バイトまで）（" + (dir / "long.txt").string() + "）。\n"},
        {"many lines", writeText(dir / "lines.txt", manyLines),
         reason + "行が多すぎます（1000行まで）（" + (dir / "lines.txt").string() + "）。\n"},
        {"many bytes", writeText(dir / "bytes.txt", manyBytes),
         reason + "ファイルが大きすぎます（65536バイトまで）（" + (dir / "bytes.txt").string() + "）。\n"},
        {"a FIFO without a writer", fifo, reason + "10秒待っても書き込まれません（" + fifo + "）。\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // soronea-dump and soronea-diff alike; one wait is enough to show that it ends
        const bool waits = c.path == fifo;
        for (const std::string& tool : {quoted(SORONEA_DUMP_EXE) + " --names " + quoted(one),
                                        quoted(SORONEA_DIFF_EXE) + " --quiet " + quoted(one) + " " + quoted(one)}) {
            const ToolRun r = run("timeout 60 " + tool + " --password-file " + quoted(c.path) + " </dev/null");
            EXPECT_EQ(r.code, 2) << tool;
            EXPECT_EQ(r.out, c.out) << tool;
            if (waits) break;
        }
    }
}
