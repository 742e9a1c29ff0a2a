/*
 * Runs whole comparisons against a fake window and checks what the user would see: status lines,
 * bar widths, painted cells and the instance handed over at the end. Most tests fill the window's
 * paths and selected rows, attach an observer, run, then read back the window's log and the
 * observer's events. The CopyToTemp tests check the temporary copy by itself, which a run needs
 * when both paths name one file. TMPDIR and the working directory belong to the whole process, so
 * tests that change them put them back. Sample workbooks are built on first use and shared by the
 * later tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "engine/copy_to_temp.h"
#include "engine/run_comparison.h"
#include "excel/xlsb/biff12_records.h"
#include "excel/gcc_false_positive.h"
#include "tests/engine/fake_main_window.h"
#include "tests/support/corpus.h"
#include "tests/support/xlsb_package.h"

using namespace soronea;
using namespace soronea::test;
using engine::ComparisonSettings;
using engine::Side;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // A null value removes the variable, which differs from setting it to "". The old value is
    // copied before the change, because setenv may invalidate the pointer that getenv returned.
    // The environment is shared by all threads, so make this object before starting any and let it
    // go after they are joined.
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
    // Held as a pointer, not a copy: the name must outlive this object. The tests pass string
    // literals.
    const char* name_;
    // Empty means that the variable was not set before, so the destructor removes it instead of
    // leaving it set to "".
    std::optional<std::string> old_;
};

// The stream is a temporary that closes at the end of the statement, so the bytes have left its
// buffer before the caller goes on to read the file.
void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// dir/a/book.csv and dir/b/book.csv, holding `a` and `b`.
void writeSameNamedFiles(const fs::path& dir, const std::string& a, const std::string& b) {
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    writeFile(dir / "a" / "book.csv", a);
    writeFile(dir / "b" / "book.csv", b);
}

// The private folders of temporary copies still in `dir`.
int copiesLeftIn(const fs::path& dir) {
    int n = 0;
    // With the error code, a folder that does not exist counts as zero copies instead of throwing.
    // The case of a missing temporary folder relies on this.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind("soronea-", 0) == 0) ++n;
    return n;
}

// A file that cannot be opened gives an empty string, so comparing with non-empty text also shows
// that the file is there.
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
    const auto r = runComparison(w, s);
    // The whole log is compared, not just the statuses: it would also hold "width:" and "events"
    // entries, so this shows that the bar was not touched and no events were let through.
    EXPECT_EQ(w.log, (std::vector<std::string>{"status:比較ファイルを指定してください。"}));
    EXPECT_TRUE(observer.events.empty());
    EXPECT_FALSE(r.sameFile);  // the run ended before the same-file test
    EXPECT_EQ(r.end, engine::RunEnd::Failed);
}

TEST(RunComparison, NoSelectedRowOnASideStopsBeforeOpening) {
    const auto dir = scratchDir();
    ScopedEnv tmp("TMPDIR", dir.c_str());
    // These bytes are no workbook, and /nowhere/b.xlsx does not exist. Had the run gone on to open
    // either, the status would be about the file and not about the selection.
    writeFile(dir / "a.xlsx", "not read");
    // The expected sameFile value shows the order inside a run: the same-file test comes before
    // the selection test, so the third case reports true although it stops for want of a selected
    // row.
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
        FakeMainWindow w;
        w.setPath(Side::One, (dir / "a.xlsx").string());
        w.setPath(Side::Two, c.path2);
        w.setList(Side::One, {"S1", "S2"}, c.rows1);
        w.setList(Side::Two, {"S1", "S2"}, c.rows2);
        ComparisonSettings s;
        const auto r = runComparison(w, s);
        EXPECT_EQ(w.statuses, (std::vector<std::string>{"比較するシートを選択してください。"}));
        EXPECT_TRUE(w.widths.empty());
        EXPECT_EQ(r.sameFile, c.sameFile);
        // The copy was made before the selection test and went with the run.
        EXPECT_EQ(copiesLeftIn(dir), 0);
        // The run works on the copy under another path, but the text the user typed for side two
        // must stay as it was.
        EXPECT_EQ(w.pathText(Side::Two), c.path2);
    }
}

TEST(RunComparison, OneFileIsKnownByItsIdentityNotItsSpelling) {
    const auto dir = scratchDir();
    ScopedEnv tmp("TMPDIR", dir.c_str());
    fs::create_directories(dir / "books");
    writeFile(dir / "books" / "a.xlsx", "x");
    writeFile(dir / "books" / "copy.xlsx", "x");
    fs::create_symlink(dir / "books" / "a.xlsx", dir / "link.xlsx");
    // A hard link is a second name for the same file, with no link to resolve, so comparing
    // cleaned-up path strings would miss it. The test needs the file's identity as the file system
    // knows it.
    fs::create_hard_link(dir / "books" / "a.xlsx", dir / "hard.xlsx");
    const fs::path before = fs::current_path();
    // The spellings "a.xlsx" and "./a.xlsx" mean the file in books just while that is the working
    // directory. It is restored after the loop because later tests share the process.
    fs::current_path(dir / "books");
    const std::string path = (dir / "books" / "a.xlsx").string();
    const struct {
        std::string other;
        bool sameFile;
    } cases[] = {
        {(dir / "books" / "." / "a.xlsx").string(), true},
        {"a.xlsx", true},
        {"./a.xlsx", true},
        {(dir / "link.xlsx").string(), true},
        {(dir / "hard.xlsx").string(), true},
        {(dir / "books" / "A.xlsx").string(), false},  // another name, no file
        {(dir / "books" / "copy.xlsx").string(), false},  // equal bytes, another file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        FakeMainWindow w = windowFor(path, c.other);
        // With nothing selected on side two the run ends before opening, so the one-byte files
        // need not be workbooks. The same-file answer is already set by then, and a copy has been
        // made in the true cases.
        w.setList(Side::Two, {"Sheet1"}, {});
        ComparisonSettings s;
        EXPECT_EQ(runComparison(w, s).sameFile, c.sameFile);
        EXPECT_EQ(copiesLeftIn(dir), 0);
        // The copy belongs in a folder of its own, not directly in the temporary folder under its
        // plain name.
        EXPECT_FALSE(fs::exists(dir / "Temp_a.xlsx"));
    }
    fs::current_path(before);
}

TEST(RunComparison, AWorkbookThatCannotBeOpenedIsReportedAndTheRunLetsGo) {
    const auto dir = scratchDir();
    writeFile(dir / "notes.bin", "plain words, no workbook");
    writeFile(dir / "locked.xlsx", "x");
    ::chmod((dir / "locked.xlsx").c_str(), 0);
    // No program ever writes into it: opening it must not wait for one.
    ASSERT_EQ(::mkfifo((dir / "pipe.xlsx").c_str(), 0600), 0);
    const std::string pipe = (dir / "pipe.xlsx").string();
    // Mode 0 does not stop root from reading, so the "locked" case cannot fail as expected there.
    // It is the one case skipped; the others do not depend on who runs the test.
    const bool canReadLocked = ::access((dir / "locked.xlsx").c_str(), R_OK) == 0;  // root reads anyway
    struct Case {
        const char* what;
        std::string path1, path2;
        std::string status;
    } cases[] = {
        {"missing file 1", (dir / "missing.xlsx").string(), "/also/missing.xlsx",
         "ファイル1を開けません。ファイルが見つかりません。"},
        {"empty path 1", "", (dir / "missing.xlsx").string(), "ファイル1を開けません。ファイルが見つかりません。"},
        {"unreadable file 1", (dir / "locked.xlsx").string(), "/b.xlsx", "ファイル1を開けません。アクセスが拒否されました。"},
        {"no workbook format", (dir / "notes.bin").string(), "/b.xlsx", "ファイル1を開けません。対応していないファイル形式です。"},
        {"a pipe as file 1", pipe, "/b.xlsx", "ファイル1を開けません。通常のファイルではありません。"},
        // Both are read at once; the second side's failure waits for the first side's.
        {"missing file 1 beside a pipe", (dir / "missing.xlsx").string(), pipe,
         "ファイル1を開けません。ファイルが見つかりません。"},
    };
    for (const auto& c : cases) {
        if (canReadLocked && c.path1.find("locked") != std::string::npos) continue;
        SCOPED_TRACE(c.what);
        FakeMainWindow w = windowFor(c.path1, c.path2);
        RecordingObserver observer;
        w.observer = &observer;
        ComparisonSettings s;
        runComparison(w, s);
        // The sequence is the cleared line, the notice that files are being read, then the reason.
        // Where both sides fail, the reason is that of file 1, whichever side failed sooner.
        EXPECT_EQ(w.statuses, (std::vector<std::string>{"", "ファイル読み込み中", c.status}));
        // The bar is set to zero once at the start and does not move, as no file got far enough to
        // report progress.
        EXPECT_EQ(w.widths, (std::vector<int>{0}));
        EXPECT_TRUE(observer.events.empty());
    }
}

TEST(RunComparison, ASameFileRunSaysWhetherTheSourceOrTheCopyFailed) {
    const auto dir = scratchDir();
    writeFile(dir / "a.xlsx", "x");
    fs::create_directories(dir / "a folder.xlsx");
    ::mkfifo((dir / "pipe.xlsx").c_str(), 0600);
    // Each case gives one source for both sides, so the run has to copy it first. The first case
    // has a good source and no temporary folder; the other three have a good folder and a source
    // that cannot be copied. The message must tell these two kinds apart.
    struct Case {
        const char* what;
        std::string tmpdir, source;
        std::string status;
    } cases[] = {
        {"the folder is missing", (dir / "nowhere").string(), (dir / "a.xlsx").string(),
         "一時ファイルを作成できません。一時フォルダが見つかりません。"},
        {"the source is missing", dir.string(), (dir / "gone.xlsx").string(),
         "ファイル1を開けません。ファイルが見つかりません。"},
        {"the source is a folder", dir.string(), (dir / "a folder.xlsx").string(),
         "ファイル1を開けません。通常のファイルではありません。"},
        {"the source is a FIFO", dir.string(), (dir / "pipe.xlsx").string(),
         "ファイル1を開けません。通常のファイルではありません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made inside the loop, so that the variable is back to its old value before the next case
        // sets its own.
        ScopedEnv tmp("TMPDIR", c.tmpdir.c_str());
        FakeMainWindow w = windowFor(c.source, c.source);
        ComparisonSettings s;
        runComparison(w, s);
        // There is one status and no reading notice: copying comes before opening, so a failed
        // copy ends the run earlier than a file that cannot be opened.
        EXPECT_EQ(w.statuses, (std::vector<std::string>{c.status}));
        // Nothing half-made is left behind.
        EXPECT_EQ(copiesLeftIn(c.tmpdir), 0);
    }
}

// Two files of one name, each compared with itself at the same moment: each run reads
// its own copy, and a file equal to itself has no differences.
TEST(RunComparison, SameFileRunsOfSameNamedFilesAtOnceEachCompareTheirOwnFile) {
    const auto dir = scratchDir();
    // Set before the two threads start and restored after they are joined, since changing the
    // environment while another thread reads it is not safe.
    ScopedEnv tmp("TMPDIR", dir.c_str());
    // The two files differ in shape and values, two rows of three against three rows of two. If a
    // run took the other thread's copy, cells would be painted and the run would be recorded as
    // failed.
    writeSameNamedFiles(dir, "1,2,3\n4,5,6\n", "7,8\n9,10\n11,12\n");
    // Each thread collects its failures in a vector of its own, so no lock is needed, and the test
    // thread asserts on them after the joins. Twenty rounds make it likely that runs of the two
    // threads overlap.
    auto runs = [&](const fs::path& file, std::vector<std::string>& failures) {
        for (int i = 0; i < 20; ++i) {
            FakeMainWindow w = windowFor(file.string(), file.string());
            w.setList(Side::One, {"book"}, {0});
            w.setList(Side::Two, {"book"}, {0});
            RecordingObserver observer;
            w.observer = &observer;
            ComparisonSettings s;
            runComparison(w, s);
            // This check also guards the access to shown[0] below: a run that showed nothing is
            // recorded with its last status and skipped.
            if (observer.shown.size() != 1 || w.statuses.back() != "待機中") {
                failures.push_back(file.string() + ": " + w.statuses.back());
                continue;
            }
            if (!observer.shown[0]->Workbooks().Item(1).Sheets().Item(1).data().marks().empty())
                failures.push_back(file.string() + ": cells painted");
        }
    };
    std::vector<std::string> failuresA, failuresB;
    std::thread a(runs, dir / "a" / "book.csv", std::ref(failuresA));
    std::thread b(runs, dir / "b" / "book.csv", std::ref(failuresB));
    a.join();
    b.join();
    // The streamed message is evaluated just when the expectation fails, so front() is not called
    // on an empty vector.
    EXPECT_TRUE(failuresA.empty()) << failuresA.front();
    EXPECT_TRUE(failuresB.empty()) << failuresB.front();
    EXPECT_EQ(copiesLeftIn(dir), 0);
}

TEST(CopyToTemp, CopiesIntoAFolderOfItsOwnRemovedWithTheCopy) {
    const auto dir = scratchDir();
    fs::create_directories(dir / "tmp");
    ScopedEnv tmp("TMPDIR", (dir / "tmp").c_str());
    writeFile(dir / "sales.xlsx", "new contents");
    // what another run or user put under the copy's name stays theirs
    writeFile(dir / "tmp" / "Temp_sales.xlsx", "someone else's");
    // Declared outside the block so that the folder's name outlives the copy. The end of the block
    // destroys the copy, and the check after it shows that the folder went with it.
    fs::path folder;
    {
        const engine::TemporaryCopy copy = engine::CopyToTemp((dir / "sales.xlsx").string());
        const fs::path path = copy.path();
        folder = path.parent_path();
        EXPECT_EQ(path.filename(), "Temp_sales.xlsx");
        EXPECT_EQ(folder.parent_path(), dir / "tmp");
        // Exactly read, write and search for the owner, mode 0700: other users can neither list
        // the folder nor open the copy in it.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(readFile(path), "new contents");
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(readFile(dir / "tmp" / "Temp_sales.xlsx"), "someone else's");
    EXPECT_EQ(readFile(dir / "sales.xlsx"), "new contents");
}

TEST(CopyToTemp, ANameWithoutAFolderIsTakenWhole) {
    const auto dir = scratchDir();
    fs::create_directories(dir / "tmp");
    ScopedEnv tmp("TMPDIR", (dir / "tmp").c_str());
    writeFile(dir / "plain.csv", "1,2");
    const auto cwd = fs::current_path();
    fs::current_path(dir);
    const engine::TemporaryCopy copy = engine::CopyToTemp("plain.csv");
    // Restored before the checks, so the copy is read from the old working directory: its path
    // must not depend on the folder in which it was made.
    fs::current_path(cwd);
    EXPECT_EQ(fs::path(copy.path()).filename(), "Temp_plain.csv");
    EXPECT_EQ(readFile(copy.path()), "1,2");
}

TEST(CopyToTemp, TwoSameNamedFilesHaveTheirOwnCopiesAtOnce) {
    const auto dir = scratchDir();
    ScopedEnv tmp("TMPDIR", dir.c_str());
    writeSameNamedFiles(dir, "a", "b");
    // Both copies are alive at the same time, which is what forces two folders: their file names
    // are the same, "Temp_book.csv".
    const engine::TemporaryCopy a = engine::CopyToTemp((dir / "a" / "book.csv").string());
    const engine::TemporaryCopy b = engine::CopyToTemp((dir / "b" / "book.csv").string());
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(readFile(a.path()), "a");
    EXPECT_EQ(readFile(b.path()), "b");
}

// A name of 251 bytes leaves no room for "Temp_" in a folder entry's 255.
TEST(CopyToTemp, ANameTooLongForThePrefixStillGetsACopyOfItsKind) {
    const auto dir = scratchDir();
    ScopedEnv tmp("TMPDIR", dir.c_str());
    std::string stem = "x";
    while (stem.size() + 3 <= 247) stem += "表";  // three bytes each: a cut must not split one
    // The stem is one byte and 82 characters of three bytes, 1 + 246 = 247, so the name has 251
    // bytes and would have 256 with the prefix. Dropping one whole character would give 253, which
    // fits.
    const std::string name = stem + ".csv";
    ASSERT_LE(name.size(), 255u);
    ASSERT_GT(name.size() + 5, 255u);
    fs::create_directories(dir / "in");
    writeFile(dir / "in" / name, "1,2");
    const engine::TemporaryCopy copy = engine::CopyToTemp((dir / "in" / name).string());
    const std::string copyName = fs::path(copy.path()).filename().string();
    EXPECT_LE(copyName.size(), 255u);
    // The prefix and the start of the name must survive, and the check after this one wants a
    // whole character right before ".csv". A cut in the middle of a character would leave stray
    // bytes there. The ending must stay because it tells the kind of file.
    EXPECT_EQ(copyName.rfind("Temp_x表", 0), 0u) << copyName;
    EXPECT_TRUE(copyName.ends_with("表.csv")) << copyName;
    EXPECT_EQ(readFile(copy.path()), "1,2");
}

TEST(CopyToTemp, TheFolderIsTmpdirElseTmp) {
    {
        ScopedEnv tmp("TMPDIR", nullptr);
        EXPECT_EQ(engine::temporaryFolder(), "/tmp");
    }
    {
        // Set but empty counts as not set; taken literally, it would give paths that begin at the
        // root folder.
        ScopedEnv tmp("TMPDIR", "");
        EXPECT_EQ(engine::temporaryFolder(), "/tmp");
    }
    {
        // The closing slash is dropped, so the result can be compared with a parent path and
        // joined to a name without doubling it.
        ScopedEnv tmp("TMPDIR", "/var/tmp/");
        EXPECT_EQ(engine::temporaryFolder(), "/var/tmp");
    }
}

TEST(CopyToTemp, ALinkPlantedUnderTheCopysNameIsNeitherFollowedNorReplaced) {
    const auto dir = scratchDir();
    fs::create_directories(dir / "tmp");
    ScopedEnv tmp("TMPDIR", (dir / "tmp").c_str());
    writeFile(dir / "a.xlsx", "copy me");
    writeFile(dir / "victim", "keep me");
    // Writing through this link would overwrite "victim", and replacing it would destroy an entry
    // that the run did not make. The checks below cover both, and that the copy itself is a plain
    // file with the right contents.
    fs::create_symlink(dir / "victim", dir / "tmp" / "Temp_a.xlsx");
    const engine::TemporaryCopy copy = engine::CopyToTemp((dir / "a.xlsx").string());
    EXPECT_EQ(readFile(dir / "victim"), "keep me");
    EXPECT_TRUE(fs::is_symlink(dir / "tmp" / "Temp_a.xlsx"));
    EXPECT_FALSE(fs::is_symlink(copy.path()));
    EXPECT_EQ(readFile(copy.path()), "copy me");
}

namespace {

// Each sheet holds its own name in A1 and a number in B3, so two sheets of different names always
// differ at (1, 1), and at (3, 2) when their numbers differ. 一 and 甲 both hold 1, so that pair
// differs in A1 alone.
constexpr const char* kBooksScript = R"PY(
import sys
from openpyxl import Workbook
out = sys.argv[1]
def book(path, sheets):
    wb = Workbook()
    wb.remove(wb.active)
    for name, number in sheets:
        ws = wb.create_sheet(name)
        ws["A1"] = name
        ws["B3"] = number
    wb.save(path)
book(out + "/three.xlsx", [("一", 1), ("二", 2), ("三", 3)])
book(out + "/two.xlsx", [("甲", 1), ("乙", 5)])
)PY";

// The script runs once, on first use, and later callers share the folder. An empty path means that
// Python or openpyxl failed, which REQUIRE_BOOKS turns into a test failure.
const fs::path& books() {
    static const fs::path dir = [] {
        const fs::path d = scratchDir();
        return runPython(kBooksScript, {d.string()}) == 0 ? d : fs::path();
    }();
    return dir;
}

// A macro and not a function, because FAIL() returns from the function it stands in: here that
// must be the test itself, or it would go on without its files.
#define REQUIRE_BOOKS() \
    if (books().empty()) FAIL() << "python3-openpyxl could not write the workbooks"

const std::vector<std::string> kThree{"一", "二", "三"};
const std::vector<std::string> kTwo{"甲", "乙"};

// The sheet number starts at 1, as in Item. The cells come out as row and column, also from 1, in
// the order in which the marks are walked, so expected lists must be written in that order.
std::vector<std::pair<std::uint32_t, std::uint32_t>> paintedCells(excel::Workbook& wb, int sheet) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    const auto& marks = wb.Sheets().Item(sheet).data().marks();
    for (auto at = marks.first(); at; at = marks.next(*at)) out.emplace_back(at->row, at->col);
    return out;
}

using Cells = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// A window over three.xlsx and two.xlsx with the given rows selected.
FakeMainWindow booksWindow(const std::string& file1, std::vector<int> rows1, const std::string& file2,
                           std::vector<int> rows2) {
    FakeMainWindow w;
    w.setPath(Side::One, (books() / file1).string());
    w.setPath(Side::Two, (books() / file2).string());
    // The listed names follow from the file name, so that they agree with the sheets in the file;
    // the run stops if a selected one does not.
    w.setList(Side::One, file1 == "three.xlsx" ? kThree : kTwo, std::move(rows1));
    w.setList(Side::Two, file2 == "three.xlsx" ? kThree : kTwo, std::move(rows2));
    return w;
}

}  // namespace

TEST(RunComparisonOnFiles, PairsBySelectionOrderPaintsAndHandsTheInstanceOver) {
    REQUIRE_BOOKS();
    // Pairs are formed by place in the selection, not by row number. Rows 0 and 2 against row 1
    // give the one pair 一 and 乙: the names differ, and so do 1 and 5, hence (1, 1) and (3, 2). The
    // third sheet has no partner and stays unpainted.
    struct Case {
        const char* what;
        std::vector<int> rows1, rows2;
        std::vector<std::string> statuses;
        std::vector<Cells> painted1;  // sheets 1..3 of three.xlsx
        std::vector<Cells> painted2;  // sheets 1..2 of two.xlsx
    } cases[] = {
        {"rows 0 and 2 with row 1",
         {0, 2},
         {1},
         {"", "ファイル読み込み中", "[一]と[乙]を比較中", "待機中"},
         {{{1, 1}, {3, 2}}, {}, {}},
         {{}, {{1, 1}, {3, 2}}}},
        {"three with two",
         {0, 1, 2},
         {0, 1},
         {"", "ファイル読み込み中", "[一]と[甲]を比較中", "[二]と[乙]を比較中", "待機中"},
         {{{1, 1}}, {{1, 1}, {3, 2}}, {}},
         {{{1, 1}}, {{1, 1}, {3, 2}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMainWindow w = booksWindow("three.xlsx", c.rows1, "two.xlsx", c.rows2);
        RecordingObserver observer;
        w.observer = &observer;
        ComparisonSettings s;
        const auto r = runComparison(w, s);
        EXPECT_EQ(w.statuses, c.statuses);
        EXPECT_FALSE(r.sameFile);
        EXPECT_EQ(r.end, engine::RunEnd::Shown);
        EXPECT_EQ(w.widths.front(), 0);
        EXPECT_EQ(w.widths.back(), 0);
        EXPECT_EQ(observer.events,
                  (std::vector<std::string>{"shown", "activated:three.xlsx", "activated:two.xlsx"}));
        ASSERT_EQ(observer.shown.size(), 1u);
        excel::Application& app = *observer.shown[0];
        EXPECT_TRUE(app.Visible());
        ASSERT_EQ(app.Workbooks().Count(), 2);
        // File 2 is activated last, as the events above show, so it is the active workbook at the
        // hand-over.
        EXPECT_EQ(app.ActiveWorkbook(), &app.Workbooks().Item(2));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(paintedCells(app.Workbooks().Item(1), i + 1), c.painted1[i]) << i;
        for (int i = 0; i < 2; ++i) EXPECT_EQ(paintedCells(app.Workbooks().Item(2), i + 1), c.painted2[i]) << i;
    }
}

TEST(RunComparisonOnFiles, OneFileTwiceComparesWithACopyAndLeavesTheMarksInTheFile) {
    REQUIRE_BOOKS();
    const auto tmp = scratchDir();
    ScopedEnv env("TMPDIR", tmp.c_str());
    // A file of the copy's name, of other contents, is neither read nor replaced.
    writeFile(tmp / "Temp_three.xlsx", "left over");
    // Different sheets of one file are chosen so that there is something to paint: a sheet
    // compared with itself would have no marks.
    FakeMainWindow w = booksWindow("three.xlsx", {0}, "three.xlsx", {1});
    RecordingObserver observer;
    w.observer = &observer;
    const ComparisonSettings s;
    EXPECT_TRUE(runComparison(w, s).sameFile);
    EXPECT_EQ(w.statuses, (std::vector<std::string>{"", "ファイル読み込み中", "[一]と[二]を比較中", "待機中"}));
    EXPECT_EQ(w.pathText(Side::Two), (books() / "three.xlsx").string());
    EXPECT_EQ(readFile(tmp / "Temp_three.xlsx"), "left over");
    EXPECT_EQ(copiesLeftIn(tmp), 0);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"shown", "activated:three.xlsx", "activated:Temp_three.xlsx",
                                                         "closing:Temp_three.xlsx"}));
    ASSERT_EQ(observer.shown.size(), 1u);
    excel::Application& app = *observer.shown[0];
    // The copy was shown, activated and then closed, so one workbook is left, and that is the
    // user's own file.
    ASSERT_EQ(app.Workbooks().Count(), 1);
    excel::Workbook& file = app.Workbooks().Item(1);
    EXPECT_EQ(file.Name(), "three.xlsx");
    EXPECT_EQ(paintedCells(file, 1), (Cells{{1, 1}, {3, 2}}));
    // Side two was compared in the copy, yet its marks are found on the second sheet of the file
    // itself. They have to be carried over before the copy is closed, or they would be lost with
    // it.
    EXPECT_EQ(paintedCells(file, 2), (Cells{{1, 1}, {3, 2}}));
    EXPECT_EQ(paintedCells(file, 3), Cells{});

    // The next run on two files is no same-file run.
    FakeMainWindow next = booksWindow("three.xlsx", {0}, "two.xlsx", {0});
    RecordingObserver nextObserver;
    next.observer = &nextObserver;
    EXPECT_FALSE(runComparison(next, s).sameFile);
    ASSERT_EQ(nextObserver.shown.size(), 1u);
    EXPECT_EQ(nextObserver.shown[0]->Workbooks().Count(), 2);
}

TEST(RunComparisonOnFiles, FailuresAfterTheFirstFileOpenedLetEverythingGo) {
    REQUIRE_BOOKS();
    const auto dir = scratchDir();
    // Starts like a zip package and goes on with filler, so it gets past a look at the first bytes
    // and fails when the package is read. That gives the "damaged" message instead of the one for
    // an unsupported format.
    writeFile(dir / "broken.xlsx", std::string("PK\x03\x04", 4) + std::string(300, 'z'));
    ASSERT_EQ(::mkfifo((dir / "pipe.xlsx").c_str(), 0600), 0);
    std::string encrypted;
    for (const auto& f : corpusFiles("bad"))
        if (f.filename().string().find("pwd_password.xlsx") != std::string::npos) encrypted = f.string();
    struct Case {
        const char* what;
        std::string path2;
        std::vector<std::string> list1;
        std::vector<int> rows1;
        std::string status;
    } cases[] = {
        {"file 2 broken", (dir / "broken.xlsx").string(), kThree, {0}, "ファイル2を開けません。ファイルが破損しています。"},
        {"file 2 box empty", "", kThree, {0}, "ファイル2を開けません。ファイルが見つかりません。"},
        {"file 2 a pipe nobody writes", (dir / "pipe.xlsx").string(), kThree, {0},
         "ファイル2を開けません。通常のファイルではありません。"},
        {"file 2 encrypted", encrypted, kThree, {0}, "ファイル2を開けません。パスワードで保護されています。"},
        {"a sheet gone from file 1", (books() / "two.xlsx").string(), {"一", "二", "三", "四"}, {0, 3},
         "ファイル1のシート「四」が見つかりません。"},
    };
    for (const auto& c : cases) {
        // An empty path means two things in this table: the case with an empty box wants it, while
        // the encrypted case has it when the corpus holds no such file. The case's name tells them
        // apart, so that just the latter is skipped.
        if (c.path2.empty() && std::string(c.what).find("encrypted") != std::string::npos) continue;  // no corpus
        SCOPED_TRACE(c.what);
        FakeMainWindow w;
        w.setPath(Side::One, (books() / "three.xlsx").string());
        w.setPath(Side::Two, c.path2);
        w.setList(Side::One, c.list1, c.rows1);
        w.setList(Side::Two, kTwo, {0, 1});
        RecordingObserver observer;
        w.observer = &observer;
        ComparisonSettings s;
        runComparison(w, s);
        // No pair is announced even in the last case, where 一 and 甲 could have been compared
        // before the missing 四 was reached. All selected sheets are looked up before the first
        // comparison starts.
        EXPECT_EQ(w.statuses, (std::vector<std::string>{"", "ファイル読み込み中", c.status}));
        EXPECT_TRUE(observer.events.empty());
    }
}

// The lists were read from the files; a selected sheet that holds another name at its
// position now (the file was rewritten since) stops the run before anything is painted,
// and the side is named so that its list can be read again.
TEST(RunComparisonOnFiles, ASelectedSheetNamedOtherwiseThanListedStopsTheRun) {
    REQUIRE_BOOKS();
    const auto dir = scratchDir();
    writeFile(dir / "plain.csv", "1,2\n");
    const std::string changed1 = "ファイル1のシート構成が一覧と異なります。シート一覧を再読み込みしました。";
    const std::string changed2 = "ファイル2のシート構成が一覧と異なります。シート一覧を再読み込みしました。";
    // The stale side is the one whose list no longer fits its file, including when a listed sheet
    // is gone altogether. With both sides changed, side one is reported. Rows that are not
    // selected do not count, and with checked set to false the names are not compared.
    struct Case {
        const char* what;
        std::string path1, path2;
        std::vector<std::string> list1, list2;
        std::vector<int> rows1, rows2;
        bool checked;
        std::string last;  // the status line at the end
        std::optional<Side> stale;
    } cases[] = {
        {"file 1 reordered", "three.xlsx", "two.xlsx", {"三", "二", "一"}, kTwo, {0}, {0}, true, changed1, Side::One},
        {"file 2 renamed", "three.xlsx", "two.xlsx", kThree, {"甲", "丙"}, {0, 1}, {0, 1}, true, changed2, Side::Two},
        {"both, file 1 told first", "three.xlsx", "two.xlsx", {"x"}, {"y"}, {0}, {0}, true, changed1, Side::One},
        {"a sheet gone from file 2", "three.xlsx", "two.xlsx", kThree, {"甲", "乙", "丙"}, {0}, {2}, true,
         "ファイル2のシート「丙」が見つかりません。", Side::Two},
        {"only a row not selected differs", "three.xlsx", "two.xlsx", {"一", "x", "三"}, kTwo, {0, 2}, {0, 1}, true,
         "待機中", std::nullopt},
        {"a tool's labels, no check", "three.xlsx", "two.xlsx", {"1"}, {"2"}, {0}, {0}, false, "待機中", std::nullopt},
        // the copy's sheet is named after the copy; the lists were read from the file
        {"one CSV twice", (dir / "plain.csv").string(), (dir / "plain.csv").string(), {"plain"}, {"plain"}, {0}, {0},
         true, "待機中", std::nullopt},
    };
    const auto tmp = scratchDir();
    ScopedEnv env("TMPDIR", tmp.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMainWindow w;
        // An absolute path is used as it stands; a bare name is looked up among the shared
        // workbooks. This lets the CSV case sit in the same table.
        w.setPath(Side::One, fs::path(c.path1).is_absolute() ? c.path1 : (books() / c.path1).string());
        w.setPath(Side::Two, fs::path(c.path2).is_absolute() ? c.path2 : (books() / c.path2).string());
        w.setList(Side::One, c.list1, c.rows1);
        w.setList(Side::Two, c.list2, c.rows2);
        RecordingObserver observer;
        w.observer = &observer;
        engine::ComparisonRequest request = w.request();
        // The request is built from the window and then changed, which is why this test calls
        // engine::RunComparison directly instead of the shorter helper.
        request.checkListedNames = c.checked;
        ComparisonSettings s;
        const auto r = engine::RunComparison(request, s, w, {.shownTo = &observer}, &w);
        EXPECT_EQ(w.statuses.back(), c.last);
        EXPECT_EQ(r.staleList, c.stale);
        if (c.stale) {
            EXPECT_EQ(r.end, engine::RunEnd::Failed);
            EXPECT_EQ(w.statuses, (std::vector<std::string>{"", "ファイル読み込み中", c.last}));  // no pair was begun
            EXPECT_TRUE(observer.events.empty());
            // The detail must name the file on the stale side, so that the reason can be traced to
            // it.
            EXPECT_NE(r.detail.find(r.staleList == Side::One ? "three.xlsx" : "two.xlsx"), std::string::npos) << r.detail;
        } else {
            EXPECT_EQ(r.end, engine::RunEnd::Shown);
        }
    }
}

TEST(RunComparisonOnFiles, ClosingTheWindowStopsTheRunAtItsNextProgressPoint) {
    REQUIRE_BOOKS();
    FakeMainWindow w = booksWindow("three.xlsx", {0, 1}, "two.xlsx", {0, 1});
    // Closed once the comparison began (a slow machine lets events through while opening).
    int firstComparingRound = 0;
    // Rounds that come while the files are being read are let pass. The first later round is noted
    // and asks the run to stop, so the test does not depend on how many rounds the opening took.
    w.onEvents = [&](int round) {
        if (w.statuses.back() == "ファイル読み込み中") return;
        if (firstComparingRound == 0) firstComparingRound = round;
        w.stop = true;
    };
    RecordingObserver observer;
    w.observer = &observer;
    ComparisonSettings s;
    const auto r = runComparison(w, s);
    // The first pair stops after its first row; the second never starts; nothing is shown.
    EXPECT_EQ(w.statuses, (std::vector<std::string>{"", "ファイル読み込み中", "[一]と[甲]を比較中", "待機中"}));
    // Equal counts mean that no events were let through after the stop was asked for: the run
    // ended at that very point.
    EXPECT_EQ(w.eventRounds, firstComparingRound);
    EXPECT_EQ(w.widths.back(), 0);
    EXPECT_EQ(r.end, engine::RunEnd::Stopped);
    EXPECT_TRUE(observer.events.empty());
}

// Half a million cells, written by libxlsxwriter and as a CSV text: long enough to read
// that the window's events go through while it is read.
const fs::path& largeBook() {
    // Written once and shared by the tests that use it. If closing the workbook reports an error
    // the path is empty, which the tests check before they start a run.
    static const fs::path path = [] {
        const fs::path p = scratchDir() / "large.xlsx";
        lxw_workbook* wb = workbook_new(p.c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
        // Rows of ten columns count on without a gap: row r holds r * 10 to r * 10 + 9, so row 2
        // holds 20 to 29. The CSV and binary versions use the same rule.
        for (lxw_row_t r = 0; r < 50000; ++r)
            for (lxw_col_t c = 0; c < 10; ++c) worksheet_write_number(ws, r, c, double(r) * 10 + c, nullptr);
        return workbook_close(wb) == LXW_NO_ERROR ? p : fs::path();
    }();
    return path;
}

const fs::path& largeText() {
    static const fs::path path = [] {
        const fs::path p = scratchDir() / "large.csv";
        std::ofstream out(p, std::ios::binary);
        for (int r = 0; r < 50000; ++r) {
            for (int c = 0; c < 10; ++c) out << (c ? "," : "") << r * 10 + c;
            out << "\r\n";
        }
        return out ? p : fs::path();
    }();
    return path;
}

// The same numbers as a binary workbook: a row record, then a number record a cell.
const fs::path& largeBinaryBook() {
    static const fs::path path = [] {
        using excel::xlsb::encodeRecord;
        // Opens the sheet's records; the 0x92 record added when the package is written closes
        // them, and the rows must stand between the two.
        std::string sheet = encodeRecord(0x91, "");
        for (std::uint32_t r = 0; r < 50000; ++r) {
            sheet += encodeRecord(0x00, le32(r) + le32(0) + std::string(4, '\0'));
            for (std::uint32_t c = 0; c < 10; ++c) {
                std::string number(8, '\0');
                const double v = double(r) * 10 + c;
                // Copies the eight bytes of the double as they lie in memory. The string is made
                // eight bytes long first, so that the copy has room.
                std::memcpy(number.data(), &v, 8);
                sheet += encodeRecord(0x05, le32(c) + le32(0) + number);
            }
        }
        const fs::path p = scratchDir() / "large.xlsb";
        writeZipFile(p.string(), xlsbParts({sheet + encodeRecord(0x92, "")}));
        return p;
    }();
    return path;
}

// The path is a function and not a value, so building the table creates no files; each large file
// is written when a test first asks for it. The sheet name must match what the reader reports,
// which for the CSV is the file's stem, "large".
struct LargeFile {
    const char* what;
    const fs::path& (*path)();
    const char* sheet;
};
const LargeFile kLargeFiles[] = {
    {".xlsx", largeBook, "Sheet1"}, {".csv", largeText, "large"}, {".xlsb", largeBinaryBook, "S1"}};

// Two paths naming one file compare it with a copy: the second names it otherwise.
FakeMainWindow windowForTwice(const LargeFile& f) {
    // The added "." makes the two strings differ while they still name one file. The run must
    // recognise that and read a copy for side two.
    FakeMainWindow w = windowFor(f.path().string(), (f.path().parent_path() / "." / f.path().filename()).string());
    w.setList(Side::One, {f.sheet}, {0});
    w.setList(Side::Two, {f.sheet}, {0});
    return w;
}

TEST(RunComparisonOnFiles, OpeningSaysSoAndMovesTheBarByTheBytesRead) {
    for (const LargeFile& f : kLargeFiles) {
        SCOPED_TRACE(f.what);
        ASSERT_FALSE(f.path().empty());
        FakeMainWindow w = windowForTwice(f);
        ComparisonSettings s;
        const auto r = runComparison(w, s);
        EXPECT_EQ(r.end, engine::RunEnd::Shown);
        // While opening: the bar only goes forward, and is empty again when the pair begins.
        const auto opening = std::find(w.log.begin(), w.log.end(), "status:ファイル読み込み中");
        ASSERT_NE(opening, w.log.end());
        const std::string pair = std::string("status:[") + f.sheet + "]と[" + f.sheet + "]を比較中";
        // The search starts at the reading notice, so the stretch between the two iterators covers
        // the opening and nothing of the comparison.
        const auto comparing = std::find(opening, w.log.end(), pair);
        ASSERT_NE(comparing, w.log.end());
        std::vector<int> widths;
        for (auto it = opening; it != comparing; ++it)
            if (it->rfind("width:", 0) == 0) widths.push_back(std::stoi(it->substr(6)));
        ASSERT_GE(widths.size(), 2u);
        EXPECT_GT(widths.front(), 0);
        // The last width is left out because it is the reset to zero before the pair begins. For
        // widths 3, 9, 0 the sorted part is 3, 9, the largest is the one before the end, and the
        // final 0 is checked separately.
        EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end() - 1));
        EXPECT_LE(widths[widths.size() - 2], engine::kProgressSteps);
        EXPECT_EQ(widths.back(), 0);
        // At least one round of window events must fall within the opening, or the window would
        // stand still while a large file is read.
        EXPECT_NE(std::find(opening, comparing, "events"), comparing);
    }
}

TEST(RunComparisonOnFiles, ClosingTheWindowWhileOpeningStopsReadingAndShowsNothing) {
    for (const LargeFile& f : kLargeFiles) {
        SCOPED_TRACE(f.what);
        ASSERT_FALSE(f.path().empty());
        FakeMainWindow w = windowForTwice(f);
        // Asks to stop in the very first round, which for files of this size comes while they are
        // still being read. No pair is announced, and the single round counted below shows that
        // reading did not go on to another.
        w.onEvents = [&](int) { w.stop = true; };
        RecordingObserver observer;
        w.observer = &observer;
        ComparisonSettings s;
        const auto r = runComparison(w, s);
        EXPECT_EQ(r.end, engine::RunEnd::Stopped);
        EXPECT_EQ(w.statuses, (std::vector<std::string>{"", "ファイル読み込み中", "待機中"}));
        EXPECT_EQ(w.eventRounds, 1);
        EXPECT_EQ(w.widths.back(), 0);
        EXPECT_TRUE(observer.events.empty());
    }
}

TEST(RunComparisonOnFiles, MoreThanAThousandSelectedRowsAreTakenInFull) {
    const auto dir = scratchDir();
    const std::string path = (dir / "many.xlsx").string();
    constexpr int kSheets = 1200;
    std::vector<std::string> names;
    {
        lxw_workbook* wb = workbook_new(path.c_str());
        for (int i = 1; i <= kSheets; ++i) {
            SORONEA_GCC_FALSE_POSITIVE_BEGIN
            names.push_back("S" + std::to_string(i));
            SORONEA_GCC_FALSE_POSITIVE_END
            lxw_worksheet* ws = workbook_add_worksheet(wb, names.back().c_str());
            worksheet_write_number(ws, 0, 0, i, nullptr);
        }
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    FakeMainWindow w;
    w.setPath(Side::One, path);
    // The same path on both sides, so each sheet is compared with its twin in a copy. The number
    // in A1 differs from sheet to sheet.
    w.setPath(Side::Two, path);
    std::vector<int> all(kSheets);
    for (int i = 0; i < kSheets; ++i) all[std::size_t(i)] = i;
    w.setList(Side::One, names, all);
    w.setList(Side::Two, names, all);
    const auto tmp = scratchDir();
    ScopedEnv env("TMPDIR", tmp.c_str());
    RecordingObserver observer;
    w.observer = &observer;
    ComparisonSettings s;
    runComparison(w, s);
    // 1203 statuses: the cleared line, the reading notice, 1200 pairs and the closing one. The
    // pairs therefore take indexes 2 to 1201, and the last of them is at kSheets + 1.
    ASSERT_EQ(w.statuses.size(), std::size_t(kSheets + 3));
    EXPECT_EQ(w.statuses[2], "[S1]と[S1]を比較中");
    EXPECT_EQ(w.statuses[kSheets + 1], "[S1200]と[S1200]を比較中");
    EXPECT_EQ(w.statuses.back(), "待機中");
    ASSERT_EQ(observer.shown.size(), 1u);
}
