#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "engine/copy_to_temp.h"
#include "engine/run_comparison.h"
#include "tests/engine/fake_main_window.h"
#include "tests/support/corpus.h"

using namespace soronea;
using namespace soronea::test;
using engine::ComparisonSettings;
using engine::Side;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Both lists filled with one selected sheet each, both boxes holding paths.
FakeMainWindow windowFor(const std::string& path1, const std::string& path2) {
    FakeMainWindow w;
    w.setPath(Side::One, path1);
    w.setPath(Side::Two, path2);
    w.setList(Side::One, {"Sheet1"}, {0});
    w.setList(Side::Two, {"Sheet1"}, {0});
    return w;
}

}  // namespace

TEST(RunComparison, BothPathsEmptyAsksForTheFilesAndOpensNothing) {
    FakeMainWindow w = windowFor("", "");
    RecordingObserver observer;
    w.observer = &observer;
    ComparisonSettings s;
    s.gSameFile = true;
    engine::RunComparison(w, s);
    EXPECT_EQ(w.log, (std::vector<std::string>{"running:1", "status:比較ファイルを指定してください。", "running:0"}));
    EXPECT_TRUE(observer.events.empty());
    EXPECT_TRUE(s.gSameFile);  // the run ended before the same-file test
}

TEST(RunComparison, NoSelectedRowOnASideStopsBeforeOpening) {
    const auto dir = scratchDir();
    ScopedEnv tmp("TMPDIR", dir.c_str());
    writeFile(dir / "a.xlsx", "not read");
    struct Case {
        const char* what;
        std::vector<int> rows1, rows2;
        std::string path2;
        bool sameFile;
    } cases[] = {
        {"nothing selected on side 2", {0}, {}, "/nowhere/b.xlsx", false},
        {"nothing selected on side 1", {}, {0}, "/nowhere/b.xlsx", false},
        {"same path, nothing selected on side 2", {0}, {}, (dir / "a.xlsx").string(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "Temp_a.xlsx");
        FakeMainWindow w;
        w.setPath(Side::One, (dir / "a.xlsx").string());
        w.setPath(Side::Two, c.path2);
        w.setList(Side::One, {"S1", "S2"}, c.rows1);
        w.setList(Side::Two, {"S1", "S2"}, c.rows2);
        ComparisonSettings s;
        s.gSameFile = !c.sameFile;
        engine::RunComparison(w, s);
        EXPECT_EQ(w.statuses, (std::vector<std::string>{"比較するシートを選択してください。"}));
        EXPECT_TRUE(w.widths.empty());
        EXPECT_EQ(s.gSameFile, c.sameFile);
        // The copy is made before the selection test and stays.
        EXPECT_EQ(fs::exists(dir / "Temp_a.xlsx"), c.sameFile);
        EXPECT_EQ(w.pathText(Side::Two), c.path2);
    }
}

TEST(RunComparison, PathsThatOnlyNameTheSameFileAreTwoFiles) {
    const auto dir = scratchDir();
    ScopedEnv tmp("TMPDIR", dir.c_str());
    fs::create_directories(dir / "books");
    writeFile(dir / "books" / "a.xlsx", "x");
    const std::string path = (dir / "books" / "a.xlsx").string();
    for (const std::string& other : {(dir / "books" / "A.xlsx").string(), (dir / "books" / "." / "a.xlsx").string()}) {
        SCOPED_TRACE(other);
        FakeMainWindow w = windowFor(path, other);
        w.setList(Side::Two, {"Sheet1"}, {});
        ComparisonSettings s;
        s.gSameFile = true;
        engine::RunComparison(w, s);
        EXPECT_FALSE(s.gSameFile);
        EXPECT_FALSE(fs::exists(dir / "Temp_a.xlsx"));
    }
}

TEST(RunComparison, AWorkbookThatCannotBeOpenedIsReportedAndTheRunLetsGo) {
    const auto dir = scratchDir();
    writeFile(dir / "notes.bin", "plain words, no workbook");
    writeFile(dir / "locked.xlsx", "x");
    ::chmod((dir / "locked.xlsx").c_str(), 0);
    const bool canReadLocked = ::access((dir / "locked.xlsx").c_str(), R_OK) == 0;  // root reads anyway
    struct Case {
        const char* what;
        std::string path1, path2;
        std::string status;
    } cases[] = {
        {"missing file 1", (dir / "missing.xlsx").string(), "/also/missing.xlsx",
         "ファイル1を開けません：ファイルが見つかりません"},
        {"empty path 1", "", (dir / "missing.xlsx").string(), "ファイル1を開けません：ファイルが見つかりません"},
        {"unreadable file 1", (dir / "locked.xlsx").string(), "/b.xlsx", "ファイル1を開けません：アクセスが拒否されました"},
        {"no workbook format", (dir / "notes.bin").string(), "/b.xlsx", "ファイル1を開けません：対応していない形式です"},
    };
    for (const auto& c : cases) {
        if (canReadLocked && c.path1.find("locked") != std::string::npos) continue;
        SCOPED_TRACE(c.what);
        FakeMainWindow w = windowFor(c.path1, c.path2);
        RecordingObserver observer;
        w.observer = &observer;
        ComparisonSettings s;
        engine::RunComparison(w, s);
        EXPECT_EQ(w.statuses, (std::vector<std::string>{"", c.status}));
        EXPECT_EQ(w.widths, (std::vector<int>{0}));
        EXPECT_EQ(w.running, (std::vector<bool>{true, false}));
        EXPECT_TRUE(observer.events.empty());
    }
}

TEST(RunComparison, ATemporaryCopyThatCannotBeMadeIsReported) {
    const auto dir = scratchDir();
    writeFile(dir / "a.xlsx", "x");
    fs::create_directories(dir / "blocked" / "Temp_a.xlsx");
    struct Case {
        const char* what;
        std::string tmpdir, source;
        std::string status;
    } cases[] = {
        {"the folder is missing", (dir / "nowhere").string(), (dir / "a.xlsx").string(),
         "一時ファイルを作成できません：一時フォルダが見つかりません"},
        {"the source is missing", dir.string(), (dir / "gone.xlsx").string(),
         "一時ファイルを作成できません：ファイルが見つかりません"},
        {"a folder has the copy's name", (dir / "blocked").string(), (dir / "a.xlsx").string(),
         "一時ファイルを作成できません：同じ名前のフォルダがあります"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv tmp("TMPDIR", c.tmpdir.c_str());
        FakeMainWindow w = windowFor(c.source, c.source);
        ComparisonSettings s;
        engine::RunComparison(w, s);
        EXPECT_EQ(w.statuses, (std::vector<std::string>{c.status}));
        EXPECT_EQ(w.running, (std::vector<bool>{true, false}));
        // Nothing half-made is left beside the copy's place.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(c.tmpdir, ec))
            EXPECT_EQ(e.path().filename().string().rfind(".Temp_partial", 0), std::string::npos) << e.path();
    }
}

TEST(CopyToTemp, CopiesIntoTheTemporaryFolderReplacingAnOldCopy) {
    const auto dir = scratchDir();
    fs::create_directories(dir / "tmp");
    ScopedEnv tmp("TMPDIR", (dir / "tmp").c_str());
    writeFile(dir / "sales.xlsx", "new contents");
    writeFile(dir / "tmp" / "Temp_sales.xlsx", "an older copy, longer than the new one");
    const std::string copy = engine::CopyToTemp((dir / "sales.xlsx").string());
    EXPECT_EQ(copy, (dir / "tmp" / "Temp_sales.xlsx").string());
    EXPECT_EQ(readFile(copy), "new contents");
    EXPECT_EQ(readFile(dir / "sales.xlsx"), "new contents");
}

TEST(CopyToTemp, ANameWithoutAFolderIsTakenWhole) {
    const auto dir = scratchDir();
    fs::create_directories(dir / "tmp");
    ScopedEnv tmp("TMPDIR", (dir / "tmp").c_str());
    writeFile(dir / "plain.csv", "1,2");
    const auto cwd = fs::current_path();
    fs::current_path(dir);
    const std::string copy = engine::CopyToTemp("plain.csv");
    fs::current_path(cwd);
    EXPECT_EQ(copy, (dir / "tmp" / "Temp_plain.csv").string());
    EXPECT_EQ(readFile(copy), "1,2");
}

TEST(CopyToTemp, TheFolderIsTmpdirElseTmp) {
    {
        ScopedEnv tmp("TMPDIR", nullptr);
        EXPECT_EQ(engine::temporaryFolder(), "/tmp");
    }
    {
        ScopedEnv tmp("TMPDIR", "");
        EXPECT_EQ(engine::temporaryFolder(), "/tmp");
    }
    {
        ScopedEnv tmp("TMPDIR", "/var/tmp/");
        EXPECT_EQ(engine::temporaryFolder(), "/var/tmp");
    }
}

TEST(CopyToTemp, ALinkPlantedUnderTheCopysNameIsReplacedNotWrittenThrough) {
    const auto dir = scratchDir();
    fs::create_directories(dir / "tmp");
    ScopedEnv tmp("TMPDIR", (dir / "tmp").c_str());
    writeFile(dir / "a.xlsx", "copy me");
    writeFile(dir / "victim", "keep me");
    fs::create_symlink(dir / "victim", dir / "tmp" / "Temp_a.xlsx");
    const std::string copy = engine::CopyToTemp((dir / "a.xlsx").string());
    EXPECT_EQ(readFile(dir / "victim"), "keep me");
    EXPECT_FALSE(fs::is_symlink(copy));
    EXPECT_EQ(readFile(copy), "copy me");
}
