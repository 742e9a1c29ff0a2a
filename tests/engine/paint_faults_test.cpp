// soronea-diff --paint where the folder is hostile or the disk gives out: a link planted
// at a copy's name, a file-size limit, a full disk at the second copy. The run ends with
// a reason, leaves both copies or neither, and writes nothing outside its folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/corpus.h"

using namespace soronea::test;
namespace fs = std::filesystem;

namespace {

// A small book and a large one (its copy is some hundred kilobytes: random texts do not
// deflate), differing in B2.
constexpr const char* kScript = R"PY(
import random, sys
from openpyxl import Workbook
out = sys.argv[1]
random.seed(7)
for name, rows in (("P1", 3), ("P2", 6000)):
    wb = Workbook()
    ws = wb.active
    ws.title = "Data"
    ws["A1"], ws["B2"] = "name", 1 if name == "P1" else 2
    for r in range(3, rows + 3):
        ws.cell(r, 1, "".join(random.choice("abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(40)))
    wb.save(out + "/" + name + ".xlsx")
)PY";

const fs::path& books() {
    static const fs::path d = [] {
        const fs::path p = scratchDir();
        return runPython(kScript, {p.string()}) == 0 ? p : fs::path();
    }();
    return d;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

struct Result {
    int exitCode = -1;
    std::string out, err;
};

// Runs a shell command line, its stderr kept apart.
Result run(const std::string& command) {
    const fs::path err = scratchDir() / "stderr.txt";
    Result r;
    FILE* p = ::popen((command + " 2>" + quoted(err.string()) + " </dev/null").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = readText(err);
    return r;
}

std::string paintCommand(const fs::path& into) {
    return std::string(SORONEA_DIFF_EXE) + " --quiet --paint " + quoted(into.string()) + " " +
           quoted((books() / "P1.xlsx").string()) + " " + quoted((books() / "P2.xlsx").string());
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

}  // namespace

// Another user's link "1_P1.xlsx -> victim" in a sticky, world-writable folder: the run
// replaces the link with its copy and the victim keeps its contents.
TEST(PaintFaults, ALinkPlantedAtACopysNameIsReplacedNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    ASSERT_FALSE(books().empty());
    const fs::path dir = scratchDir();
    const fs::path shared = dir / "shared";
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    const fs::path victim = dir / "victim.conf";
    {
        FILE* f = std::fopen(victim.c_str(), "w");
        std::fputs("root only\n", f);
        std::fclose(f);
    }
    ::chmod(victim.c_str(), 0600);
    fs::create_symlink(victim, shared / "1_P1.xlsx");
    ASSERT_EQ(::lchown((shared / "1_P1.xlsx").c_str(), 4242, 4242), 0);

    const Result r = run(paintCommand(shared));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(readText(victim), "root only\n");
    EXPECT_FALSE(fs::is_symlink(shared / "1_P1.xlsx"));
    EXPECT_TRUE(fs::is_regular_file(shared / "1_P1.xlsx"));
    EXPECT_TRUE(fs::is_regular_file(shared / "2_P2.xlsx"));
}

// Under a file-size limit (ulimit -f) the write that passes it would be killed by SIGXFSZ,
// leaving its hidden file and no word: it fails instead, and the run says why.
TEST(PaintFaults, AFileSizeLimitEndsTheRunWithItsReasonAndLeavesNothing) {
    ASSERT_FALSE(books().empty());
    const fs::path into = scratchDir() / "painted";
    const Result r = run("prlimit --fsize=4096:4096 " + paintCommand(into));
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("」を保存できませんでした。ファイルサイズの上限を超えます。"), std::string::npos) << r.err;
    EXPECT_EQ(namesIn(into), std::vector<std::string>{});
}

// The second copy cannot be written: the first, already written, does not stay. With
// a full disk (a small tmpfs in a mount namespace of the run's own) the message names
// the cause; a file-size limit between the two copies' sizes fails the second alike.
TEST(PaintFaults, BothCopiesOrNeither) {
    ASSERT_FALSE(books().empty());
    const fs::path into = scratchDir() / "painted";
    fs::create_directories(into);
    {
        const Result r = run("prlimit --fsize=65536:65536 " + paintCommand(into));
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("「" + (into / "2_P2.xlsx").string() + "」を保存できませんでした。ファイルサイズの上限を超えます。"), std::string::npos)
            << r.err;
        EXPECT_EQ(namesIn(into), std::vector<std::string>{});
    }
    const Result unpainted = run(paintCommand(into));
    ASSERT_EQ(unpainted.exitCode, 1) << unpainted.err;
    ASSERT_LT(fs::file_size(into / "1_P1.xlsx"), 64u << 10);
    ASSERT_GT(fs::file_size(into / "2_P2.xlsx"), 128u << 10);
    fs::remove(into / "1_P1.xlsx");
    fs::remove(into / "2_P2.xlsx");

    if (::geteuid() != 0 || run("unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs " + quoted(into.string()) + "'")
                                    .exitCode != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: the full disk was not tried";
    // The listing is taken inside the namespace, where the tmpfs is.
    const Result r = run("unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs \"$0\" && \"$@\"; rc=$?; ls -A \"$0\"; "
                         "exit $rc' " +
                         quoted(into.string()) + " " + paintCommand(into));
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("」を保存できませんでした。ディスクの空き容量が足りません。"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}
