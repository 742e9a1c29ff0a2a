/*
 * Checks how wildcard lookup, path resolution and folder splitting treat edge cases on a Linux
 * file system. The fixture tests build a scratch folder of files, folders and links and ask about
 * paths inside it, so their answers come from real directory entries. The other tests compare
 * plain strings for paths that need not exist. Tables of cases are walked with expectations that
 * carry on after a failure and print the input concerned.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/path_helpers.h"
#include "tests/support/corpus.h"

using namespace soronea::engine;
namespace fs = std::filesystem;

namespace {

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

// A folder of files that the wildcard and hidden-file rules tell apart.
class FileExistsTest : public ::testing::Test {
protected:
    // gtest makes a new fixture object and calls this before every test body, so no test sees
    // another's changes to the tree.
    void SetUp() override {
        dir = soronea::test::scratchDir();
        touch(dir / "book.xls");
        touch(dir / "Book2.XLS");
        touch(dir / "データ.csv");
        touch(dir / "[a].txt");
        touch(dir / ".hidden.xlsx");
        touch(dir / "readonly.ods");
        // With the write bits gone, a lookup that opened the file for writing would miss it unless
        // run as root.
        fs::permissions(dir / "readonly.ods", fs::perms::owner_read | fs::perms::group_read);
        // Named like a workbook so that its type, not its name, has to exclude it.
        fs::create_directory(dir / "folder.xlsx");
        fs::create_directory(dir / "sub");
        touch(dir / "sub" / "inner.xls");
        fs::create_symlink(dir / "book.xls", dir / "link.xls");
        // gone.xls is not created, so this link leads nowhere. Beside link.xls (to a file) and
        // dirlink.xlsm (to a folder) it shows that a link's target decides.
        fs::create_symlink(dir / "gone.xls", dir / "dangling.xls");
        fs::create_symlink(dir / "sub", dir / "dirlink.xlsm");
    }
    fs::path dir;
};

TEST_F(FileExistsTest, MatchesOrdinaryFilesOnly) {
    struct Case { std::string relative; bool expected; } cases[] = {
        {"book.xls", true},
        {"Book2.XLS", true},
        {"BOOK.xls", false},  // the file system's case rules
        {"readonly.ods", true},
        {"データ.csv", true},
        {"[a].txt", true},  // brackets are no pattern
        {"a.txt", false},
        {"*.xls", true},
        {"*.XLS", true},
        {"b??k.xls", true},
        {"b?k.xls", false},
        {"??.csv", false},
        {"???.csv", true},  // "?" is one character, not one byte
        {"*.csv", true},
        {"*.doc", false},
        {"*", true},
        {"*.xlsx", false},  // only a hidden file and a directory
        {".hidden.xlsx", false},
        {".*", false},
        {"folder.xlsx", false},
        {"sub", false},
        {"sub/", false},
        {"sub/inner.xls", true},
        {"s*/inner.xls", false},  // wildcards only in the last component
        {"sub/*.xls", true},
        {"link.xls", true},
        {"dangling.xls", false},
        {"dirlink.xlsm", false},
        {"*.xlsm", false},
        {"missing/book.xls", false},
        {".", false},
        {"..", false},
    };
    // Joining with / keeps a trailing slash, so "sub/" arrives with an empty last component.
    for (const auto& c : cases) EXPECT_EQ(FileExists((dir / c.relative).string()), c.expected) << c.relative;
}

TEST_F(FileExistsTest, EmptyPathMatchesNothing) {
    EXPECT_FALSE(FileExists(""));
}

TEST_F(FileExistsTest, RelativePathsSearchTheCurrentDirectory) {
    // The working directory belongs to the whole process and is put back at the end. An ASSERT
    // here would return before that line.
    const auto before = fs::current_path();
    fs::current_path(dir / "sub");
    EXPECT_TRUE(FileExists("inner.xls"));
    EXPECT_TRUE(FileExists("*.xls"));
    EXPECT_TRUE(FileExists("../book.xls"));
    EXPECT_FALSE(FileExists("book.xls"));
    EXPECT_EQ(ResolvePath("inner.xls"), (fs::current_path() / "inner.xls").string());
    fs::current_path(before);
}

TEST(PathHelpers, DirectoryOfCutsAfterTheLastSlash) {
    // The result keeps its slash, so a file name can be appended directly; "/data/sub/" comes back
    // whole because its last slash is its last character.
    struct Case { const char* path; const char* dir; } cases[] = {
        {"/data/book.xls", "/data/"},
        {"/home/u/比較/book.xls", "/home/u/比較/"},
        {"/book.xls", "/"},
        {"book.xls", ""},
        {"data/book.xls", "data/"},
        {"/data/sub/", "/data/sub/"},
        {"C:\\data\\book.xls", ""},  // a backslash is part of a Linux file name
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DirectoryOf(c.path), c.dir) << c.path;
}

TEST(PathHelpers, OnlyALeadingSlashMakesAPathAbsolute) {
    EXPECT_TRUE(IsAbsolutePath("/data/book.xls"));
    EXPECT_FALSE(IsAbsolutePath("data/book.xls"));
    EXPECT_FALSE(IsAbsolutePath("C:\\data\\book.xls"));
    EXPECT_FALSE(IsAbsolutePath(""));
    EXPECT_EQ(ResolvePath("/data/book.xls"), "/data/book.xls");
}

TEST(PathHelpers, WildcardsBacktrack) {
    // In "abcabd" the star first stops before "ab" at 0, fails on c against d, and must retry from
    // 3.
    struct Case { const char* name; const char* pattern; bool expected; } cases[] = {
        {"abcabd", "*abd", true}, {"aaa", "a*a*a", true}, {"aa", "a*a*a", false},
        {"x.tar.gz", "*.gz", true}, {"", "*", true}, {"", "?", false}, {"ab", "ab*", true},
        {"Book.xls", "book.xls", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.expected) << c.name << " " << c.pattern;
}

}  // namespace
