// What leaves a reader when the machine, not the file, gives out: the typed open error,
// as for any other file that cannot be opened.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <fstream>
#include <functional>
#include <string>

#include "excel/open_error.h"
#include "excel/sanitizer_build.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;

namespace {

// The address space this process has mapped now, in bytes.
std::uint64_t mappedBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * std::uint64_t(::sysconf(_SC_PAGESIZE));
}

// Opens `path` in a child process whose address space may grow by `headroom` bytes only;
// the child's exit code says what left the reader: 0 TooLarge from running out of memory,
// 1 another open error, 2 the workbook opened, anything else a crash.
int openWithLittleMemory(const std::string& path, std::uint64_t headroom) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{mappedBytes() + headroom, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        try {
            readWorkbook(path);
            ::_exit(2);
        } catch (const OpenError& e) {
            ::_exit(e.failure() == OpenFailure::TooLarge && e.where() == "out of memory" ? 0 : 1);
        }
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(ReaderFailures, RunningOutOfMemoryIsATooLargeOpenError) {
#if SORONEA_SANITIZED
    GTEST_SKIP() << "the sanitizer reserves more address space than any limit would leave";
#endif
    const auto dir = soronea::test::scratchDir();
    // Far inside the cell bounds, far beyond what 16 MB more of address space holds.
    const std::string csv = (dir / "wide.csv").string();
    {
        std::ofstream out(csv, std::ios::binary);
        const std::string row = [] {
            std::string r;
            for (int c = 0; c < 100; ++c) r += "12345,";
            r.back() = '\n';
            return r;
        }();
        for (int r = 0; r < 25'000; ++r) out << row;
    }
    const std::string xlsx = (dir / "wide.xlsx").string();
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* wb = workbook_new_opt(xlsx.c_str(), &options);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
        for (lxw_row_t r = 0; r < 20'000; ++r)
            for (lxw_col_t c = 0; c < 100; ++c) worksheet_write_number(ws, r, c, r * 100.0 + c, nullptr);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    for (const std::string& path : {csv, xlsx}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(openWithLittleMemory(path, 16u << 20), 0);
        // With room enough the same file opens: the failure was the memory's.
        EXPECT_EQ(openWithLittleMemory(path, 4ull << 30), 2);
    }
}
